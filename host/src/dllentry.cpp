// host.dll's entry point.
#include <windows.h>

#include "host/exceptionreserve.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        PrepareModuleExceptions(instance);
    return TRUE;
}
