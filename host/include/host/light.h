// Lights. A light object in the scene describes a light (LightState); for a
// render it makes a light descriptor (ObjLightDesc) that is brought to the
// render's time and view and then asked, point by point, how it lights a
// shade context (LightDesc::Illuminate). The stand-in's own light is an omni
// light: a point that shines equally in every direction.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/maths.h"
#include "host/object.h"
#include "host/shade.h"
#include "host/timeval.h"

class INode;
class ExclList;
class Texmap;
class RenderGlobalContext;

// Light types.
#define OMNI_LGT 0
#define SPOT_LGT 1
#define DIRECT_LGT 2
#define AMBIENT_LGT 3

// Spot and directional light shapes.
#define RECT_LIGHT 0
#define CIRCLE_LIGHT 1

struct LightState {
    int type = OMNI_LGT;
    Matrix3 tm;  // light to world
    Color color = Color(1.0f, 1.0f, 1.0f);
    float intens = 1.0f;
    float contrast = 0.0f;
    float hotsize = 0.0f, fallsize = 0.0f;
    BOOL useNearAtten = FALSE;
    float nearAttenStart = 0.0f, nearAttenEnd = 0.0f;
    // Far attenuation: full light up to attenStart, none beyond attenEnd.
    BOOL useAtten = FALSE;
    float attenStart = 0.0f, attenEnd = 0.0f;
    int shape = CIRCLE_LIGHT;
    float aspect = 1.0f;
    BOOL overshoot = FALSE;
    BOOL shadow = FALSE;
    BOOL on = TRUE;
    BOOL affectDiffuse = TRUE;
    BOOL affectSpecular = TRUE;
    BOOL ambientOnly = FALSE;
    DWORD extra = 0;
};

// What a light descriptor learns of the render it is updated for.
class RendContext {
public:
    virtual ~RendContext() {}
    virtual int Progress(int done, int total) const { return 1; }
    virtual Color GlobalLightLevel() const = 0;
};

class HOST_API LightDesc {
public:
    BOOL affectDiffuse = TRUE;
    BOOL affectSpecular = TRUE;
    BOOL ambientOnly = FALSE;
    DWORD extra = 0;

    virtual ~LightDesc() {}
    virtual void DeleteThis() { delete this; }
    // The light reaching the shaded point: its colour, the unit direction from
    // the point to the light, the cosine with the given normal and the diffuse
    // coefficient. FALSE when the light does not reach the point.
    virtual BOOL Illuminate(ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                            float &diffuseCoef) {
        return FALSE;
    }
    // The light's position in camera space.
    virtual Point3 LightPosition() { return Point3(0.0f, 0.0f, 0.0f); }
};

// The descriptor of a scene light for one render.
class HOST_API ObjLightDesc : public LightDesc {
public:
    LightState ls;
    INode *inode;
    BOOL uniformScale = TRUE;
    Point3 lightPos;  // camera space
    Matrix3 lightToWorld, worldToLight, lightToCam, camToLight;
    int renderNumber = 0;

    explicit ObjLightDesc(INode *n);
    ~ObjLightDesc() override {}

    Point3 LightPosition() override { return lightPos; }
    virtual ExclList *GetExclList() { return nullptr; }
    // Brings the descriptor to time t: the light object's state and the node's
    // transform (axes normalised). Answers 1.
    virtual int Update(TimeValue t, const RendContext &rc, RenderGlobalContext *rgc, BOOL shadows,
                       BOOL shadowGeomChanged);
    virtual void UpdateGlobalLightLevel(Color globLightLevel) {}
    // Brings the camera-space fields to a view. Answers 1.
    virtual int UpdateViewDepParams(const Matrix3 &worldToCam);
};

// The object of a light node.
class HOST_API LightObject : public Object {
public:
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    // Fills ls with the light at t and narrows valid to how long that holds.
    virtual RefResult EvalLightState(TimeValue t, Interval &valid, LightState *ls) = 0;
    // A new descriptor for a render of node n (the caller releases it with
    // DeleteThis); null when the light makes none.
    virtual ObjLightDesc *CreateLightDesc(INode *n, BOOL forceShadowBuf = FALSE) { return nullptr; }
    virtual void SetUseLight(int onOff) {}
    virtual BOOL GetUseLight() { return TRUE; }
    // A light that projects a map: TRUE, and the map (which may still be null).
    virtual BOOL GetProjector() { return FALSE; }
    virtual Texmap *GetProjMap() { return nullptr; }
};

#define OMNI_LIGHT_CLASS_ID Class_ID(0x00001011, 0)

class HOST_API OmniLight : public LightObject {
public:
    std::string GetClassName() override { return "Omni"; }
    Class_ID ClassID() override { return OMNI_LIGHT_CLASS_ID; }
    RefResult EvalLightState(TimeValue t, Interval &valid, LightState *ls) override;
    ObjLightDesc *CreateLightDesc(INode *n, BOOL forceShadowBuf = FALSE) override;
    void SetUseLight(int onOff) override { on = onOff != 0; }
    BOOL GetUseLight() override { return on ? TRUE : FALSE; }

    void SetRGBColor(const Color &c) { color = c; }
    Color GetRGBColor() const { return color; }
    void SetIntensity(float f) { intensity = f; }
    float GetIntensity() const { return intensity; }
    void SetAttenuation(BOOL use, float start, float end) {
        useAtten = use != FALSE, attenStart = start, attenEnd = end;
    }
    // The projector: a switch and a map held as reference 0.
    BOOL GetProjector() override { return projector ? TRUE : FALSE; }
    Texmap *GetProjMap() override { return projMap; }
    void SetProjector(BOOL onOff) { projector = onOff != FALSE; }
    void SetProjMap(Texmap *map);
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    ~OmniLight() override { DeleteAllRefsFromMe(); }
    // Its settings in scene files (the projector map is its reference).
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

private:
    Color color = Color(1.0f, 1.0f, 1.0f);
    float intensity = 1.0f;
    bool on = true;
    bool useAtten = false;
    float attenStart = 0.0f, attenEnd = 0.0f;
    bool projector = false;
    Texmap *projMap = nullptr;
};

#define DIR_LIGHT_CLASS_ID Class_ID(0x00001013, 0)

// A directional light: parallel light along the negative z axis of its node,
// reaching every point (no attenuation) whose normal faces it. Scene files
// keep its colour, intensity and on switch.
class HOST_API DirectLight : public LightObject {
public:
    std::string GetClassName() override { return "Directional"; }
    Class_ID ClassID() override { return DIR_LIGHT_CLASS_ID; }
    RefResult EvalLightState(TimeValue t, Interval &valid, LightState *ls) override;
    ObjLightDesc *CreateLightDesc(INode *n, BOOL forceShadowBuf = FALSE) override;
    void SetUseLight(int onOff) override { on = onOff != 0; }
    BOOL GetUseLight() override { return on ? TRUE : FALSE; }
    RefTargetHandle Clone(RemapDir &remap) override;

    void SetRGBColor(const Color &c) { color = c; }
    Color GetRGBColor() const { return color; }
    void SetIntensity(float f) { intensity = f; }
    float GetIntensity() const { return intensity; }

    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

private:
    Color color = Color(1.0f, 1.0f, 1.0f);
    float intensity = 1.0f;
    bool on = true;
};

// A light for scenes that have none, given to a renderer by whoever opens it.
struct DefaultLight {
    LightState ls;
    Matrix3 tm;  // light to world
};

// The descriptor a renderer makes of a default light: a point light (or a
// directional one, for ls.type DIRECT_LGT) with no node.
class HOST_API DefaultLightDesc : public ObjLightDesc {
public:
    explicit DefaultLightDesc(const DefaultLight &dl);
    int Update(TimeValue t, const RendContext &rc, RenderGlobalContext *rgc, BOOL shadows,
               BOOL shadowGeomChanged) override;
    BOOL Illuminate(ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                    float &diffuseCoef) override;
};
