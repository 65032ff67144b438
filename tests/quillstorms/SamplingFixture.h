// What the emitter-sampling tests share: emitters built from plain quads with
// known texture coordinates, and a particle object that can be made anew
// within one case.
#pragma once

#include <cmath>
#include <vector>

#include "support/near.h"
#include "tests/quillstorms/ParticleFixture.h"
#include "host/escape.h"
#include "host/geomobject.h"

// A quad of two triangles (corners 0 1 2 and 0 2 3, the diagonal from its
// lower left to its upper right) with the map rectangle (u0, v0)-(u1, v1).
struct QuadUV {
    float u0, v0, u1, v1;
};

// One unit quad per entry, side by side along x in the XY plane (normal +z),
// quad q with material id q and smoothing group 1.
inline TriObject *QuadObject(std::initializer_list<QuadUV> quads, bool mapped = true) {
    TriObject *tri = CreateNewTriObject();
    Mesh &m = tri->mesh;
    int n = int(quads.size());
    m.setNumVerts(4 * n);
    m.setNumFaces(2 * n);
    if (mapped) {
        m.setNumTVerts(4 * n);
        m.setNumTVFaces(2 * n);
    }
    int q = 0;
    for (const QuadUV &r : quads) {
        float x = 2.0f * float(q);
        m.setVert(4 * q + 0, x, 0.0f, 0.0f);
        m.setVert(4 * q + 1, x + 1.0f, 0.0f, 0.0f);
        m.setVert(4 * q + 2, x + 1.0f, 1.0f, 0.0f);
        m.setVert(4 * q + 3, x, 1.0f, 0.0f);
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t) {
            Face &f = m.faces[2 * q + t];
            f.setVerts(4 * q + corners[t][0], 4 * q + corners[t][1], 4 * q + corners[t][2]);
            f.setSmGroup(1);
            f.setMatID(MtlID(q));
            if (mapped)
                m.tvFace[2 * q + t].setTVerts(4 * q + corners[t][0], 4 * q + corners[t][1], 4 * q + corners[t][2]);
        }
        if (mapped) {
            m.setTVert(4 * q + 0, Point3(r.u0, r.v0, 0.0f));
            m.setTVert(4 * q + 1, Point3(r.u1, r.v0, 0.0f));
            m.setTVert(4 * q + 2, Point3(r.u1, r.v1, 0.0f));
            m.setTVert(4 * q + 3, Point3(r.u0, r.v1, 0.0f));
        }
        ++q;
    }
    return tri;
}

// A map whose value is fixed and which counts its evaluations.
class CountingMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0010, 1); }
    std::string GetClassName() override { return "Counting map"; }
    AColor EvalColor(ShadeContext &sc) override {
        ++evaluations;
        return AColor(value, value, value, 1.0f);
    }
    float EvalMono(ShadeContext &sc) override {
        ++evaluations;
        return value;
    }
    float value = 1.0f;
    int evaluations = 0;
};

class SamplingTest : public ParticleTest {
public:
    // Case tables reach the object and the helpers through the fixture.
    using ParticleTest::block;
    using ParticleTest::obj;

protected:
    void SetUp() override {
        ParticleTest::SetUp();
        SetTicksPerFrame(160);
        obj->tvalid = 0;
    }
    void TearDown() override {
        SetEscapeFeed(nullptr, nullptr);
        AnimateOff();
        ParticleTest::TearDown();
    }

public:
    // A fresh particle object in place of the fixture's.
    void NewObject() {
        delete listener;
        obj = new QuillstormsObject();
        listener = new Listener();
        listener->MakeRefByID(FOREVER, 0, obj);
        obj->tvalid = 0;
    }
    INode *Emit(Object *o, const char *name = "Emitter") {
        INode *n = GetCOREInterface()->CreateObjectNode(o);
        n->SetName(name);
        obj->emitterHolder.SetEmitter(n);
        return n;
    }
    void Set(int pid, int v) { block()->SetValue(pid, 0, v); }
    // The "MESH" source with a u x v template.
    void MeshTemplate(int u, int v) {
        Set(PID_COORDINATE_SOURCE, 0);
        Set(PID_U_EMITTER, u);
        Set(PID_V_EMITTER, v);
    }
    void Set(int pid, float v) { block()->SetValue(pid, 0, v); }
    void Set(int pid, double v) { block()->SetValue(pid, 0, float(v)); }
    void SetMap(int pid, Texmap *map) {
        block()->SetValue(pid, 0, map);
        block()->SetValue(pid, 0, 1);
    }
    // One update at t; the number of samples.
    int Update(TimeValue t = 0) {
        obj->sampler.UpdateEmitter(t, nullptr);
        return obj->sampler.Samples().Count();
    }
    void EvaluateAll() {
        for (int i = 0; i < obj->sampler.Samples().Count(); ++i)
            obj->sampler.EvaluateSample(i);
    }
    std::vector<int> Order() {
        return std::vector<int>(obj->sampler.SampleOrder().Addr(0),
                                obj->sampler.SampleOrder().Addr(0) + obj->sampler.SampleOrder().Count());
    }
    std::vector<int> FacesOfSamples() {
        std::vector<int> faces;
        for (int i = 0; i < obj->sampler.Samples().Count(); ++i)
            faces.push_back(obj->sampler.Samples()[i].face);
        return faces;
    }
};
