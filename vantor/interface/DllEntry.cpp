// The library's plug-in entry points.
#include <windows.h>

#include "host/classdesc.h"

namespace {
HINSTANCE hInstance = nullptr;
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    hInstance = instance;
    return TRUE;
}

__declspec(dllexport) const char *LibDescription() { return "Vantor shared library"; }

__declspec(dllexport) int LibNumberClasses() { return 0; }

__declspec(dllexport) ClassDesc *LibClassDesc(int) { return nullptr; }

__declspec(dllexport) unsigned long LibVersion() { return 0x0BB80700; }
}
