// What the fire plug-in's tests share: a fresh scene with the module's classes
// in the host's class directory, helpers made as the host makes them, and a
// look at the scene's renderer lists.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "host/classdesc.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/renderfx.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/render/GBufferCapture.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/SceneLists.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/RefTargetParameter.h"

class FlareScene : public testing::Test {
protected:
    // The render effect a helper put into the scene.
    static FlareEffect *SceneEffect() { return static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0)); }
    void SetUp() override {
        GetClassDirectory().Clear();
        // The library's classes, which a scene file with parameter blocks names.
        for (ClassDesc *cd :
             {GetParameterBlockRefClassDesc(), GetParameterBlockClassDesc(), GetRefTargetParameterClassDesc(),
              GetTexmapParameterClassDesc(), GetColorTexmapParameterClassDesc(), GetMaterialParameterClassDesc(),
              GetOldParameterBlockClassDesc(), GetKTZBoolClassDesc()})
            GetClassDirectory().AddClass(cd);
        int n = RebuildFlareClassTable();
        for (int i = 0; i < n; ++i)
            GetClassDirectory().AddClass(FlareClassTableEntry(i));
        GetCOREInterface()->ResetScene();
    }
    void TearDown() override { GetCOREInterface()->ResetScene(); }
    // What a render test may have changed of the interface's render settings
    // and the G-buffer capture, back as every test starts with it.
    static void RestoreRenderSettings() {
        GetCOREInterface()->SetRenderProcessors(0);
        GetCOREInterface()->SetRendFieldRender(FALSE);
        GetCOREInterface()->SetRendFieldOrder(0);
        FreeGBufferSnapshot();
        ClearGBufferCaptureRequest();
    }

    // A helper made through its descriptor, in a node below parent (the root when null).
    static FlareObject *AddHelper(INode **nodeOut = nullptr, INode *parent = nullptr) {
        auto *helper = static_cast<FlareObject *>(CreateInstance(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID));
        INode *node = GetCOREInterface()->CreateObjectNode(helper);
        if (parent)
            parent->AttachChild(node, 0);
        if (nodeOut)
            *nodeOut = node;
        return helper;
    }

    static int CountEffects(Class_ID id) {
        Interface *ip = GetCOREInterface();
        int n = 0;
        for (int i = 0; i < ip->NumEffects(); ++i)
            n += ip->GetEffect(i) && ip->GetEffect(i)->ClassID() == id;
        return n;
    }
    static int CountAtmospherics(Class_ID id) {
        Interface *ip = GetCOREInterface();
        int n = 0;
        for (int i = 0; i < ip->NumAtmospheric(); ++i)
            n += ip->GetAtmospheric(i) && ip->GetAtmospheric(i)->ClassID() == id;
        return n;
    }
    static int Effects() { return CountEffects(FLAREEFFECT_CLASS_ID); }
    static int Atmospherics() { return CountAtmospherics(FLAREATMOS_CLASS_ID); }
};
