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
#include "scenescript.h"

namespace {

// The length returned by GetModuleFileNameA bounds the string, so the buffer need not be searched
// for a terminator. If the call fails it is 0, no slash is found and the result is ".". Otherwise
// the last part is cut: C:\host\hostapp.exe gives C:\host.
std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

// The result points into path's own buffer, so it holds only while that string lives unchanged.
// With no slash the whole path is the name.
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

// An exact, case-sensitive match over the classes of every super class; the first in directory
// order wins. Classes with a null name are passed over, as comparing a string with null is
// undefined.
ClassDesc *FindClassByName(const std::string &name) {
    for (ClassDesc *cd : GetClassDirectory().AllClasses())
        if (cd->ClassName() && name == cd->ClassName())
            return cd;
    return nullptr;
}

// Opens the main window, makes an object of the class, lets it open its
// rollups in the command panel and saves the panel as a picture.
bool SavePanel(const std::string &className, const std::string &out) {
    // The class is looked up before the window is made, so a mistyped name fails without opening
    // one. Once the window exists, success and failure both run down to DestroyHostMainWindow.
    ClassDesc *cd = FindClassByName(className);
    if (!cd) {
        std::fprintf(stderr, "hostapp: no loaded class is named \"%s\"\n", className.c_str());
        return false;
    }
    if (!CreateHostMainWindow()) {
        std::fprintf(stderr, "hostapp: the main window cannot be made (is there a display?)\n");
        return false;
    }
    std::string error;
    bool saved = SaveEditPanelPng(cd, out.c_str(), &error);
    if (saved)
        std::printf("command panel of \"%s\" saved to %s\n", className.c_str(), out.c_str());
    else
        std::fprintf(stderr, "hostapp: %s\n", error.c_str());
    DestroyHostMainWindow();
    return saved;
}

// The renderer the render command opened, as the pre-render notification saw it.
void NoteRenderer(void *param, NotifyInfo *) {
    // Called back through the registration in RenderDefaultScene, whose local string arrives as
    // param. Filling that string also tells RenderDefaultScene that a render really began.
    Renderer *r = GetCOREInterface()->GetCurrentRenderer();
    std::string &seen = *static_cast<std::string *>(param);
    Class_ID id = r->ClassID();
    ClassDesc *cd = GetClassDirectory().FindClass(RENDERER_CLASS_ID, id);
    char text[256];
    // The descriptor's name is preferred; a renderer whose class is not in the directory names
    // itself. The temporary string from GetClassName lives until the snprintf call is over, so its
    // c_str() is still valid there.
    std::snprintf(text, sizeof text, "\"%s\" (Class_ID (0x%08lX, 0x%08lX))",
                  cd ? cd->ClassName() : r->GetClassName().c_str(), id.PartA(), id.PartB());
    seen = text;
}

// Builds the default scene and renders it as a user would: the perspective
// viewport looks through the scene's camera and the main window's render
// command renders it at the render size. Without a main window (no display)
// the interface renders through the camera itself. Saves the image.
bool RenderDefaultScene(const std::string &out) {
    Interface *ip = GetCOREInterface();
    DefaultScene scene = BuildDefaultScene(ip);
    std::string renderer;
    // Registered ahead of both render paths. The same function and string must be unregistered
    // before this function returns, because the string is a local and a later notification would
    // write to a dead object.
    RegisterNotification(NoteRenderer, &renderer, NOTIFY_PRE_RENDER);
    // bm is the image to save, whoever holds it; own is set only when this function created the
    // bitmap, and decides whether it is deleted here.
    Bitmap *bm = nullptr, *own = nullptr;
    bool ok = false;
    if (HWND main = CreateHostMainWindow()) {
        const int perspective = 3;
        SetHostViewportCamera(perspective, scene.camera);
        SetHostActiveViewport(perspective);
        ip->RedrawViews(ip->GetTime());
        // SendMessageA returns after the window procedure has handled the command, so the render
        // output can be asked for on the next line. The camera and the active viewport have to be
        // set before it.
        SendMessageA(main, WM_COMMAND, IDM_RENDER_VIEW, 0);
        bm = GetHostRenderOutput();
        // A bitmap alone does not count as success: the name must also have been filled in by
        // NoteRenderer.
        ok = bm != nullptr && !renderer.empty();
    } else {
        BitmapInfo bi;
        bi.SetWidth(ip->GetRendWidth());
        bi.SetHeight(ip->GetRendHeight());
        bi.SetType(BMM_TRUE_64);
        bm = own = TheManager->Create(bi);
        ok = bm && ip->QuickRender(ip->GetTime(), bm, scene.camera) != 0;
    }
    UnRegisterNotification(NoteRenderer, &renderer);
    std::string error;
    // The chain also updates ok: a render that worked but could not be written turns it false, and
    // that becomes the return value.
    if (!ok)
        std::fprintf(stderr, "hostapp: the render failed\n");
    else if (!(ok = WriteBitmapPng(bm, out.c_str(), &error)))
        std::fprintf(stderr, "hostapp: %s: %s\n", out.c_str(), error.c_str());
    else
        std::printf("default scene rendered (%d x %d) by renderer %s to %s\n", bm->Width(), bm->Height(),
                    renderer.c_str(), out.c_str());
    // Both the bitmap and the window are let go after the PNG is written and the size printed,
    // since bm is read until then.
    if (own)
        own->DeleteThis();
    DestroyHostMainWindow();
    return ok;
}

void Usage() {
    std::printf(
        "usage: hostapp [--plugins FOLDER] [--list] [--panel CLASS --out FILE.png] [--render FILE.png]\n"
        "  --plugins FOLDER  load vantor.dlu and the .dlo modules of FOLDER (default: this program's folder)\n"
        "  --list            print the loaded modules and the classes they register\n"
        "  --panel CLASS     open the command panel for an object of the class named CLASS\n"
        "  --out FILE.png    where --panel saves the picture of the command panel\n"
        "  --render FILE.png render the default scene (boxes, a sphere, a camera, an omni light) to FILE.png\n"
        "  --scene FILE      run the scene script FILE (see resources/demo/)\n");
}

}  // namespace

int main(int argc, char **argv) {
    std::string folder = ProgramFolder();
    bool list = false;
    std::string panelClass, panelOut;
    bool panel = false;
    std::string renderOut;
    std::vector<std::string> scenes;
    // An option that takes a value matches only if another argument follows; as the last argument
    // it drops to the unknown-option branch and exit code 2. The ++i consumes the value, so it is
    // not read as an option itself.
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
        } else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc) {
            scenes.push_back(argv[++i]);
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
    // Tested after the loop so that --panel and --out may come in either order.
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
    // A module that failed to load does not stop the work asked for, but the exit code will be 1.
    bool ok = errors.empty();
    // The call stands left of && so that it runs even when ok is already false; the same order is
    // kept for the render and the scripts.
    if (panel)
        ok = SavePanel(panelClass, panelOut) && ok;
    if (!renderOut.empty())
        ok = RenderDefaultScene(renderOut) && ok;
    // Each script starts from a reset scene, without the nodes of --render or of the script before
    // it. A failed script does not keep the next from running.
    for (const std::string &scene : scenes) {
        GetCOREInterface()->ResetScene();
        ok = RunSceneScript(scene) && ok;
    }
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    return ok ? 0 : 1;
}
