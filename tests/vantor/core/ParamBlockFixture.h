// What the parameter block tests share: an owning object of some plug-in
// class that records what its block tells it, a texture map that answers
// with the point it is evaluated at, and a few row helpers.
#pragma once

#include <utility>
#include <vector>

#include "host/mtl.h"
#include "host/shade.h"
#include "vantor/core/Bits.h"
#include "vantor/core/ParamBlock2.h"

// Holds a block as its reference 0, like a plug-in object.
class Owner : public ReferenceMaker {
public:
    explicit Owner(Class_ID cid, ReferenceTarget *block = nullptr) : cid(cid) {
        if (block)
            ReplaceReference(0, block);
    }
    ~Owner() override { DeleteAllRefsFromMe(); }
    Class_ID ClassID() override { return cid; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return held; }
    void SetReference(int i, RefTargetHandle t) override { held = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        heard.push_back({message, part});
        return REF_SUCCEED;
    }
    int Heard(RefMessage m, PartID part) const {
        int n = 0;
        for (const auto &h : heard)
            n += h.first == m && h.second == part;
        return n;
    }
    int Heard(RefMessage m) const {
        int n = 0;
        for (const auto &h : heard)
            n += h.first == m;
        return n;
    }
    std::vector<std::pair<RefMessage, PartID>> heard;
    ReferenceTarget *held = nullptr;
    Class_ID cid;
};

// A map whose colour is the point it is asked at; it counts its render preparations.
class PointMap : public Texmap {
public:
    explicit PointMap(const char *name = "Probe") { SetName(name); }
    Class_ID ClassID() override { return Class_ID(0x7E10, 0x0001); }
    AColor EvalColor(ShadeContext &sc) override {
        Point3 p = sc.P();
        return AColor(p.x, p.y, p.z, 1.0f);
    }
    void LoadMapFiles(TimeValue t) override { ++loads; }
    void ReleaseMapFiles() override { ++releases; }
    void Update(TimeValue t, Interval &valid) override {
        ++updates;
        valid &= Interval(t, t + 100);
    }
    RefTargetHandle Clone(RemapDir &remap) override { return new PointMap(GetName().c_str()); }
    int loads = 0, releases = 0, updates = 0;
};

inline ParameterDesc EndRow() {
    return ParameterDesc(-1, 0, 0, nullptr, 0, 0);
}
inline ParameterDesc FloatRow(int pid, int animatable, const char *name, float lo = -1.0e30f, float hi = 1.0e30f) {
    return ParameterDesc(PARAM_FLOAT, pid, animatable, name, ftoi(lo), ftoi(hi));
}
inline ParameterDesc Row(int type, int pid, int animatable, const char *name, int lo = 0, int hi = 1000000) {
    return ParameterDesc(type, pid, animatable, name, lo, hi);
}
inline ParameterDesc StaticRow(int type, int pid, int group, const char *name) {
    return ParameterDesc(type, pid, 1, 1, group, 0, name, type == PARAM_FLOAT ? ftoi(-1.0e30f) : 0,
                         type == PARAM_FLOAT ? ftoi(1.0e30f) : 1000000);
}
inline ParameterDesc GroupRow(int pid, const char *name, ParameterDesc *rows, int version = 3) {
    return ParameterDesc(PARAM_BLOCK, pid, 0, name, 0, version, rows);
}
