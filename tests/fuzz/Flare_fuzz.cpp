// Scene files holding the fire plug-in's objects: cluster helpers (their
// rollup chunk and look block) below a particle system, and the explosion
// system with its block and a keyed switch.
#include "FuzzScene.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "host/inode.h"
#include "host/interface.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplParams.h"

namespace {

FlareObject *AddHelper(Interface *ip, INode *parent, uint32_t rollups) {
    auto *helper = static_cast<FlareObject *>(CreateInstance(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID));
    helper->SetRollupMask(rollups);
    INode *node = ip->CreateObjectNode(helper);
    parent->AttachChild(node, 0);
    return helper;
}

ABombObject *AddBomb(Interface *ip, int variant) {
    auto *bomb = static_cast<ABombObject *>(GetABombObjectDesc()->Create(0));
    ip->CreateObjectNode(bomb)->SetName("Bomb");
    ParameterBlock *pb = bomb->GetParamBlock();
    pb->SetValue(ABOMB_SIZE, 0, 2.0f + float(variant));
    // Long enough for the first burst to live through every time the readers
    // evaluate (up to 4800), and no longer: a Fire that a mutation keeps on
    // all the time makes each evaluation simulate one life of frames with
    // the particles it holds (1600 s made that 48,000 frames of 100).
    pb->SetValue(ABOMB_LIFE_TIME, 0, 2.0f);
    AnimateOn();
    pb->SetValue(ABOMB_FIRE, 160, 1);
    pb->SetValue(ABOMB_FIRE, 320 * (variant + 1), 0);
    AnimateOff();
    return bomb;
}

std::vector<Bytes> ClusterSeeds() {
    RegisterFuzzClasses();
    std::vector<Bytes> seeds;
    Interface *ip = GetCOREInterface();
    for (int variant = 0; variant < 2; ++variant) {
        ip->ResetScene();
        ABombObject *bomb = AddBomb(ip, variant);
        INode *bombNode = ip->GetINodeByName("Bomb");
        FlareObject *helper = AddHelper(ip, bombNode, variant ? 0x7F : 0x41);
        ParameterBlock *look = helper->GetLookBlock();
        look->SetValue(PID_DENSITY, 0, 0.25f + 0.5f * float(variant));
        look->SetValue(PID_FRACTAL_TYPE, 0, variant);
        AnimateOn();
        look->SetValue(PID_PHASE, 0, 0.0f);
        look->SetValue(PID_PHASE, 4800, 2.0f);
        AnimateOff();
        AddHelper(ip, bombNode, 0x1);
        (void)bomb;
        seeds.push_back(SaveSceneFile());
    }
    ip->ResetScene();
    return seeds;
}

std::vector<Bytes> ExplosionSeeds() {
    RegisterFuzzClasses();
    std::vector<Bytes> seeds;
    Interface *ip = GetCOREInterface();
    for (int variant = 0; variant < 2; ++variant) {
        ip->ResetScene();
        AddBomb(ip, variant);
        if (variant)
            AddHostScene(ip, ip->GetINodeByName("Bomb"), 1);
        seeds.push_back(SaveSceneFile());
    }
    ip->ResetScene();
    return seeds;
}

}  // namespace

FUZZ_READER(ClusterHelper, 300, ClusterSeeds, SceneFileAttempt);
FUZZ_READER(Explosion, 100, ExplosionSeeds, SceneFileAttempt);
