// The four functions by which the host knows a plug-in module. Every module
// (vantor.dlu and each .dlo) defines its own set, with C linkage, and exports it
// by name; the host finds them with GetProcAddress (their pointer types are in
// host/classdesc.h). Declared here once for the modules that define them and for
// programs that call them directly, with the same attributes on both sides.
#pragma once

#include <windows.h>

#include "host/classdesc.h"

#define QUILL_LIB_ENTRY extern "C" __declspec(dllexport)

// A one-line description of the module.
QUILL_LIB_ENTRY const char *LibDescription();
// Rebuilds the module's list of classes and answers its count.
QUILL_LIB_ENTRY int LibNumberClasses();
// Entry i of the list that LibNumberClasses built; null outside it.
QUILL_LIB_ENTRY ClassDesc *LibClassDesc(int i);
// The host release and API version the module was built for.
QUILL_LIB_ENTRY ULONG LibVersion();
