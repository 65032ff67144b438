// Render begin and end: the render flag, the node properties that keep render
// meshes, and the render calls of a hidden emitter's pipeline.
#include "tests/quillstorms/ParticleFixture.h"

namespace {

BOOL Keeps(INode *n) {
    return n->GetProperty(NODE_PROP_KEEP_RENDER_MESH) != nullptr;
}

}  // namespace

class Render : public ParticleTest {};

TEST_F(Render, BeginAndEndSetAndRestoreTheNodeProperties) {
    INode *emitter = NewNode("Box01"), *rock = NewNode("Rock");
    obj->emitterHolder.SetEmitter(emitter);
    obj->instances.AddObject(rock);

    obj->RenderBegin(0);
    EXPECT_TRUE(obj->TestAFlag(0x400000));
    EXPECT_TRUE(Keeps(emitter));
    EXPECT_FALSE(Keeps(rock)) << "standard particles keep no instance meshes";
    obj->RenderEnd(0);
    EXPECT_FALSE(obj->TestAFlag(0x400000));
    EXPECT_FALSE(Keeps(emitter));

    block()->SetValue(PID_PARTICLE_TYPES, 0, 2);
    obj->RenderBegin(0);
    EXPECT_TRUE(Keeps(rock));
    EXPECT_TRUE(Keeps(emitter));
    // The type changes during the render: the end restores every node all the same.
    block()->SetValue(PID_PARTICLE_TYPES, 0, 0);
    obj->RenderEnd(0);
    EXPECT_FALSE(Keeps(rock));
    EXPECT_FALSE(Keeps(emitter));
}

TEST_F(Render, AHiddenEmitterGetsTheRenderCallsDownItsPipeline) {
    NamedObject *base = new NamedObject;
    CountingModifier *bend = new CountingModifier, *twist = new CountingModifier;
    IDerivedObject *derived = CreateDerivedObject(base);
    derived->AddModifier(bend);
    derived->AddModifier(twist);
    INode *emitter = NewNode("Box01", derived);
    obj->emitterHolder.SetEmitter(emitter);

    obj->RenderBegin(0);
    obj->RenderEnd(0);
    EXPECT_EQ(base->begins, 0) << "a shown emitter gets them from the renderer";

    emitter->Hide(TRUE);
    obj->RenderBegin(0);
    EXPECT_EQ(base->begins, 1);
    EXPECT_EQ(bend->begins, 1);
    EXPECT_EQ(twist->begins, 1);
    obj->RenderEnd(0);
    EXPECT_EQ(base->ends, 1);
    EXPECT_EQ(bend->ends, 1);
    EXPECT_EQ(twist->ends, 1);
}
