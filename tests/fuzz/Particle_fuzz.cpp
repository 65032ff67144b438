// Scene files holding the particle object: its node tables (lights, reference
// object, instance objects, dynamics partners) and its emitter, written as
// node ids that the load patches back, its parameter block with keyed values,
// and the host scene around it with the space warps bound to it.
#include "FuzzScene.h"
#include "host/control.h"
#include "host/inode.h"
#include "host/interface.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

namespace {

QuillstormsObject *NewParticles() {
    return static_cast<QuillstormsObject *>(CreateInstance(GEOMOBJECT_CLASS_ID, GetQuillstormsDesc()->ClassID()));
}

std::vector<Bytes> ParticleSeeds() {
    RegisterFuzzClasses();
    std::vector<Bytes> seeds;
    Interface *ip = GetCOREInterface();
    for (int variant = 0; variant < 2; ++variant) {
        ip->ResetScene();
        QuillstormsObject *obj = NewParticles();
        INode *own = ip->CreateObjectNode(obj);
        own->SetName("Particles");
        HostSceneNodes scene = AddHostScene(ip, own, variant);
        obj->emitterHolder.SetEmitter(scene.meshes[1]);
        obj->lights.AddLight(scene.light);
        obj->lights.AddLight(scene.sun);
        obj->referenceHolder.SetNode(scene.camera);
        obj->instances.AddObject(scene.meshes[0]);
        if (variant) {
            // A second system that takes part in the first one's dynamics.
            INode *partner = ip->CreateObjectNode(NewParticles());
            DynamicMaster &master = obj->dynamicMaster;
            master.nodes.SetCount(1);
            master.nodes[0] = nullptr;
            master.systems.SetCount(1);
            master.systems[0] = nullptr;
            master.ReplaceReference(0, partner);
        }
        ParameterBlock *block = obj->GetBlock();
        block->SetValue(PID_COUNT, 0, 40 + 100 * variant);
        block->SetValue(PID_LIFE_TIME, 0, 3200);
        AnimateOn();
        block->SetValue(PID_SPEED, 0, 1.0f + float(variant));
        block->SetValue(PID_SPEED, 4800, 5.0f);
        AnimateOff();
        seeds.push_back(SaveSceneFile());
    }
    ip->ResetScene();
    return seeds;
}

}  // namespace

FUZZ_READER(ParticleScene, 150, ParticleSeeds, SceneFileAttempt);
