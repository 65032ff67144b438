// The module's handle and its string table.
#pragma once

#include <windows.h>

#include "quillstorms/QuillstormsExport.h"
#include "resources/quillstorms/resource.h"

// Stored by the module's entry point on every call.
QUILLSTORMS_API HINSTANCE GetQuillstormsInstance();
// String id of the module's string table (a buffer the next call overwrites); null when missing.
QUILLSTORMS_API const char *GetQuillstormsString(int id);
