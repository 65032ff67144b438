/*
 * Implements a map and a material of one constant colour, which answer it at the current time for
 * any shading point, without looking at lights or position. Both save the base class data first
 * and then a colour chunk, which LoadColor reads back for either.
 */
#include "host/stdmaps.h"

#include <new>

#include "host/chunkfields.h"
#include "host/shade.h"

namespace {

const USHORT COLOR_CHUNK = 0x4010;

// True means no error, not that the chunk was used: another id passes untouched. The colour is
// replaced only once the body has proved whole.
bool LoadColor(USHORT id, const std::vector<BYTE> &body, Color &color) {
    if (id != COLOR_CHUNK)
        return true;
    chunkfields::FieldReader r(body);
    Color c = r.Col();
    if (!r.Whole())
        return false;
    color = c;
    return true;
}

}  // namespace

SolidColorMap::~SolidColorMap() {
    DeleteAllRefsFromMe();
}

RefTargetHandle SolidColorMap::Clone(RemapDir &remap) {
    return CloneInto(new (std::nothrow) SolidColorMap, remap);
}

AColor SolidColorMap::EvalColor(ShadeContext &sc) {
    return AColor(GetColor(sc.CurTime()), 1.0f);
}

IOResult SolidColorMap::Save(ISave *isave) {
    IOResult res = Texmap::Save(isave);
    return res == IO_OK ? chunkfields::FieldWriter().Col(color).Chunk(isave, COLOR_CHUNK) : res;
}

bool SolidColorMap::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    // The base class gets the chunk first, and its refusal leaves the colour alone.
    return Texmap::LoadChunk(id, body) && LoadColor(id, body, color);
}

PlainMtl::~PlainMtl() {
    DeleteAllRefsFromMe();
}

RefTargetHandle PlainMtl::Clone(RemapDir &remap) {
    return CloneInto(new (std::nothrow) PlainMtl, remap);
}

void PlainMtl::Shade(ShadeContext &sc) {
    sc.out.c = GetColor(sc.CurTime());
    sc.out.t.Black();
}

IOResult PlainMtl::Save(ISave *isave) {
    IOResult res = Mtl::Save(isave);
    return res == IO_OK ? chunkfields::FieldWriter().Col(color).Chunk(isave, COLOR_CHUNK) : res;
}

bool PlainMtl::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    return Mtl::LoadChunk(id, body) && LoadColor(id, body, color);
}
