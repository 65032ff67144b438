// Materials and texture maps as the scene holds them: named reference targets.
// A rename is announced to the dependents (REFMSG_NODE_NAMECHANGE).
//
// A material shades the point a ShadeContext describes (Mtl::Shade writes the
// context's output); a map answers its colour, its mono value and the normal
// perturbation of its bump at that point. Requirements tells a caller what the
// context must carry, texture coordinates of channel 1 (MTLREQ_UV) or of the
// vertex-colour channel 0 (MTLREQ_UV2) among them.
//
// Scene files hold a material's or map's name (chunk 0x4000) before the
// chunks of its class; a class reads its own chunks in LoadChunk.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/api.h"
#include "host/maths.h"
#include "host/ref.h"

class Bitmap;
class ShadeContext;
class Texmap;

// Bits of Requirements.
#define MTLREQ_2SIDE (1 << 0)
#define MTLREQ_WIRE (1 << 1)
#define MTLREQ_TRANSP (1 << 3)
#define MTLREQ_UV (1 << 4)
#define MTLREQ_FACEMAP (1 << 5)
#define MTLREQ_BUMPUV (1 << 11)
#define MTLREQ_UV2 (1 << 16)

class HOST_API MtlBase : public ReferenceTarget {
public:
    virtual std::string GetName() { return name; }
    virtual void SetName(const char *newName);
    // What shading sub-material subMtlNum needs of the context (-1: any of them).
    virtual ULONG Requirements(int subMtlNum) { return 0; }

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

    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

protected:
    // One chunk of a Load: false for a body the class cannot take. Chunks
    // nobody knows are passed over.
    virtual bool LoadChunk(USHORT id, const std::vector<BYTE> &body);

private:
    std::string name;
};

class HOST_API Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    // The materials this one is made of.
    virtual int NumSubMtls() { return 0; }
    virtual Mtl *GetSubMtl(int i) { return nullptr; }
    // TRUE for a multi/sub-object material, whose sub-materials the faces'
    // material ids choose.
    virtual BOOL IsMultiMtl() { return FALSE; }
    // Shades the context's point into its output (sc.out); the default leaves it.
    virtual void Shade(ShadeContext &sc) {}
    // The plain colours and highlight of the material (mtlNum picks a
    // sub-material where there are several). A material without them keeps
    // the defaults: mid grey, no highlight.
    virtual Color GetAmbient(int mtlNum = 0, BOOL backFace = FALSE) { return GetDiffuse(mtlNum, backFace); }
    virtual Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) { return Color(0.5f, 0.5f, 0.5f); }
    virtual Color GetSpecular(int mtlNum = 0, BOOL backFace = FALSE) { return Color(0.0f, 0.0f, 0.0f); }
    virtual float GetShininess(int mtlNum = 0, BOOL backFace = FALSE) { return 0.0f; }
    virtual float GetShinStr(int mtlNum = 0, BOOL backFace = FALSE) { return 0.0f; }
    virtual void SetAmbient(Color c, TimeValue t) {}
    virtual void SetDiffuse(Color c, TimeValue t) {}
    virtual void SetSpecular(Color c, TimeValue t) {}
    virtual void SetShininess(float v, TimeValue t) {}
    virtual void SetShinStr(float v, TimeValue t) {}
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
    // How the map's bump bends the normal at that point, in camera space; a
    // map without relief answers the zero vector.
    virtual Point3 EvalNormalPerturb(ShadeContext &sc) { return Point3(0.0f, 0.0f, 0.0f); }
    // Paints the map at t into the bitmap over the unit square of texture
    // space: pixel (x, y) shows the colour at u = (x + 0.5) / width,
    // v = 1 - (y + 0.5) / height (the top row lies at v near 1), where maps of
    // space see the point scale3D × (u, v, 0). With filter each pixel is
    // evaluated with its footprint as derivative, else with none.
    virtual void RenderBitmap(TimeValue t, Bitmap *bm, float scale3D = 1.0f, BOOL filter = FALSE);
};
