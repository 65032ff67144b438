// The module's entry point and its plug-in entry functions.
#include <windows.h>

#include "host/exceptionreserve.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsClassDesc.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "vantor/interface/LibEntry.h"
#include "vantor/interface/LibServices.h"
#include "vantor/interface/ThreadRecord.h"

namespace {

// Connects the module to the host: DllMain stores the instance handle and prepares the module, and
// the Lib functions then report its description, classes and version. The handle kept here is what
// the string lookups load from.
HINSTANCE hInstance = nullptr;
bool controlsInitialised = false;
Tab<ClassDesc *> classDescs;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    hInstance = instance;
    PrepareModuleExceptions(instance, reason);
    MakeThreadRecord(reason);
    InitModuleControls(hInstance, controlsInitialised);
    return TRUE;
}

HINSTANCE GetQuillstormsInstance() {
    return hInstance;
}

const char *GetQuillstormsString(int id) {
    return GetString(id, hInstance);
}

const char *LibDescription() {
    return GetQuillstormsString(IDS_LIBDESCRIPTION);
}

int LibNumberClasses() {
    ClassDesc *descs[] = {GetQuillstormsDesc(), GetLinkedObjectControlDesc(), GetLinkedSystemControlDesc()};
    return RegisterUnpluggedClasses(classDescs, descs, 3);
}

ClassDesc *LibClassDesc(int i) {
    // The table starts empty and is passed on for registration in LibNumberClasses, so before that
    // call every index gives null, as does one out of range.
    return i >= 0 && i < classDescs.Count() ? classDescs[i] : nullptr;
}

ULONG LibVersion() {
    return 0x0BB80700;
}
