// The library as a plug-in module: its entry point and the plug-in entry
// functions the host calls when it loads it, the test that keeps a class from
// being registered twice, and small services for strings, registry values and
// version numbers that the plug-ins share.
#pragma once

#include <windows.h>

#include "host/classdesc.h"
#include "host/tab.h"
#include "vantor/core/api.h"

// The library's module handle, stored by the entry point; its dialogs, bitmaps
// and strings are loaded from it.
VANTOR_API HINSTANCE GetVantorInstance();

// The host's descriptor of a class its class directory already lists under
// superClassID, or null. A class at the first position of its super class's list
// counts as absent.
VANTOR_API ClassDesc *IsClassPlugged(ULONG superClassID, Class_ID cid);

// Empties list, then appends each of the count descriptors, in their order, for
// which IsClassPlugged answers null. Answers the list's count.
VANTOR_API int RegisterUnpluggedClasses(Tab<ClassDesc *> &list, ClassDesc *const *descs, int count);

// String id of module's string table, in a buffer of 256 characters shared by all
// calls (the next call overwrites it); null when module is null or the string is
// missing or empty.
VANTOR_API char *GetString(int id, HINSTANCE module);

// Looks up the value name (without regard to case) of the open key and copies its
// data: all of it when it is shorter than length (length becomes its size), else
// the first length bytes (length stays). Text values are always terminated inside
// the buffer, so a text cut to the buffer keeps length - 1 characters. type gets
// the value's registry type. 1 when the value was found and copied, else 0.
VANTOR_API int FindRegKey(HKEY key, char *name, ULONG &type, void *data, ULONG &length);

VANTOR_API ULONG GetBrenmoorVersion();
VANTOR_API ULONG GetBrenmoorRevision();

// The host's splash window found at registration, while the host has no main
// window yet; else null.
VANTOR_API HWND GetSplashHWnd();

// Plug-in entry functions, found by the host by name.
extern "C" {
VANTOR_API const char *LibDescription();
VANTOR_API int LibNumberClasses();
// Entry i of the registered list; null outside it.
VANTOR_API ClassDesc *LibClassDesc(int i);
VANTOR_API ULONG LibVersion();
}
