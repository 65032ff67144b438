// Gradient files, read by a gradient control: ".grd" files and ".IG" colour
// lists.
#include "FuzzScene.h"
#include "support/chunk_bytes.h"
#include "vantor/core/Gradient.h"
#include "vantor/interface/GradientControl.h"

namespace {

// A hidden window that holds the controls; one per process.
HWND Parent() {
    static HWND parent = [] {
        InitGradientControl(GetModuleHandleA(nullptr));
        return CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
    }();
    return parent;
}

// The control of both lists, one per process, holding the gradient. A load
// makes its keys anew, so nothing of one attempt reaches the next.
HWND Control(AColorGradient &g) {
    static HWND c =
        CreateWindowExA(0, GRADIENTCONTROL_CLASS, "", WS_CHILD | GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY, 0, 0,
                        300, 20, Parent(), nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(c, GC_LOADGRADIENT, reinterpret_cast<WPARAM>(&g), 0);
    return c;
}

Bytes SavedFile(HWND c, bool *saved = nullptr) {
    std::string path = FuzzTempPath("gradient_out.grd");
    bool ok = SendMessageA(c, GC_SAVEFILE, 0, reinterpret_cast<LPARAM>(path.c_str())) != 0;
    if (saved)
        *saved = ok;
    return ok ? FileBytes(path) : Bytes();
}

// What the control holds, as the chunks of the gradient it stores: every key
// with its id, type, tangents and colour, and each list's switch and factor.
Bytes HeldGradient(HWND c) {
    AColorGradient held;
    SendMessageA(c, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&held), 0);
    return SavedBy([&held](AppSave *s) { return held.Save(s); });
}

void Fill(AColorGradient &g, int variant) {
    g.SetColor(0.0f, Color(1.0f, 0.0f, 0.0f));
    g.SetColor(0.3f + 0.1f * float(variant), Color(0.0f, 0.5f, 1.0f));
    g.SetColor(1.0f, Color(0.2f, 0.2f, 0.2f));
    g.SetAlpha(0.5f, 0.25f);
    if (variant)
        g.SetAlpha(0.9f, 1.0f);
}

std::vector<Bytes> GrdSeeds() {
    std::vector<Bytes> seeds;
    for (int variant = 0; variant < 2; ++variant) {
        AColorGradient g;
        Fill(g, variant);
        seeds.push_back(SavedFile(Control(g)));
    }
    return seeds;
}

std::vector<Bytes> IgSeeds() {
    return {Cat({U32(3), U32(0), U32(255), U32(0), U32(0), U32(150), U32(0), U32(255), U32(0), U32(301), U32(0), U32(0),
                 U32(255)}),
            Cat({U32(1), U32(100), U32(10), U32(20), U32(30)})};
}

// Loads the file into a control that holds a gradient of its own. What the
// control saves is a ".grd" file, so an input that begins like one is loaded
// as one, whichever reader it came from.
FuzzAttempt LoadFile(const Bytes &input, const char *extension) {
    static const BYTE grdMagic[4] = {'D', 'A', 'G', 'R'};
    if (input.size() >= 4 && std::equal(grdMagic, grdMagic + 4, input.begin()))
        extension = "grd";
    AColorGradient g;
    Fill(g, 1);
    HWND c = Control(g);
    Bytes before = HeldGradient(c);
    std::string path = FuzzTempPath((std::string("gradient_in.") + extension).c_str());
    PutFileBytes(path, input);
    FuzzAttempt a;
    {
        FuzzLoadClock clock(a);
        a.loaded = SendMessageA(c, GC_LOADFILE, 0, reinterpret_cast<LPARAM>(path.c_str())) != 0;
    }
    if (!a.loaded) {
        if (HeldGradient(c) != before)
            a.fault = "a refused file changed the control";
        return a;
    }
    AColorGradient read;
    SendMessageA(c, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&read), 0);
    for (float x : {0.0f, 0.25f, 0.5f, 1.0f})
        read.GetAColor(x);
    // A save that fails (without memory) makes the attempt fail.
    a.saved = SavedFile(c, &a.loaded);
    return a;
}

}  // namespace

FUZZ_READER(GradientFile, 300, GrdSeeds, [](const Bytes &in) { return LoadFile(in, "grd"); });
FUZZ_READER(GradientColorList, 300, IgSeeds, [](const Bytes &in) { return LoadFile(in, "IG"); });
