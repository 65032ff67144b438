/*
 * Implements a light whose rays all run the same way: its state for a renderer, the descriptor
 * that lights a shaded point, copying, and saving and loading. Colour, intensity and the on flag
 * are the whole of its own data, so a new field has to be added to EvalLightState, Clone, Save and
 * Load alike.
 */
#include <new>

#include "host/chunkfields.h"
#include "host/light.h"

namespace {

// Chunk 0x0500: colour (three floats), intensity, uint32 on.
const USHORT DIRLIGHT_CHUNK = 0x0500;

class DirectLightDesc : public ObjLightDesc {
public:
    explicit DirectLightDesc(INode *n) : ObjLightDesc(n) {}
    // The light comes from the light's +z axis, the same for every point.
    BOOL Illuminate(ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                    float &diffuseCoef) override {
        if (!ls.on)
            return FALSE;
        dir = lightToCam.GetRow(2).Normalize();
        // The cosine between normal and light direction: 1 when facing the light, 0 when edge on.
        // Surfaces turned away get no light and leave the colour unset.
        dot_nl = normal % dir;
        if (dot_nl <= 0.0f)
            return FALSE;
        diffuseCoef = dot_nl;
        color = ls.color * ls.intens;
        return TRUE;
    }
};

}  // namespace

RefResult DirectLight::EvalLightState(TimeValue t, Interval &valid, LightState *ls) {
    if (!ls)
        return REF_FAIL;
    *ls = LightState();
    ls->type = DIRECT_LGT;
    ls->color = color;
    ls->intens = intensity;
    ls->on = on ? TRUE : FALSE;
    return REF_SUCCEED;
}

ObjLightDesc *DirectLight::CreateLightDesc(INode *n, BOOL forceShadowBuf) {
    // Answers null when memory has run out, as Clone does, so callers have to check.
    return new (std::nothrow) DirectLightDesc(n);
}

RefTargetHandle DirectLight::Clone(RemapDir &remap) {
    DirectLight *l = new (std::nothrow) DirectLight;
    if (l)
        l->color = color, l->intensity = intensity, l->on = on;
    return l;
}

IOResult DirectLight::Save(ISave *isave) {
    // The order written here is the order Load reads; changing one alone breaks stored scenes.
    return chunkfields::FieldWriter().Col(color).F32(intensity).U32(on ? 1 : 0).Chunk(isave, DIRLIGHT_CHUNK);
}

IOResult DirectLight::Load(ILoad *iload) {
    return chunkfields::ForEachChunk(iload, [this](USHORT id, const std::vector<BYTE> &body) {
        // Chunks with another id are passed over without an error.
        if (id != DIRLIGHT_CHUNK)
            return true;
        chunkfields::FieldReader r(body);
        Color c = r.Col();
        float f = r.F32();
        uint32_t onFlag = r.U32();
        // The fields are read into locals and checked first, so a damaged chunk leaves the light
        // as it was.
        if (!r.Whole())
            return false;
        color = c, intensity = f, on = onFlag != 0;
        return true;
    });
}
