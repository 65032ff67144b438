// hostapp.exe: the stand-in host program. Loads the plug-in modules of its folder
// into the class directory and does what its options ask.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/capture.h"
#include "host/classdesc.h"
#include "host/defaultscene.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/notify.h"
#include "host/render.h"

namespace {

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

const char *BaseName(const std::string &path) {
    size_t slash = path.find_last_of("\\/");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void ListModules(const std::vector<PluginModule> &modules) {
    std::printf("%zu module(s) loaded\n", modules.size());
    for (const PluginModule &m : modules) {
        std::printf("%s: %s (version 0x%08lX), %zu class(es)\n", BaseName(m.path), m.description.c_str(), m.version,
                    m.classes.size());
        for (ClassDesc *cd : m.classes) {
            Class_ID id = cd->ClassID();
            std::printf("  super class 0x%04lX  Class_ID (0x%08lX, 0x%08lX)  %s\n", cd->SuperClassID(), id.PartA(),
                        id.PartB(), cd->ClassName());
        }
    }
}

ClassDesc *FindClassByName(const std::string &name) {
    for (ClassDesc *cd : GetClassDirectory().AllClasses())
        if (cd->ClassName() && name == cd->ClassName())
            return cd;
    return nullptr;
}

// Opens the main window, shows the command panel for an object of the class and
// saves the panel as a picture. Objects do not open their rollups yet, so the
// panel is saved empty.
bool SavePanel(const std::string &className, const std::string &out) {
    ClassDesc *cd = FindClassByName(className);
    if (!cd)
        std::fprintf(stderr, "hostapp: no loaded class is named \"%s\"; the panel stays empty\n", className.c_str());
    if (!CreateHostMainWindow()) {
        std::fprintf(stderr, "hostapp: the main window cannot be made (is there a display?)\n");
        return false;
    }
    IRollupWindow *panel = GetCommandPanelRollup();
    bool saved = panel && SaveWindowPng(panel->GetHwnd(), out.c_str());
    if (saved)
        std::printf("command panel saved to %s\n", out.c_str());
    else
        std::fprintf(stderr, "hostapp: %s cannot be written\n", out.c_str());
    DestroyHostMainWindow();
    return saved && cd;
}

// Builds the default scene, renders it through its camera with the current
// renderer at the render size and saves the image.
bool RenderDefaultScene(const std::string &out) {
    Interface *ip = GetCOREInterface();
    DefaultScene scene = BuildDefaultScene(ip);
    BitmapInfo bi;
    bi.SetWidth(ip->GetRendWidth());
    bi.SetHeight(ip->GetRendHeight());
    bi.SetType(BMM_TRUE_64);
    Bitmap *bm = TheManager->Create(bi);
    if (!bm) {
        std::fprintf(stderr, "hostapp: no bitmap of %d x %d pixels can be made\n", bi.Width(), bi.Height());
        return false;
    }
    bool ok = ip->QuickRender(ip->GetTime(), bm, scene.camera) != 0;
    std::string error;
    if (!ok)
        std::fprintf(stderr, "hostapp: the render failed\n");
    else if (!(ok = WriteBitmapPng(bm, out.c_str(), &error)))
        std::fprintf(stderr, "hostapp: %s: %s\n", out.c_str(), error.c_str());
    else
        std::printf("default scene rendered (%d x %d) to %s\n", bm->Width(), bm->Height(), out.c_str());
    bm->DeleteThis();
    return ok;
}

void Usage() {
    std::printf(
        "usage: hostapp [--plugins FOLDER] [--list] [--panel CLASS --out FILE.png] [--render FILE.png]\n"
        "  --plugins FOLDER  load vantor.dlu and the .dlo modules of FOLDER (default: this program's folder)\n"
        "  --list            print the loaded modules and the classes they register\n"
        "  --panel CLASS     open the command panel for an object of the class named CLASS\n"
        "  --out FILE.png    where --panel saves the picture of the command panel\n"
        "  --render FILE.png render the default scene (boxes, a sphere, a camera, an omni light) to FILE.png\n");
}

}  // namespace

int main(int argc, char **argv) {
    std::string folder = ProgramFolder();
    bool list = false;
    std::string panelClass, panelOut;
    bool panel = false;
    std::string renderOut;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--plugins") && i + 1 < argc) {
            folder = argv[++i];
        } else if (!std::strcmp(argv[i], "--list")) {
            list = true;
        } else if (!std::strcmp(argv[i], "--panel") && i + 1 < argc) {
            panel = true;
            panelClass = argv[++i];
        } else if (!std::strcmp(argv[i], "--render") && i + 1 < argc) {
            renderOut = argv[++i];
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            panelOut = argv[++i];
        } else if (!std::strcmp(argv[i], "--help")) {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "hostapp: unknown option %s\n", argv[i]);
            Usage();
            return 2;
        }
    }
    if (panel && panelOut.empty()) {
        std::fprintf(stderr, "hostapp: --panel needs --out FILE.png\n");
        Usage();
        return 2;
    }
    std::vector<std::string> errors;
    std::vector<PluginModule> modules = LoadPlugins(folder, errors);
    for (const std::string &e : errors)
        std::fprintf(stderr, "hostapp: %s\n", e.c_str());
    if (list || argc == 1)
        ListModules(modules);
    bool ok = errors.empty();
    if (panel)
        ok = SavePanel(panelClass, panelOut) && ok;
    if (!renderOut.empty())
        ok = RenderDefaultScene(renderOut) && ok;
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    return ok ? 0 : 1;
}
