// What the particle object's tests share: a fresh object held by a listener
// that counts the object's own change notifications, and small scene things.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/mtl.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "ParticleStepSetup.h"

// Sets what the object's viewport part holds, as a case's starting point.
struct QuillstormsViewportSetup {
    static void DisplayType(QuillstormsObject *o, int type) { o->viewport.viewportDisplayType = type; }
    static void PreviewMask(QuillstormsObject *o, int mask) { o->viewport.previewMask = mask; }
    static void PreviewValid(QuillstormsObject *o, const Interval &valid) { o->viewport.previewValid = valid; }
    static void MeshTime(QuillstormsObject *o, TimeValue t) { o->viewport.displayMeshTime = t; }
    // A display mesh (an empty one when there is none) standing for t.
    static void MeshAt(QuillstormsObject *o, TimeValue t) {
        if (!o->viewport.displayMesh)
            o->viewport.displayMesh = new Mesh;
        o->viewport.displayMeshTime = t;
    }
};

// Sets what the object's emitter sampler holds, as a case's starting point.
struct EmitterSamplerSetup {
    static void Stage(QuillstormsObject *o, int stage, const Interval &valid) { o->sampler.stageValid[stage] = valid; }
    static void ActiveValid(QuillstormsObject *o, const Interval &valid) { o->sampler.activeValid = valid; }
    static void MaskPresent(QuillstormsObject *o, int mask, BOOL on) { o->sampler.emitter.maskPresent[mask] = on; }
    static void EmitDirection(QuillstormsObject *o, int mode) { o->sampler.sampledEmitDirection = mode; }
    static void CoordinateSource(QuillstormsObject *o, int source) { o->sampler.sampledCoordinateSource = source; }
    static void EmitterTM(QuillstormsObject *o, const Matrix3 &tm) { o->sampler.sampledEmitterTM = tm; }
    // The emitter mesh pointer alone (the sampler does not own it).
    static void EmitterMesh(QuillstormsObject *o, Mesh *mesh) { o->sampler.emitter.mesh = mesh; }
    static void UsedMark(QuillstormsObject *o, int position) { o->sampler.usedSamples.Set(position); }
    static void ActivePosition(QuillstormsObject *o, int position) { o->sampler.activeSamples.Append(1, &position); }
};

// Holds the object and counts what it announces of itself.
class Listener : public ReferenceMaker {
public:
    ~Listener() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target; }
    void SetReference(int, RefTargetHandle t) override { target = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        if (message == REFMSG_CHANGE && part == QUILLSTORMS_ALL_PARTS)
            ++changes;
        return REF_SUCCEED;
    }
    RefTargetHandle target = nullptr;
    int changes = 0;
};

// A texture map with a name and nothing else.
class NamedMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0001, 1); }
    std::string GetClassName() override { return "Named map"; }
};

// A scene object that counts the render calls it gets.
class NamedObject : public Object {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0002, 1); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::string GetClassName() override { return "Named object"; }
    int RenderBegin(TimeValue t, ULONG flags) override { return ++begins; }
    int RenderEnd(TimeValue t) override { return ++ends; }
    int begins = 0, ends = 0;
};

class CountingModifier : public Modifier {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0003, 1); }
    int RenderBegin(TimeValue t, ULONG flags) override { return ++begins; }
    int RenderEnd(TimeValue t) override { return ++ends; }
    int begins = 0, ends = 0;
};

// A node of a new scene object with a name.
inline INode *NewNode(const char *name, Object *obj = nullptr) {
    INode *n = GetCOREInterface()->CreateObjectNode(obj ? obj : new NamedObject);
    n->SetName(name);
    return n;
}

class ParticleTest : public testing::Test {
protected:
    void SetUp() override {
        GetCOREInterface()->ResetScene();
        quillstormsOwnWrite = 0;
        obj = new QuillstormsObject();
        listener = new Listener();
        listener->MakeRefByID(FOREVER, 0, obj);
    }
    void TearDown() override {
        SimpleParticle::editOb = nullptr;
        for (HWND &page : QuillstormsRollups::pages)
            page = nullptr;
        delete listener;  // the object goes with its last dependent
        GetCOREInterface()->ResetScene();
        EXPECT_EQ(quillstormsOwnWrite, 0) << "the own-write flag is never left set";
    }

    ParameterBlock *block() { return obj->GetBlock(); }
    int Redraws() { return GetCOREInterface()->RedrawViewsCalls(); }

    // Every cache valid, the simulation valid, a display mesh present.
    void FillCaches() {
        for (int s = 0; s < STAGE_COUNT; ++s)
            EmitterSamplerSetup::Stage(obj, s, FOREVER);
        obj->valid = TRUE;
        QuillstormsViewportSetup::PreviewValid(obj, FOREVER);
        obj->renderBuilder.SetRestMesh(obj->renderBuilder.RestMesh(), obj->renderBuilder.RestBox(), FOREVER);
        EmitterSamplerSetup::ActiveValid(obj, FOREVER);
        QuillstormsViewportSetup::MeshAt(obj, 0);
        listener->changes = 0;
    }
    // The stages that are empty, one bit per stage.
    int EmptyStages() {
        int mask = 0;
        for (int s = 0; s < STAGE_COUNT; ++s)
            if (obj->sampler.StageValidity(s).Empty())
                mask |= 1 << s;
        return mask;
    }

    QuillstormsObject *obj = nullptr;
    Listener *listener = nullptr;
};
