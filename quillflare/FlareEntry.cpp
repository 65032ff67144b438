// The module's entry point and the four functions the host calls when it
// loads the module.
#include "quillflare/FlareEntry.h"

#include "host/exceptionreserve.h"
#include "resources/quillflare/resource.h"
#include "vantor/interface/LibEntry.h"
#include "vantor/interface/LibServices.h"
#include "vantor/interface/ThreadRecord.h"

namespace {

HINSTANCE hInstance = nullptr;
bool controlsInitialised = false;
// LibDescription returns this buffer, so it has to outlive the call; the next call overwrites it.
char description[256];

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Stored first, because the control setup below and every later string lookup use this handle.
    hInstance = instance;
    PrepareModuleExceptions(instance, reason);
    MakeThreadRecord(reason);
    InitModuleControls(hInstance, controlsInitialised);
    return TRUE;
}

HINSTANCE GetFlareInstance() {
    return hInstance;
}

const char *FlareString(int id) {
    const char *s = GetString(id, hInstance);
    return s ? s : "";
}

const char *LibDescription() {
    wsprintfA(description, "%s. %s", FlareString(IDS_LIBDESCRIPTION), "Volumetric fire clusters and explosions");
    return description;
}

// Refills the class table as well as counting it, so LibClassDesc has entries to hand out only
// after this has run.
int LibNumberClasses() {
    return RebuildFlareClassTable();
}

ClassDesc *LibClassDesc(int i) {
    return FlareClassTableEntry(i);
}

ULONG LibVersion() {
    return 0x0BB80700;
}
