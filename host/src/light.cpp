/*
 * Turns lights of the scene into descriptions that a shader can ask how a point is lit. Update
 * takes the light's state and world transform from its node, and UpdateViewDepParams then combines
 * that transform with the camera's, so it has to run after Update and before Illuminate. Default
 * lights have no node and get their state and transform in the constructor instead. Omni and
 * default lights share one illumination routine, which works in camera space.
 */
#include "host/light.h"

#include <cmath>

#include "host/inode.h"

namespace {

// Light falling off with distance: full up to start, none from end on.
float Attenuation(const LightState &ls, float dist) {
    if (!ls.useAtten)
        return 1.0f;
    if (dist <= ls.attenStart)
        return 1.0f;
    if (dist >= ls.attenEnd)
        return 0.0f;
    // Both tests above have failed, so the distance lies strictly between start and end and the
    // divisor is positive. With start 100 and end 200, a distance of 150 gives 0.5.
    return (ls.attenEnd - dist) / (ls.attenEnd - ls.attenStart);
}

// A point light at lightPos; a directional one shines along the negative z axis
// of its transform.
BOOL IlluminatePoint(ObjLightDesc &d, ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                     float &diffuseCoef) {
    if (!d.ls.on)
        return FALSE;
    float atten = 1.0f;
    if (d.ls.type == DIRECT_LGT) {
        // The positive z axis points against the shining direction, so dir leads towards the
        // light, as in the point case. Attenuation is not applied here.
        dir = d.lightToCam.GetRow(2).Normalize();
    } else {
        Point3 l = d.lightPos - sc.P();
        float dist = l.Length();
        // A point exactly at the light has no direction to it, and the division below would be by
        // zero.
        if (dist <= 0.0f)
            return FALSE;
        dir = l / dist;
        atten = Attenuation(d.ls, dist);
    }
    // A surface facing away is unlit. In that case dir and dot_nl are already written but color
    // and diffuseCoef are not, so callers must check the result first.
    dot_nl = normal % dir;
    if (dot_nl <= 0.0f || atten <= 0.0f)
        return FALSE;
    diffuseCoef = dot_nl;
    color = d.ls.color * (d.ls.intens * atten);
    return TRUE;
}

class OmniLightDesc : public ObjLightDesc {
public:
    explicit OmniLightDesc(INode *n) : ObjLightDesc(n) {}
    BOOL Illuminate(ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                    float &diffuseCoef) override {
        return IlluminatePoint(*this, sc, normal, color, dir, dot_nl, diffuseCoef);
    }
};

}  // namespace

ObjLightDesc::ObjLightDesc(INode *n) : inode(n) {}

int ObjLightDesc::Update(TimeValue t, const RendContext &rc, RenderGlobalContext *rgc, BOOL shadows,
                         BOOL shadowGeomChanged) {
    if (!inode)
        return 1;
    ObjectState os = inode->EvalWorldState(t);
    // If the node yields no light, the previous state stays while the transforms are still
    // refreshed.
    if (os.obj && os.obj->SuperClassID() == LIGHT_CLASS_ID) {
        Interval valid = FOREVER;
        static_cast<LightObject *>(os.obj)->EvalLightState(t, valid, &ls);
    }
    lightToWorld = inode->GetObjTMAfterWSM(t);
    // The axis lengths are measured before NoScale removes them. The tolerance is relative: an x
    // scale of 2 allows the others to differ by less than 0.00002.
    Point3 scale(lightToWorld.GetRow(0).Length(), lightToWorld.GetRow(1).Length(), lightToWorld.GetRow(2).Length());
    uniformScale = std::fabs(scale.x - scale.y) < 1e-5f * scale.x && std::fabs(scale.x - scale.z) < 1e-5f * scale.x;
    lightToWorld.NoScale();
    worldToLight = Inverse(lightToWorld);
    ls.tm = lightToWorld;
    affectDiffuse = ls.affectDiffuse, affectSpecular = ls.affectSpecular, ambientOnly = ls.ambientOnly;
    return 1;
}

int ObjLightDesc::UpdateViewDepParams(const Matrix3 &worldToCam) {
    lightToCam = lightToWorld * worldToCam;
    camToLight = Inverse(lightToCam);
    lightPos = lightToCam.GetTrans();
    return 1;
}

RefResult OmniLight::EvalLightState(TimeValue t, Interval &valid, LightState *ls) {
    if (!ls)
        return REF_FAIL;
    *ls = LightState();
    ls->type = OMNI_LGT;
    ls->color = color;
    ls->intens = intensity;
    ls->on = on ? TRUE : FALSE;
    ls->useAtten = useAtten ? TRUE : FALSE;
    ls->attenStart = attenStart, ls->attenEnd = attenEnd;
    return REF_SUCCEED;
}

ObjLightDesc *OmniLight::CreateLightDesc(INode *n, BOOL forceShadowBuf) {
    return new OmniLightDesc(n);
}

// The matrices are set here once, because this class's Update refreshes just the three flags.
DefaultLightDesc::DefaultLightDesc(const DefaultLight &dl) : ObjLightDesc(nullptr) {
    ls = dl.ls;
    lightToWorld = dl.tm;
    lightToWorld.NoScale();
    worldToLight = Inverse(lightToWorld);
}

int DefaultLightDesc::Update(TimeValue t, const RendContext &rc, RenderGlobalContext *rgc, BOOL shadows,
                             BOOL shadowGeomChanged) {
    affectDiffuse = ls.affectDiffuse, affectSpecular = ls.affectSpecular, ambientOnly = ls.ambientOnly;
    return 1;
}

BOOL DefaultLightDesc::Illuminate(ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                                  float &diffuseCoef) {
    return IlluminatePoint(*this, sc, normal, color, dir, dot_nl, diffuseCoef);
}
