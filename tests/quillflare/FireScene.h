// A scene that renders fire: the host's default scene with an explosion
// system on the ground in front of the camera, and a cluster helper below it
// in the render effect's mode.
#pragma once

#include <windows.h>

#include "host/bitmap.h"
#include "host/defaultscene.h"
#include "host/render.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplParams.h"
#include "quillflare/render/GBufferCapture.h"
#include "tests/quillflare/FlareFixture.h"

class FireScene : public FlareScene {
protected:
    void SetUp() override {
        FlareScene::SetUp();
        Interface *ip = GetCOREInterface();
        camera = BuildDefaultScene(ip).camera;
        bomb = static_cast<ABombObject *>(GetABombObjectDesc()->Create(0));
        bombNode = ip->CreateObjectNode(bomb);
        bombNode->SetNodeTM(0, TransMatrix(Point3(0.0f, -40.0f, 2.0f)));
        bomb->GetParamBlock()->SetValue(ABOMB_FIRE, 0, 1);
        bomb->GetParamBlock()->SetValue(ABOMB_SIZE, 0, 12.0f);
        helper = AddHelper(&helperNode, bombNode);
        helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    }
    void TearDown() override {
        RestoreRenderSettings();
        FlareScene::TearDown();
    }

    // A scene render of frame at w x h (the render effect draws the fire into it).
    Bitmap *RenderFrame(int frame, int w = 80, int h = 60) {
        BitmapInfo bi;
        bi.SetWidth(w);
        bi.SetHeight(h);
        Bitmap *bm = TheManager->Create(bi);
        EXPECT_EQ(GetCOREInterface()->QuickRender(frame * GetTicksPerFrame(), bm, camera), 1);
        return bm;
    }

    INode *camera = nullptr;
    ABombObject *bomb = nullptr;
    INode *bombNode = nullptr;
    FlareObject *helper = nullptr;
    INode *helperNode = nullptr;
};
