// The evaluation of one emission point: the stages its stale bits name, run
// in a fixed order (geometry, material colour, lights, direction, colour
// test, the six masks), so that the colour test and the light-reflection
// direction see the lights of the same evaluation. Maps and materials are
// evaluated through an emitter shade context filled from the sample.
#include <cmath>

#include "host/mtl.h"
#include "quillstorms/sampling/EmitterSampler.h"
#include "quillstorms/sampling/EmitterSampling.h"
#include "quillstorms/sampling/EmitterShadeContext.h"
#include "quillstorms/object/Quillstorms.h"

namespace {

constexpr uint16_t kMaskBits[MASK_COUNT] = {SAMPLE_LIFE_MASK,     SAMPLE_SPEED_MASK,    SAMPLE_SIZE_MASK,
                                            SAMPLE_DISTANCE_MASK, SAMPLE_INSTANCE_MASK, SAMPLE_FRAGMENT_MASK};

void SetVeto(EmitterSample &s, uint8_t bit, bool on) {
    s.state = on ? uint8_t(s.state | bit) : uint8_t(s.state & ~bit);
}

Point3 AbsDiff(const Point3 &a, const Point3 &b) {
    return Point3(std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z));
}

bool IsZero(const Point3 &p) {
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}

// The point's place on its face, its mapping and its normals.
void GeometryStage(EmitterSample &s, const EmitterCache &ec) {
    Mesh *mesh = ec.mesh;
    const Face *face = mesh && s.face >= 0 && s.face < mesh->getNumFaces() ? &mesh->faces[s.face] : nullptr;
    DWORD nv = mesh ? DWORD(mesh->getNumVerts()) : 0;
    if (!face || face->v[0] >= nv || face->v[1] >= nv || face->v[2] >= nv) {
        s.state |= VETO_NO_GEOMETRY;
        return;
    }
    const Point3 &b = s.bary;
    Point3 p[3] = {mesh->verts[face->v[0]], mesh->verts[face->v[1]], mesh->verts[face->v[2]]};
    s.position = p[0] * b.x + p[1] * b.y + p[2] * b.z;
    for (int a = 0; a < 3; ++a)
        s.boxPosition[a] =
            ec.invExtent[a] > 0.0f ? 2.0f * (s.position[a] - ec.box.pmin[a]) * ec.invExtent[a] - 1.0f : 0.0f;
    s.uvw = s.duvw = Point3(0.0f, 0.0f, 0.0f);
    s.bumpVectors[0] = s.bumpVectors[1] = s.bumpVectors[2] = Point3(0.0f, 0.0f, 0.0f);
    if (mesh->HasTVerts()) {
        const TVFace &tf = mesh->tvFace[s.face];
        size_t n = mesh->tVerts.size();
        if (tf.t[0] < n && tf.t[1] < n && tf.t[2] < n) {
            Point3 t[3] = {mesh->tVerts[tf.t[0]], mesh->tVerts[tf.t[1]], mesh->tVerts[tf.t[2]]};
            s.uvw = t[0] * b.x + t[1] * b.y + t[2] * b.z;
            ComputeBumpVectors(t, p, s.bumpVectors);
            // Corners that coincide have no footprint.
            float spread = MeanAbsDifference(p[0], p[1], p[2]);
            if (spread > 0.0f)
                s.duvw = (AbsDiff(t[1], t[0]) + AbsDiff(t[2], t[0])) * (0.1f / spread);
        }
    }
    s.colorUvw = Point3(0.0f, 0.0f, 0.0f);
    if (mesh->HasVertColors()) {
        const TVFace &cf = mesh->vcFace[s.face];
        size_t n = mesh->vertCol.size();
        if (cf.t[0] < n && cf.t[1] < n && cf.t[2] < n)
            s.colorUvw = mesh->vertCol[cf.t[0]] * b.x + mesh->vertCol[cf.t[1]] * b.y + mesh->vertCol[cf.t[2]] * b.z;
    }
    s.normal = InterpolateVertexNormal(face, s.face, mesh, s.bary);
    s.faceNormal = Normalize(mesh->getFaceNormal(s.face));
    s.mtlId = int32_t(face->getMatID());
    s.state &= uint8_t(~VETO_NO_GEOMETRY);
}

void FillContext(EmitterShadeContext &sc, const EmitterSample &s, const EmitterCache &ec) {
    sc.faceNum = s.face;
    sc.bary = s.bary;
    sc.p = sc.pObj = s.position;
    sc.pObjRelBox = s.boxPosition;
    sc.normal = sc.origNormal = s.normal;
    sc.gNormal = s.faceNormal;
    sc.view = sc.origView = -s.normal;
    sc.uvw1 = s.uvw;
    sc.duvw1 = s.duvw;
    for (int i = 0; i < 3; ++i)
        sc.dpduvw1[i] = s.bumpVectors[i];
    sc.uvw0 = s.colorUvw;
    sc.objBox = ec.box;
    sc.mtlNum = s.mtlId;
}

Color MaterialColor(EmitterShadeContext &sc, const EmitterSample &s, const EmitterCache &ec) {
    if (!ec.useMaterial || (!ec.material && !ec.emitterMap))
        return Color(1.0f, 1.0f, 1.0f);
    if (ec.emitterMap) {
        AColor c = ec.emitterMap->EvalColor(sc);
        return Color(c.r, c.g, c.b);
    }
    sc.out.Reset(0);
    int n = ec.material->NumSubMtls();
    if (n > 0)
        sc.mtlNum = s.mtlId % n;
    ec.material->Shade(sc);
    return sc.out.c;
}

// The colour window: the dominant channel of "Color" within its band, every
// other channel in its ratio to that one.
bool InColorWindow(const Color &lit, const EmitterCache &ec) {
    Color c(std::fmin(lit.r, 1.0f), std::fmin(lit.g, 1.0f), std::fmin(lit.b, 1.0f));
    int m = ec.dominant;
    float cm = c[m];
    if (cm > ec.windowHigh || cm < ec.windowLow)
        return false;
    for (int j = 0; j < 3; ++j) {
        if (j == m)
            continue;
        float centre = cm * ec.ratios[j];
        if (c[j] > centre + ec.tolerances[j] || c[j] < centre - ec.tolerances[j])
            return false;
    }
    return true;
}

// Whether any stage this evaluation runs reads maps, materials or lights
// (and so needs the shade context filled).
bool NeedsShadeContext(const EmitterSample &s, const EmitterCache &ec) {
    bool anyLights = ec.useLights || ec.fragmentUseLights;
    bool shades = (ec.useMaterial && (s.dirty & SAMPLE_MATERIAL)) || (anyLights && (s.dirty & SAMPLE_LIGHTS)) ||
                  (ec.directionMap && (s.dirty & SAMPLE_DIRECTION));
    for (int m = 0; m < MASK_COUNT; ++m)
        shades = shades || (ec.maskPresent[m] && (s.dirty & kMaskBits[m]));
    return shades;
}

// The lights that reached the point in this evaluation: how many, and the
// sum of their directions.
struct LightsSeen {
    int count = 0;
    Point3 directions = Point3(0.0f, 0.0f, 0.0f);
};

// The lights at the point: their diffuse sum lights the colour (lit) when
// "Use Lights" is on, vetoes an unlit point and sets the light level.
void EvaluateLights(EmitterSample &s, const EmitterCache &ec, const SceneLightList &lights, EmitterShadeContext &sc,
                    Color &lit, LightsSeen &seen) {
    if (!(ec.useLights || ec.fragmentUseLights)) {
        SetVeto(s, VETO_UNLIT, false);
        return;
    }
    Color sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < lights.NumLightDescs(); ++i) {
        ObjLightDesc *light = lights.GetLightDesc(i);
        Point3 n = s.normal, dir;
        Color c;
        float dot = 0.0f, coef = 0.0f;
        if (light && light->Illuminate(sc, n, c, dir, dot, coef) && dot > 0.0f && light->affectDiffuse) {
            sum += c * coef;
            seen.directions += dir;
            ++seen.count;
        }
    }
    if (ec.useLights) {
        SetVeto(s, VETO_UNLIT, MaxVal(sum) <= 0.0f);
        lit = lit * sum;
    } else {
        SetVeto(s, VETO_UNLIT, false);
    }
    s.lightLevel = MaxVal(sum);
}

// What an "Emit Direction" mode offers a point: the candidate tested
// against the cone about the normal (an undefined one never passes) and the
// direction taken when it passes; keepsNormal: no test, the normal stands.
struct DirectionOffer {
    Point3 candidate, direction;
    bool defined = true, keepsNormal = false;
};

DirectionOffer OfferDirection(const EmitterSample &s, const EmitterCache &ec, EmitterShadeContext &sc,
                              const LightsSeen &seen) {
    const Point3 n = s.normal;
    auto reflect = [&](const Point3 &l) { return Normalize(n * (2.0f * (n % l)) - l); };
    DirectionOffer o;
    switch (ec.directionMode) {
        case DIRECTION_HELPER_Z:
            o.candidate = o.direction = ec.helperToEmitter.VectorTransform(Point3(0.0f, 0.0f, 1.0f));
            return o;
        case DIRECTION_CYLINDER_HELPER:
        case DIRECTION_SPHERE_HELPER: {
            Point3 q = ec.emitterToHelper.PointTransform(s.position);
            if (ec.directionMode == DIRECTION_CYLINDER_HELPER)
                q.z = 0.0f;
            o.defined = !IsZero(q);
            o.candidate = o.direction = o.defined ? ec.helperToEmitter.VectorTransform(q / q.Length()) : Point3();
            return o;
        }
        case DIRECTION_TO_HELPER_POINT:
            o.candidate = o.direction = Normalize(ec.helperPosition - s.position);
            return o;
        case DIRECTION_HELPER_MOVE:
            o.candidate = o.direction = ec.helperMoveDir;
            return o;
        case DIRECTION_HELPER_REFLECTION:
            o.candidate = Normalize(ec.helperPosition - s.position);
            o.direction = reflect(o.candidate);
            return o;
        case DIRECTION_LIGHT_REFLECTION:
            o.defined = seen.count > 0;
            o.candidate = o.defined ? Normalize(seen.directions / float(seen.count)) : Point3();
            o.direction = reflect(o.candidate);
            return o;
        case DIRECTION_MASK:
            if (ec.directionMap) {
                o.candidate = o.direction =
                    FNormalize(n + ec.directionMap->EvalNormalPerturb(sc) * ec.dirMaskIntensity);
                return o;
            }
            // Without a map the normal stands.
            [[fallthrough]];
        default:
            o.keepsNormal = true;
            return o;
    }
}

// The point's emission direction; a candidate passes strictly inside the
// cone of "Max Angle" about the normal, otherwise the point is vetoed and
// keeps its normal.
void EvaluateDirection(EmitterSample &s, const EmitterCache &ec, EmitterShadeContext &sc, const LightsSeen &seen) {
    const Point3 n = s.normal;
    DirectionOffer o = OfferDirection(s, ec, sc, seen);
    if (o.keepsNormal) {
        s.direction = n;
        SetVeto(s, VETO_DIRECTION, false);
        return;
    }
    bool pass = o.defined && !IsZero(o.candidate) && n % o.candidate > ec.cosMaxAngle;
    s.direction = pass ? o.direction : n;
    SetVeto(s, VETO_DIRECTION, !pass);
}

// The colour test of the lit colour: over "Threshold", and inside the
// colour window when "Use Color" is on.
void EvaluateColorTest(EmitterSample &s, const EmitterCache &ec, const Color &lit) {
    if (!ec.useLights && !ec.useMaterial) {
        SetVeto(s, VETO_COLOR, false);
        return;
    }
    bool fail = MaxVal(lit) <= ec.threshold;
    if (!fail && ec.useColor)
        fail = !InColorWindow(lit, ec);
    SetVeto(s, VETO_COLOR, fail);
}

// The stale masks: a mask map's value through its gradient; without a map
// the fragment mask is 1 and the others keep their value.
void EvaluateMasks(EmitterSample &s, EmitterCache &ec, EmitterShadeContext &sc) {
    float *values[MASK_COUNT] = {&s.lifeMask,     &s.speedMask,    &s.sizeMask,
                                 &s.distanceMask, &s.instanceMask, &s.fragmentMask};
    for (int m = 0; m < MASK_COUNT; ++m) {
        if (!(s.dirty & kMaskBits[m]))
            continue;
        s.dirty &= uint16_t(~kMaskBits[m]);
        if (ec.maskPresent[m] && ec.maskMap[m])
            *values[m] = ec.maskGradient[m].GetAlpha(ec.maskMap[m]->EvalMono(sc));
        else if (m == MASK_FRAGMENT)
            *values[m] = 1.0f;
    }
}

}  // namespace

BOOL EmitterSampler::EvaluateSample(int32_t index) {
    if (index < 0 || index >= samples.Count())
        return FALSE;
    EmitterSample &s = samples[index];
    const EmitterCache &ec = emitter;
    if (s.evalTime == o.tvalid && s.dirty == 0)
        return s.state == 0 ? TRUE : FALSE;

    EmitterShadeContext sc;
    if (s.dirty & SAMPLE_GEOMETRY) {
        s.dirty &= uint16_t(~SAMPLE_GEOMETRY);
        GeometryStage(s, ec);
    }
    if (NeedsShadeContext(s, ec))
        FillContext(sc, s, ec);
    if (s.dirty & SAMPLE_MATERIAL) {
        s.dirty &= uint16_t(~SAMPLE_MATERIAL);
        s.color = MaterialColor(sc, s, ec);
    }
    Color lit = s.color;
    LightsSeen seen;
    if (s.dirty & SAMPLE_LIGHTS) {
        s.dirty &= uint16_t(~SAMPLE_LIGHTS);
        EvaluateLights(s, ec, o.lights, sc, lit, seen);
    }
    if (s.dirty & SAMPLE_DIRECTION) {
        s.dirty &= uint16_t(~SAMPLE_DIRECTION);
        EvaluateDirection(s, ec, sc, seen);
    }
    if (s.dirty & SAMPLE_COLOR_TEST) {
        s.dirty &= uint16_t(~SAMPLE_COLOR_TEST);
        EvaluateColorTest(s, ec, lit);
    }
    EvaluateMasks(s, emitter, sc);
    s.evalTime = o.tvalid;
    return s.state == 0 ? TRUE : FALSE;
}
