/*
 * Provides two-color procedural maps, a checkerboard and a 3D noise. Each supplies a Pattern
 * value, which PatternMap clamps to 0..1 and uses to blend from color1 to color2. Save writes the
 * parent class's data before its own. LoadChunk hands an unknown id up to the parent class, and
 * changes the fields only after the whole body has been read and accepted.
 */
#include "host/patternmaps.h"

#include <cmath>
#include <new>

#include "host/chunkfields.h"
#include "host/noise.h"
#include "host/shade.h"

namespace {

const USHORT COLORS_CHUNK = 0x4040;
// Checker: uTile, vTile, int32 channel. Noise: size, phase.
const USHORT CHECKER_CHUNK = 0x4041;
const USHORT NOISE_CHUNK = 0x4042;

// 0 or 1 by the half of its unit cell that x lies in.
int Half(float x) {
    // floor keeps the pattern regular below zero, where truncation would not: x = -0.25 gives
    // floor(-0.5) = -1, whose low bit is 1, the same as for x = 0.75.
    return int(std::floor(2.0f * x)) & 1;
}

}  // namespace

AColor PatternMap::EvalColor(ShadeContext &sc) {
    float f = Clamp01(Pattern(sc));
    // f = 0 gives pure color1, and f = 0.25 gives three parts color1 to one part color2. Alpha is
    // always 1.
    return AColor(color1 * (1.0f - f) + color2 * f, 1.0f);
}

float PatternMap::EvalMono(ShadeContext &sc) {
    Color c = Color(EvalColor(sc));
    return (c.r + c.g + c.b) / 3.0f;
}

void PatternMap::CopyColors(PatternMap *to) {
    to->color1 = color1, to->color2 = color2;
    to->SetName(GetName().c_str());
}

IOResult PatternMap::Save(ISave *isave) {
    IOResult res = Texmap::Save(isave);
    return res == IO_OK ? chunkfields::FieldWriter().Col(color1).Col(color2).Chunk(isave, COLORS_CHUNK) : res;
}

bool PatternMap::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    if (id != COLORS_CHUNK)
        return Texmap::LoadChunk(id, body);
    chunkfields::FieldReader r(body);
    Color a = r.Col(), b = r.Col();
    if (!r.Whole())
        return false;
    color1 = a, color2 = b;
    return true;
}

RefTargetHandle Checker::Clone(RemapDir &remap) {
    Checker *m = new (std::nothrow) Checker;
    if (!m)
        return nullptr;
    CopyColors(m);
    m->uTile = uTile, m->vTile = vTile, m->mapChannel = mapChannel;
    return m;
}

float Checker::Pattern(ShadeContext &sc) {
    Point3 uvw = sc.UVW(mapChannel);
    // Equal halves give 0 and differing halves give 1. With both tilings at 1, uv (0.25, 0.75)
    // gives 0 ^ 1 = 1, which is color2, so one tile holds two by two squares.
    return float(Half(uvw.x * uTile) ^ Half(uvw.y * vTile));
}

IOResult Checker::Save(ISave *isave) {
    IOResult res = PatternMap::Save(isave);
    return res == IO_OK ? chunkfields::FieldWriter().F32(uTile).F32(vTile).I32(mapChannel).Chunk(isave, CHECKER_CHUNK)
                        : res;
}

bool Checker::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    if (id != CHECKER_CHUNK)
        return PatternMap::LoadChunk(id, body);
    chunkfields::FieldReader r(body);
    float u = r.F32(), v = r.F32();
    int32_t channel = r.I32();
    // A channel outside 0 to 99 rejects the chunk and leaves all three fields as they were.
    if (!r.Whole() || channel < 0 || channel > 99)
        return false;
    uTile = u, vTile = v, mapChannel = channel;
    return true;
}

RefTargetHandle NoiseMap::Clone(RemapDir &remap) {
    NoiseMap *m = new (std::nothrow) NoiseMap;
    if (!m)
        return nullptr;
    CopyColors(m);
    m->size = size, m->phase = phase;
    return m;
}

float NoiseMap::At(const Point3 &pObj) const {
    // The lower limit prevents division by zero or by a negative size.
    float s = size > 1e-6f ? size : 1e-6f;
    // Shifts noise centered on 0 to center on 0.5: a value of -1 becomes 0 and 1 becomes 1.
    return 0.5f + 0.5f * noise4(pObj / s, phase);
}

float NoiseMap::Pattern(ShadeContext &sc) {
    return At(sc.PObj());
}

Point3 NoiseMap::EvalNormalPerturb(ShadeContext &sc) {
    Point3 p = sc.PObj();
    // The step is a hundredth of the size, so it spans the same share of the noise at any scale.
    // It uses the same lower limit as At, which keeps the divisor below above zero.
    float h = 0.01f * (size > 1e-6f ? size : 1e-6f);
    Point3 g;
    for (int a = 0; a < 3; ++a) {
        Point3 d(0.0f, 0.0f, 0.0f);
        d[a] = h;
        // A central difference along one axis: with size 10, h is 0.1 and the two samples lie 0.2
        // apart.
        g[a] = (At(p + d) - At(p - d)) / (2.0f * h);
    }
    // The gradient per unit of size, so a map's relief does not depend on its scale.
    return sc.VectorFrom(g * size, REF_OBJECT);
}

IOResult NoiseMap::Save(ISave *isave) {
    IOResult res = PatternMap::Save(isave);
    return res == IO_OK ? chunkfields::FieldWriter().F32(size).F32(phase).Chunk(isave, NOISE_CHUNK) : res;
}

bool NoiseMap::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    if (id != NOISE_CHUNK)
        return PatternMap::LoadChunk(id, body);
    chunkfields::FieldReader r(body);
    float s = r.F32(), ph = r.F32();
    if (!r.Whole())
        return false;
    size = s, phase = ph;
    return true;
}
