// What the tests of the cluster helper's rollups share: the fire plug-in's
// scene with the host's main window (its command panel holds the rollups), a
// helper in a selected node, and the rollups opened and closed as the host
// opens and closes them.
#pragma once

#include <windows.h>

#include <string>

#include "host/capture.h"
#include "host/custcont.h"
#include "host/mainwnd.h"
#include "host/rollup.h"
#include "quillflare/helper/FlareRollups.h"
#include "quillflare/abomb/PartExpl.h"
#include "tests/quillflare/FlareFixture.h"
#include "support/dialog_controls.h"
#include "support/wait_pumping.h"
#include "vantor/interface/Parammap.h"

class FlareRollupScene : public FlareScene {
protected:
    void SetUp() override {
        FlareScene::SetUp();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        ip = static_cast<IObjParam *>(GetCOREInterface());
    }
    void TearDown() override {
        if (edited)
            Close(edited);
        ip->SetQuietMode(FALSE);
        FlareScene::TearDown();
        DestroyHostMainWindow();
    }

    // A helper in a selected node (below parent when one is given).
    FlareObject *SelectedHelper(INode **nodeOut = nullptr, INode *parent = nullptr) {
        INode *node = nullptr;
        FlareObject *h = AddHelper(&node, parent);
        ip->SelectNode(node, 1);
        if (nodeOut)
            *nodeOut = node;
        return h;
    }
    void Open(FlareObject *h, ULONG flags = 0) {
        h->BeginEditParams(ip, flags, nullptr);
        edited = h;
        Pump();
    }
    // Ends the edit; the rollups stay unless remove is set.
    void Close(FlareObject *h, bool remove = true) {
        h->EndEditParams(ip, remove ? END_EDIT_REMOVEUI : 0, nullptr);
        if (remove || h == edited)
            edited = nullptr;
        Pump();
    }
    static void Pump() { PumpWaitingMessages(); }
    // A node whose object is a particle system (an explosion system).
    static INode *MakeParticleNode(const char *name) {
        auto *obj = static_cast<Object *>(CreateInstance(GEOMOBJECT_CLASS_ID, ABOMB_CLASS_ID));
        INode *n = GetCOREInterface()->CreateObjectNode(obj);
        n->SetName(name);
        return n;
    }
    static ParamMap *Map(int i) { return GetFlareRollupMaps()[i]; }
    static HWND Page(int i) { return Map(i) ? Map(i)->getHWnd() : nullptr; }

    IObjParam *ip = nullptr;
    FlareObject *edited = nullptr;
};
