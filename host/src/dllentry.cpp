// host.dll's entry point.
#include <windows.h>

#include "host/exceptionreserve.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    PrepareModuleExceptions(instance, reason);
    // Answered whatever the reason for the call, so loading goes on.
    return TRUE;
}
