// The host's pattern maps, which blend two colours by a pattern: a checker
// over the texture coordinates of one map channel, and a noise over the
// object-space point. They give masks something to vary by.
//
// Scene files keep both colours (chunk 0x4040) and each map's own settings.
#pragma once

#include "host/api.h"
#include "host/mtl.h"

#define CHECKER_CLASS_ID Class_ID(0x7E05, 0)
#define NOISEMAP_CLASS_ID Class_ID(0x7E06, 0)

class HOST_API PatternMap : public Texmap {
public:
    Color color1 = Color(0.0f, 0.0f, 0.0f);
    Color color2 = Color(1.0f, 1.0f, 1.0f);

    AColor EvalColor(ShadeContext &sc) override;
    float EvalMono(ShadeContext &sc) override;
    // The pattern at the point: 0 gives colour 1, 1 colour 2.
    virtual float Pattern(ShadeContext &sc) = 0;

    IOResult Save(ISave *isave) override;

protected:
    bool LoadChunk(USHORT id, const std::vector<BYTE> &body) override;
    void CopyColors(PatternMap *to);
};

// Squares of colour 1 and colour 2 over (u, v) of channel mapChannel (1: the
// texture vertices, 0: the vertex colours): with tiling 1 the unit square
// holds two by two squares, colour 1 at its lower left. A tiling of 0 leaves
// that axis out, so uTile 1, vTile 0 splits the square into colour 1 for
// u < 0.5 and colour 2 above.
class HOST_API Checker : public PatternMap {
public:
    float uTile = 1.0f, vTile = 1.0f;
    int mapChannel = 1;

    Class_ID ClassID() override { return CHECKER_CLASS_ID; }
    std::string GetClassName() override { return "Checker"; }
    RefTargetHandle Clone(RemapDir &remap) override;
    ULONG Requirements(int subMtlNum) override { return mapChannel == 0 ? MTLREQ_UV2 : MTLREQ_UV; }
    float Pattern(ShadeContext &sc) override;
    IOResult Save(ISave *isave) override;

protected:
    bool LoadChunk(USHORT id, const std::vector<BYTE> &body) override;
};

// The host's noise4 at the object-space point over size, at phase: the value
// -1..1 taken to 0..1. Its bump bends the normal along the noise's gradient
// (central differences a hundredth of size apart), brought to camera space.
class HOST_API NoiseMap : public PatternMap {
public:
    float size = 25.0f;
    float phase = 0.0f;

    Class_ID ClassID() override { return NOISEMAP_CLASS_ID; }
    std::string GetClassName() override { return "Noise"; }
    RefTargetHandle Clone(RemapDir &remap) override;
    float Pattern(ShadeContext &sc) override;
    Point3 EvalNormalPerturb(ShadeContext &sc) override;
    IOResult Save(ISave *isave) override;

protected:
    bool LoadChunk(USHORT id, const std::vector<BYTE> &body) override;

private:
    float At(const Point3 &pObj) const;
};
