// Materials and texture maps as the scene holds them: named reference targets.
// A rename is announced to the dependents (REFMSG_NODE_NAMECHANGE).
#pragma once

#include <string>

#include "host/api.h"
#include "host/maths.h"
#include "host/ref.h"

class ShadeContext;
class Texmap;

class HOST_API MtlBase : public ReferenceTarget {
public:
    virtual std::string GetName() { return name; }
    virtual void SetName(const char *newName);

    // Brings the object up to date for t, narrowing valid to the stretch it holds over.
    virtual void Update(TimeValue t, Interval &valid) {}
    // A render is about to use the object at t: it loads what it needs (its
    // bitmap files, say). ReleaseMapFiles gives that up again after the render.
    virtual void LoadMapFiles(TimeValue t) {}
    virtual void ReleaseMapFiles() {}
    // The maps this object uses.
    virtual int NumSubTexmaps() { return 0; }
    virtual Texmap *GetSubTexmap(int i) { return nullptr; }
    // The name as the host shows it in lists: the name, then the class name in parentheses.
    virtual std::string GetFullName() { return GetName() + " (" + GetClassName() + ")"; }

private:
    std::string name;
};

class HOST_API Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    // The materials this one is made of.
    virtual int NumSubMtls() { return 0; }
    virtual Mtl *GetSubMtl(int i) { return nullptr; }
};

class HOST_API Texmap : public MtlBase {
public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    // The map's colour at the point sc describes.
    virtual AColor EvalColor(ShadeContext &sc) { return AColor(0.0f, 0.0f, 0.0f, 0.0f); }
    // The map as one value at that point: the mean of the colour's red, green and blue.
    virtual float EvalMono(ShadeContext &sc) {
        AColor c = EvalColor(sc);
        return (c.r + c.g + c.b) / 3.0f;
    }
};
