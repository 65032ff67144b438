// What the tests of the particle object's rollups share: the host's main
// window (its command panel holds the pages) over the default scene, particle
// systems in nodes, and the pages opened and closed as the host does.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/custcont.h"
#include "host/defaultscene.h"
#include "host/mainwnd.h"
#include "host/rollup.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/ui/QuillstormsRollupDlgs.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "tests/quillstorms/ParticleFixture.h"
#include "support/wait_pumping.h"
#include "vantor/interface/Parammap.h"

// Classes added to the host's class directory for one case, as the host
// registers its plug-ins' classes (a file's objects and the master's link
// controllers are made by class); the directory is put back as it was.
class ExtraClasses {
public:
    ExtraClasses() : saved(GetClassDirectory().AllClasses()) {}
    ~ExtraClasses() {
        GetClassDirectory().Clear();
        for (ClassDesc *cd : saved)
            GetClassDirectory().AddClass(cd);
    }
    ExtraClasses(const ExtraClasses &) = delete;
    ExtraClasses &operator=(const ExtraClasses &) = delete;
    void Add(ClassDesc *cd) { GetClassDirectory().AddClass(cd); }
    // Every class the library registers.
    bool AddLibrary() {
        HMODULE vantor = GetModuleHandleA("vantor.dlu");
        auto number = reinterpret_cast<LibNumberClassesFn>(GetProcAddress(vantor, "LibNumberClasses"));
        auto desc = reinterpret_cast<LibClassDescFn>(GetProcAddress(vantor, "LibClassDesc"));
        if (!number || !desc)
            return false;
        for (int i = 0, n = number(); i < n; ++i)
            Add(desc(i));
        return true;
    }

private:
    std::vector<ClassDesc *> saved;
};

class RollupScene : public ::testing::Test {
public:
    void SetUp() override {
        ip->ResetScene();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        SetHostActiveViewport(0);
        DefaultScene scene = BuildDefaultScene(ip);
        ground = scene.meshes[0], box = scene.meshes[1], sphere = scene.meshes[2], column = scene.meshes[3];
        ground->SetName("Ground"), box->SetName("Box"), sphere->SetName("Sphere"), column->SetName("Column");
    }
    void TearDown() override {
        if (edited)
            Close(edited);
        ip->SetStdCommandMode(CID_OBJSELECT);
        DestroyHostMainWindow();
        ip->ResetScene();
    }

    // A particle system in a node of its own, selected.
    QuillstormsObject *System(const char *name, INode **nodeOut = nullptr) {
        auto *o = new QuillstormsObject;
        INode *n = ip->CreateObjectNode(o);
        n->SetName(name);
        o->RefreshOwnNode();
        ip->SelectNode(n, 1);
        if (nodeOut)
            *nodeOut = n;
        return o;
    }
    void Open(QuillstormsObject *o, ULONG flags = 0) {
        o->BeginEditParams(static_cast<IObjParam *>(ip), flags, edited);
        edited = o;
        Pump();
    }
    // Ends the edit; the pages stay unless remove is set.
    void Close(QuillstormsObject *o, bool remove = true) {
        o->EndEditParams(static_cast<IObjParam *>(ip), remove ? END_EDIT_REMOVEUI : 0, nullptr);
        if (remove)
            edited = nullptr;
        Pump();
    }
    static void Pump() { PumpWaitingMessages(); }
    static ParamMap *Map(int i) { return QuillstormsRollups::maps[i]; }
    static HWND Page(int i) { return Map(i) ? Map(i)->getHWnd() : nullptr; }
    static std::string Text(HWND page, int id) {
        char text[256] = "";
        HWND c = GetDlgItem(page, id);
        if (ICustButton *b = c ? GetICustButton(c) : nullptr) {
            b->GetText(text, sizeof text);
            ReleaseICustButton(b);
        } else {
            GetDlgItemTextA(page, id, text, sizeof text);
        }
        return text;
    }
    // The value a spinner of the page shows; -1 without the spinner.
    static float SpinnerValue(HWND page, int spinnerId) {
        ISpinnerControl *s = GetISpinner(GetDlgItem(page, spinnerId));
        float v = s ? s->GetFVal() : -1.0f;
        ReleaseISpinner(s);
        return v;
    }
    static std::vector<std::string> Lines(HWND page, int id) {
        std::vector<std::string> lines;
        int n = int(SendDlgItemMessageA(page, id, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char line[300] = "";
            SendDlgItemMessageA(page, id, LB_GETTEXT, i, (LPARAM)line);
            lines.push_back(line);
        }
        return lines;
    }
    static int Selected(HWND page, int id) { return int(SendDlgItemMessageA(page, id, LB_GETCURSEL, 0, 0)); }
    static void Select(HWND page, int id, int line) { SendDlgItemMessageA(page, id, LB_SETCURSEL, line, 0); }
    static bool Enabled(HWND page, int id) {
        HWND c = GetDlgItem(page, id);
        return c && IsWindowEnabled(c);
    }
    static bool Checked(HWND page, int id) {
        ICustButton *b = GetICustButton(GetDlgItem(page, id));
        bool on = b && b->IsChecked();
        if (b)
            ReleaseICustButton(b);
        return on;
    }
    // A press of a custom button as the user makes it: the page hears the click.
    static void Press(HWND page, int id, int code = BN_CLICKED) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(page, id));
        Pump();
    }
    // Whether the item of pid on page i lets the user edit it: its first
    // control on the real dialog.
    static bool Editable(int page, int pid) {
        ParamMapItem *item = Map(page) ? Map(page)->findItem(pid) : nullptr;
        if (!item)
            return false;
        bool window = Enabled(Page(page), item->getControlId());
        EXPECT_EQ(window, item->isActive() != 0) << "pid " << pid << ": the control follows its item";
        return window;
    }

    Interface *ip = GetCOREInterface();
    INode *ground = nullptr, *box = nullptr, *sphere = nullptr, *column = nullptr;
    QuillstormsObject *edited = nullptr;
};
