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
#include "support/dialog_controls.h"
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
