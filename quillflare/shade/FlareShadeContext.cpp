// The fire renderers' shade contexts.
#include "quillflare/shade/FlareShadeContext.h"

#include <cmath>

#include "host/renderinfo.h"

// The mirroring holds only for a unit n; the length of v drops out in Normalize. For v (0, 0, -1)
// and n (0, 0, 1) the dot product is -1 and the result (0, 0, 1).
Point3 FlareReflect(const Point3 &v, const Point3 &n) {
    return Normalize(v - 2.0f * DotProd(v, n) * n);
}

// Snell's law for unit v and n, with n facing against v: c is the cosine of the incoming angle, k
// the squared cosine of the bent one.
Point3 FlareRefract(const Point3 &v, const Point3 &n, float ior, BOOL backFace) {
    float c = -DotProd(v, n);
    // An index of 0 counts as 1, which avoids the division and lets the ray go straight on.
    float eta = backFace ? ior : (ior == 0.0f ? 1.0f : 1.0f / ior);
    float k = 1.0f - eta * eta * (1.0f - c * c);
    // From the back at ior 1.5 with c = 0.5, k is 1 - 2.25 * 0.75 = -0.6875, which has no real
    // root.
    if (k <= 0.0f)
        return FlareReflect(v, n);
    return eta * v + (eta * c - std::sqrt(k)) * n;
}

// The context keeps the caller's RenderInfo pointer, so that object has to outlive it. The caller
// sets p before asking for ScreenCoord.
FlareShadeContext::FlareShadeContext(RenderInfo *ri, int fieldIndex) : renderInfo(ri), field(fieldIndex) {
    mode = 1;
    shadow = TRUE;
    backFace = FALSE;
    nLights = 0;
    rayLevel = 0;
    atmosSkipLight = nullptr;
    globContext = nullptr;
}

int FlareShadeContext::ProjType() {
    return renderInfo ? int(renderInfo->projType) : 0;
}

TimeValue FlareShadeContext::CurTime() {
    // The mask keeps any field number within the two per-field entries.
    return renderInfo ? renderInfo->renderTime[field & 1] : 0;
}

IPoint2 FlareShadeContext::ScreenCoord() {
    if (!renderInfo)
        return IPoint2(0, 0);
    Point2 s = renderInfo->MapCamToScreen(p);
    return IPoint2(int(s.x + 0.5f), int(s.y + 0.5f));
}

const Matrix3 *FlareShadeContext::CamToWorld() const {
    return renderInfo ? &renderInfo->camToWorld[field & 1] : nullptr;
}

// Only REF_WORLD converts; a point asked for in object space comes back in camera space.
Point3 FlareShadeContext::PointTo(const Point3 &pt, RefFrame ito) {
    const Matrix3 *m = CamToWorld();
    return ito == REF_WORLD && m ? pt * *m : pt;
}
Point3 FlareShadeContext::PointFrom(const Point3 &pt, RefFrame ifrom) {
    const Matrix3 *m = WorldToCam();
    return ifrom == REF_WORLD && m ? pt * *m : pt;
}
Point3 FlareShadeContext::VectorTo(const Point3 &vec, RefFrame ito) {
    const Matrix3 *m = CamToWorld();
    return ito == REF_WORLD && m ? m->VectorTransform(vec) : vec;
}
Point3 FlareShadeContext::VectorFrom(const Point3 &vec, RefFrame ifrom) {
    const Matrix3 *m = WorldToCam();
    return ifrom == REF_WORLD && m ? m->VectorTransform(vec) : vec;
}

FlareAtmosShadeContext::FlareAtmosShadeContext(TimeValue t, const Matrix3 &to, const Matrix3 &from)
    : toView(to), fromView(from), v(0.0f, 0.0f, -1.0f), time(t) {
    mode = 0;
    doMaps = TRUE;
    filterMaps = TRUE;
    shadow = TRUE;
    backFace = FALSE;
    mtlNum = -1;
    ambientLight = Color(0.0f, 0.0f, 0.0f);
    nLights = 0;
    rayLevel = 0;
    xshadeID = -1;
    globContext = nullptr;
}

// World and object space are each reached straight from view space, so fromView has to be the
// inverse of toView for PointFrom to undo this.
Point3 FlareAtmosShadeContext::PointTo(const Point3 &pt, RefFrame ito) {
    switch (ito) {
        case REF_WORLD:
            return pt * fromView;
        case REF_OBJECT:
            return pt * toObject;
        default:
            return pt;
    }
}
Point3 FlareAtmosShadeContext::PointFrom(const Point3 &pt, RefFrame ifrom) {
    switch (ifrom) {
        case REF_WORLD:
            return pt * toView;
        case REF_OBJECT:
            return pt * fromObject;
        default:
            return pt;
    }
}
Point3 FlareAtmosShadeContext::VectorTo(const Point3 &vec, RefFrame ito) {
    switch (ito) {
        case REF_WORLD:
            return fromView.VectorTransform(vec);
        case REF_OBJECT:
            return toObject.VectorTransform(vec);
        default:
            return vec;
    }
}
Point3 FlareAtmosShadeContext::VectorFrom(const Point3 &vec, RefFrame ifrom) {
    switch (ifrom) {
        case REF_WORLD:
            return toView.VectorTransform(vec);
        case REF_OBJECT:
            return fromObject.VectorTransform(vec);
        default:
            return vec;
    }
}
