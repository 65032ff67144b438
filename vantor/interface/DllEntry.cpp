// The library's entry point and its plug-in entry functions: the nine classes it
// registers with the host, and the lookup of the host's splash window.
#include "vantor/interface/LibEntry.h"

#include <cstring>

#include "host/exceptionreserve.h"
#include "host/mainwnd.h"
#include "resources/vantor/resource.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/interface/LibServices.h"
#include "vantor/interface/ProxyRenderer.h"
#include "vantor/interface/ThreadRecord.h"

namespace {

HINSTANCE hInstance = nullptr;
bool controlsInitialised = false;
Tab<ClassDesc *> classDescs;
HWND splashWindow = nullptr;

// The library's classes in the order they are registered. Each entry answers the
// class's descriptor; an entry that answers null (a class not built yet) is left out.
typedef ClassDesc *(*ClassDescFn)();
const ClassDescFn libraryClasses[] = {
    GetParameterBlockRefClassDesc,     // 1 "Parameter-Block" under the reference-target super class
    GetKTZBoolClassDesc,               // 2 "KTZ Bool"
    GetProxyRendererDesc,              // 3 "QNV Network Renderer"
    GetParameterBlockClassDesc,        // 4 "Parameter-Block" under the parameter-block super class
    GetColorTexmapParameterClassDesc,  // 5 "AColor-Texmap-Parameter"
    GetMaterialParameterClassDesc,     // 6 "Material-Parameter"
    GetRefTargetParameterClassDesc,    // 7 "RefTarget-Parameter"
    GetTexmapParameterClassDesc,       // 8 "Texmap-Parameter"
    GetOldParameterBlockClassDesc,     // 9 "ParamBlock"
};

bool EndsWithNoCase(const char *text, size_t n, const char *end) {
    size_t m = std::strlen(end);
    return n >= m && _stricmp(text + n - m, end) == 0;
}

// The host's splash window: a top-level window with exactly these extended styles
// made by a module whose file name ends in "splash.dll".
BOOL CALLBACK FindSplash(HWND hwnd, LPARAM found) {
    if ((DWORD)GetWindowLongA(hwnd, GWL_EXSTYLE) != 0x10181)
        return TRUE;
    char path[MAX_PATH];
    HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
    DWORD n = module ? GetModuleFileNameA(module, path, sizeof(path)) : 0;
    if (n >= 10 && n < sizeof(path) && EndsWithNoCase(path, n, "splash.dll")) {
        *reinterpret_cast<HWND *>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    hInstance = instance;
    PrepareModuleExceptions(instance, reason);
    MakeThreadRecord(reason);
    InitModuleControls(hInstance, controlsInitialised);
    return TRUE;
}

HINSTANCE GetVantorInstance() {
    return hInstance;
}

// The host's main window is asked for without making it: the core interface's
// GetMAXHWnd makes it on first use.
HWND GetSplashHWnd() {
    return splashWindow && !GetHostMainWindow() ? splashWindow : nullptr;
}

const char *LibDescription() {
    return GetString(IDS_LIBDESCRIPTION, hInstance);
}

int LibNumberClasses() {
    splashWindow = nullptr;
    EnumWindows(FindSplash, (LPARAM)&splashWindow);
    ClassDesc *descs[sizeof(libraryClasses) / sizeof(libraryClasses[0])];
    int count = 0;
    for (ClassDescFn fn : libraryClasses)
        descs[count++] = fn ? fn() : nullptr;
    return RegisterUnpluggedClasses(classDescs, descs, count);
}

ClassDesc *LibClassDesc(int i) {
    return i >= 0 && i < classDescs.Count() ? classDescs[i] : nullptr;
}

ULONG LibVersion() {
    return 0x0BB80700;
}
