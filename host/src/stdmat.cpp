/*
 * Implements the standard material: ambient, diffuse and specular colours, an optional diffuse map
 * and self-illumination. Shade starts from the ambient light, adds what each light in the context
 * gives, and blends the sum with the plain diffuse colour. Setters store a value and then call
 * Changed, which tells the dependents.
 */
#include "host/stdmat.h"

#include <cmath>
#include <new>

#include "host/chunkfields.h"
#include "host/light.h"
#include "host/shade.h"

namespace {

// Chunk 0x4020: ambient, diffuse, specular (three floats each), shininess,
// shininess strength, self-illumination.
const USHORT STDMAT_CHUNK = 0x4020;

// A shininess of 0 gives a broad highlight, 1 a pin point.
float Highlight(float cosNH, float shininess) {
    if (cosNH <= 0.0f)
        return 0.0f;
    // The exponent runs from 4 to 200 over shininess 0 to 1; 0.5 gives 102.
    return std::pow(cosNH, 4.0f + 196.0f * shininess);
}

}  // namespace

StdMat::~StdMat() {
    DeleteAllRefsFromMe();
}

StdMat *NewDefaultStdMat() {
    return new (std::nothrow) StdMat;
}

RefTargetHandle StdMat::Clone(RemapDir &remap) {
    StdMat *m = new (std::nothrow) StdMat;
    if (!m)
        return nullptr;
    m->ambient = ambient, m->diffuse = diffuse, m->specular = specular;
    m->shininess = shininess, m->shinStr = shinStr, m->selfIllum = selfIllum;
    m->SetName(GetName().c_str());
    if (diffuseMap)
        m->ReplaceReference(0, remap.CloneRef(diffuseMap));
    return m;
}

void StdMat::SetReference(int i, RefTargetHandle t) {
    if (i != 0)
        return;
    // The cast gives null for a target that is not a map, so the material falls back to its plain
    // diffuse colour.
    diffuseMap = dynamic_cast<Texmap *>(t);
    if (t && !diffuseMap)
        t->RemoveDependent(this);  // not a map (a damaged scene file)
}

void StdMat::SetSubTexmap(int i, Texmap *map) {
    if (i == 0)
        ReplaceReference(0, map);
}

ULONG StdMat::Requirements(int subMtlNum) {
    return diffuseMap ? diffuseMap->Requirements(-1) : 0;
}

void StdMat::Shade(ShadeContext &sc) {
    Color diff = diffuse;
    if (diffuseMap && sc.doMaps)
        diff = Color(diffuseMap->EvalColor(sc));
    Point3 n = sc.Normal(), v = sc.V();
    Color lit = ambient * sc.ambientLight;
    for (int i = 0; i < sc.nLights; ++i) {
        LightDesc *l = sc.Light(i);
        if (!l)
            continue;
        Color col;
        Point3 dir;
        float dot = 0.0f, diffCoef = 0.0f;
        if (!l->Illuminate(sc, n, col, dir, dot, diffCoef))
            continue;
        // Such a light has no direction to use, so it skips the diffuse and specular terms.
        if (l->ambientOnly) {
            lit += ambient * col;
            continue;
        }
        if (l->affectDiffuse)
            lit += diff * col * diffCoef;
        if (l->affectSpecular && shinStr > 0.0f) {
            // v points towards the surface, so dir - v adds the direction to the light and the
            // direction to the viewer; normalized, that is the half vector.
            Point3 h = (dir - v).Normalize();
            lit += specular * col * (shinStr * Highlight(n % h, shininess));
        }
    }
    // At selfIllum 0.25 the result is a quarter diffuse colour and three quarters lit colour; at 1
    // the lights no longer matter.
    sc.out.c = diff * selfIllum + lit * (1.0f - selfIllum);
    sc.out.t.Black();
}

void StdMat::Changed() {
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void StdMat::SetAmbient(Color c, TimeValue t) {
    ambient = c;
    Changed();
}
void StdMat::SetDiffuse(Color c, TimeValue t) {
    diffuse = c;
    Changed();
}
void StdMat::SetSpecular(Color c, TimeValue t) {
    specular = c;
    Changed();
}
void StdMat::SetShininess(float v, TimeValue t) {
    shininess = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    Changed();
}
void StdMat::SetShinStr(float v, TimeValue t) {
    // Only the lower end is bounded, so strengths above 1 make brighter highlights.
    shinStr = v < 0.0f ? 0.0f : v;
    Changed();
}
void StdMat::SetSelfIllum(float v, TimeValue t) {
    selfIllum = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    Changed();
}

IOResult StdMat::Save(ISave *isave) {
    IOResult res = Mtl::Save(isave);
    if (res != IO_OK)
        return res;
    return chunkfields::FieldWriter()
        .Col(ambient)
        .Col(diffuse)
        .Col(specular)
        .F32(shininess)
        .F32(shinStr)
        .F32(selfIllum)
        .Chunk(isave, STDMAT_CHUNK);
}

bool StdMat::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    if (id != STDMAT_CHUNK)
        return Mtl::LoadChunk(id, body);
    chunkfields::FieldReader r(body);
    // Reads in the order Save writes. Locals hold the values until the body has proved whole, so a
    // bad chunk changes nothing.
    Color a = r.Col(), d = r.Col(), s = r.Col();
    float sh = r.F32(), ss = r.F32(), si = r.F32();
    if (!r.Whole())
        return false;
    ambient = a, diffuse = d, specular = s, shininess = sh, shinStr = ss, selfIllum = si;
    return true;
}
