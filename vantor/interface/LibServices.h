// Small services the library offers every plug-in module: the start of its
// entry point, strings of a module's string table, registry values looked up by
// name, the class-directory test of registration, version numbers, the
// library's own module handle and the host's splash window. None of them belongs to one module: a module passes its own
// handle where a handle is asked for.
#pragma once

#include <windows.h>

#include "host/classdesc.h"
#include "host/tab.h"
#include "vantor/core/api.h"

// The library's module handle, stored by its entry point; the library's dialogs,
// bitmaps and strings are loaded from it. A plug-in module keeps its own handle.
VANTOR_API HINSTANCE GetVantorInstance();

// What a module's entry point does on its first call only (done is the
// module's own flag, set by that call): the host's custom controls, the
// library's "CustomButton" and "GradientControl" window classes, each with the
// module's handle, and the common controls.
VANTOR_API void InitModuleControls(HINSTANCE module, bool &done);

// The host's descriptor of a class its class directory already lists under
// superClassID, or null.
VANTOR_API ClassDesc *IsClassPlugged(ULONG superClassID, Class_ID cid);

// Empties list, then appends each of the count descriptors, in their order, for
// which IsClassPlugged answers null or that very descriptor (the module's own,
// entered at an earlier registration); null descriptors are left out. Answers the
// list's count. A module's LibNumberClasses is this over its own descriptors.
VANTOR_API int RegisterUnpluggedClasses(Tab<ClassDesc *> &list, ClassDesc *const *descs, int count);

// String id of module's string table, in a buffer of 256 characters shared by all
// calls and all modules (the next call overwrites it); null when module is null or
// the string is missing or empty.
VANTOR_API char *GetString(int id, HINSTANCE module);

// Looks up the value name (without regard to case) of the open key and copies its
// data: all of it when it is shorter than length (length becomes its size), else
// the first length bytes (length stays). Text values are always terminated inside
// the buffer, so a text cut to the buffer keeps length - 1 characters. type gets
// the value's registry type. 1 when the value was found and copied, else 0.
VANTOR_API int FindRegKey(HKEY key, char *name, ULONG &type, void *data, ULONG &length);

VANTOR_API ULONG GetBrenmoorVersion();
VANTOR_API ULONG GetBrenmoorRevision();

// The host's splash window found by the library's LibNumberClasses, while the host
// has no main window yet; else null.
VANTOR_API HWND GetSplashHWnd();
