// What the tests of the link controllers and the dynamic master share: the
// module's link controller classes in the host's class directory (put back as
// they were afterwards) and a particle system that counts its updates.
#pragma once

#include <vector>

#include "support/near.h"
#include "support/scene_watch.h"
#include "tests/quillstorms/SimFixture.h"
#include "host/classdesc.h"
#include "quillstorms/links/ParticleLinkControl.h"

// A host particle system with fixed particles that counts its updates.
class CountingSystem : public SimpleParticle {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0010, 1); }
    std::string GetClassName() override { return "Counting system"; }
    void UpdateParticles(TimeValue t, INode *) override {
        ++updates;
        lastUpdate = t;
    }
    void BuildEmitter(TimeValue, Mesh &) override { mvalid = FOREVER; }
    Interval GetValidity(TimeValue t) override { return Interval(t, t); }
    // n live particles at the given places, all at rest.
    void Place(std::vector<Point3> at) {
        parts.SetCount(int(at.size()), PARTICLE_VELS | PARTICLE_AGES);
        for (int i = 0; i < int(at.size()); ++i) {
            parts.points[i] = at[i];
            parts.ages[i] = 0;
        }
    }
    int updates = 0;
    TimeValue lastUpdate = 0;
};

class LinkTest : public SimTest {
protected:
    void SetUp() override {
        saved = GetClassDirectory().AllClasses();
        GetClassDirectory().AddClass(GetQuillstormsDesc());
        GetClassDirectory().AddClass(GetLinkedObjectControlDesc());
        GetClassDirectory().AddClass(GetLinkedSystemControlDesc());
        SimTest::SetUp();
    }
    void TearDown() override {
        SimTest::TearDown();
        GetClassDirectory().Clear();
        for (ClassDesc *cd : saved)
            GetClassDirectory().AddClass(cd);
    }
    // The library's classes too, as the host registers them (a scene load
    // makes their blocks).
    void AddLibraryClasses() {
        HMODULE vantor = GetModuleHandleA("vantor.dlu");
        auto number = reinterpret_cast<LibNumberClassesFn>(GetProcAddress(vantor, "LibNumberClasses"));
        auto desc = reinterpret_cast<LibClassDescFn>(GetProcAddress(vantor, "LibClassDesc"));
        ASSERT_TRUE(number && desc);
        for (int i = 0, n = number(); i < n; ++i)
            GetClassDirectory().AddClass(desc(i));
    }
    // A node whose transform controller holds the given transform.
    INode *Placed(const char *name, const Matrix3 &tm, Object *o = nullptr) {
        INode *n = NewNode(name, o);
        n->SetNodeTM(0, tm);
        n->GetTMController();
        return n;
    }
    static ParticleLinkControl *LinkOf(INode *n) { return AsLinkControl(static_cast<Control *>(n->GetReference(2))); }
    static LinkedObjectControl *ObjectLinkOf(INode *n) {
        ParticleLinkControl *c = LinkOf(n);
        return c && c->ClassID() == LINKED_OBJECT_CONTROL_CLASS_ID ? static_cast<LinkedObjectControl *>(c) : nullptr;
    }
    std::vector<ClassDesc *> saved;
};
