#include "vantor/interface/QuillParticleBase.h"

#include <gtest/gtest.h>

#include <string>

#include "host/object.h"

namespace {

// A particle base whose class the test chooses.
class Particles : public QuillParticleBase {
public:
    explicit Particles(Class_ID c) : cid(c) {}
    Class_ID ClassID() override { return cid; }
    std::string GetClassName() override { return "Particles"; }
    void UpdateParticles(TimeValue, INode *) override {}
    void BuildEmitter(TimeValue, Mesh &) override {}
    Interval GetValidity(TimeValue) override { return FOREVER; }
    int ParticleCount() override { return 3; }
    int ParticleIsFragment(int) override { return 0; }
    BOOL ParticleTM(int, Matrix3 *) override { return FALSE; }
    BOOL ParticleAlive(int) override { return TRUE; }
    INode *GetNode(int, INode *node) override { return node; }
    Class_ID cid;
};

}  // namespace

// The identity stored scenes carry for the particle system object.
TEST(QuillParticleBase, ClassIdIsTheStoredOne) {
    EXPECT_EQ(QUILLSTORMS_CLASS_ID, Class_ID(0x49BD6A20, 0x193F0ABB));
}

// Only an object of the particle system's class is answered, as the very
// base the object holds (reached through Object, as a reader finds it).
TEST(QuillParticleBase, AsQuillParticleBaseAnswersOnlyTheParticleClass) {
    struct Case {
        Class_ID id;
        bool answered;
    } cases[] = {
        {Class_ID(0x49BD6A20, 0x193F0ABB), true},
        {Class_ID(0x49BD6A20, 0), false},
        {Class_ID(0, 0x193F0ABB), false},
        {Class_ID(0x4AF46A9A, 0x7675162D), false},
    };
    for (const Case &c : cases) {
        Particles p(c.id);
        Object *asObject = &p;
        QuillParticleBase *base = AsQuillParticleBase(asObject);
        EXPECT_EQ(base, c.answered ? static_cast<QuillParticleBase *>(&p) : nullptr) << c.id.PartA();
        if (base) {
            EXPECT_EQ(base->ParticleCount(), 3);
        }
    }
    EXPECT_EQ(AsQuillParticleBase(nullptr), nullptr);
}
