// Snapshots of a block's referenced values: each holds its own reference
// (number 0) to a map, material, gradient or nested block, so what it names
// stays alive while the caller keeps the snapshot, whatever the block does
// meanwhile. The caller owns a snapshot and deletes it.
//
// The setters of the referenced object replace reference 0 (the old target is
// released); the on flags and the colour are only stored.
#pragma once

#include "host/maths.h"
#include "host/mtl.h"
#include "host/ref.h"
#include "vantor/core/api.h"

class AColorGradient;
class ColorTexmapParameter;
class MaterialParameter;
class ParameterBlock;
class TexmapParameter;

class VANTOR_API AccessBase : public ReferenceMaker {
public:
    ~AccessBase() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? target : nullptr; }
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0)
            target = t;
    }
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle t, PartID &part, RefMessage message) override {
        return REF_SUCCEED;
    }

protected:
    void Hold(ReferenceTarget *t) { ReplaceReference(0, t, TRUE); }
    ReferenceTarget *target = nullptr;
};

class VANTOR_API TexmapAccess : public AccessBase {
public:
    TexmapAccess() {}
    // The value object's on flag and map at time 0; null gives an empty snapshot.
    explicit TexmapAccess(TexmapParameter *p);
    Texmap *GetTexmap() { return static_cast<Texmap *>(target); }
    void SetTexmap(Texmap *map) { Hold(map); }
    int IsMapOn() const { return on; }
    void SetMapOn(int flag) { on = flag; }

private:
    int on = 0;
};

class VANTOR_API ColorTexmapAccess : public AccessBase {
public:
    ColorTexmapAccess() {}
    explicit ColorTexmapAccess(ColorTexmapParameter *p);
    Texmap *GetTexmap() { return static_cast<Texmap *>(target); }
    void SetTexmap(Texmap *map) { Hold(map); }
    int IsMapOn() const { return on; }
    void SetMapOn(int flag) { on = flag; }
    Color GetColor() const { return color; }
    void SetColor(const Color &c) { color = c; }

private:
    int on = 0;
    Color color = Color(0.0f, 0.0f, 0.0f);
};

class VANTOR_API MaterialAccess : public AccessBase {
public:
    MaterialAccess() {}
    explicit MaterialAccess(MaterialParameter *p);
    Mtl *GetMaterial() { return static_cast<Mtl *>(target); }
    void SetMaterial(Mtl *mtl) { Hold(mtl); }
    int IsMtlOn() const { return on; }
    void SetMtlOn(int flag) { on = flag; }

private:
    int on = 0;
};

class VANTOR_API AColorGradientAccess : public AccessBase {
public:
    AColorGradientAccess() {}
    explicit AColorGradientAccess(AColorGradient *g);
    AColorGradient *GetAColorGradient();
    void SetAColorGradient(AColorGradient *g);
};

class VANTOR_API ParameterBlockAccess : public AccessBase {
public:
    ParameterBlockAccess() {}
    explicit ParameterBlockAccess(ParameterBlock *b);
    ParameterBlock *GetParameterBlock();
    void SetParameterBlock(ParameterBlock *b);
};
