// The module's class descriptors, in the order the module registers them.
#pragma once

#include "host/classdesc.h"
#include "quillstorms/QuillstormsExport.h"

#define LINKED_OBJECT_CONTROL_CLASS_ID Class_ID(0x5FD03874, 0x4C0D6AA8)
#define LINKED_SYSTEM_CONTROL_CLASS_ID Class_ID(0x66DB1539, 0x21CE5FF5)

QUILLSTORMS_API ClassDesc *GetQuillstormsDesc();
QUILLSTORMS_API ClassDesc *GetLinkedObjectControlDesc();
QUILLSTORMS_API ClassDesc *GetLinkedSystemControlDesc();
