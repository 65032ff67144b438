// The fire plug-in as a module: its own instance handle (for its strings,
// dialogs and bitmaps) and its class table.
#pragma once

#include <windows.h>

#include "host/classdesc.h"

// The module handle the entry point stored; null before it ran.
HINSTANCE GetFlareInstance();

// Entry id of the module's string table (one shared buffer; the next call
// overwrites it), or an empty text when it is missing.
const char *FlareString(int id);

// Empties the class table and refills it with the module's descriptors, in
// their fixed order, leaving out the classes another module registered
// first. Answers the count.
int RebuildFlareClassTable();
// Entry i of the class table; null outside it.
ClassDesc *FlareClassTableEntry(int i);
