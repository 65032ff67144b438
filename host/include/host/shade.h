// The shade context: everything a material, a map, a light or an atmospheric
// asks about the point being shaded (where it is, which way it faces, who looks
// at it, which lights reach it) and where the answer goes. Renderers and
// plug-ins derive their own contexts; every operation has a plain default.
//
// Points and vectors are in camera space unless a reference frame says otherwise.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/classid.h"
#include "host/maths.h"
#include "host/timeval.h"

class INode;
class Object;
class Texmap;
class LightDesc;
class RenderGlobalContext;

class IPoint2 {
public:
    int x = 0, y = 0;
    IPoint2() {}
    IPoint2(int X, int Y) : x(X), y(Y) {}
    bool operator==(const IPoint2 &p) const { return x == p.x && y == p.y; }
};

enum RefFrame { REF_CAMERA = 0, REF_WORLD = 1, REF_OBJECT = 2 };

// Modes of a shade context.
#define SCMODE_NORMAL 0
#define SCMODE_SHADOW 1

// What shading answers: colour, transparency, index of refraction.
class ShadeOutput {
public:
    ULONG flags = 0;
    Color c;
    Color t;
    float ior = 1.0f;
    int gbufId = 0;
    // Black, opaque; n >= 0 also sets the G-buffer id.
    void Reset(int n = -1) {
        flags = 0, c.Black(), t.Black(), ior = 1.0f;
        if (n >= 0)
            gbufId = n;
    }
};

class HOST_API ShadeContext {
public:
    ULONG mode = SCMODE_NORMAL;
    BOOL doMaps = TRUE;
    BOOL filterMaps = TRUE;
    BOOL shadow = TRUE;
    BOOL backFace = FALSE;
    int mtlNum = 0;
    Color ambientLight;
    int nLights = 0;
    int rayLevel = 0;
    int xshadeID = 0;
    LightDesc *atmosSkipLight = nullptr;
    RenderGlobalContext *globContext = nullptr;
    ShadeOutput out;

    virtual ~ShadeContext() {}
    void ResetOutput(int n = -1) { out.Reset(n); }

    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual BOOL InMtlEditor() { return FALSE; }
    virtual int Antialias() { return 0; }
    virtual int ProjType() { return 0; }
    virtual LightDesc *Light(int n) { return nullptr; }
    virtual TimeValue CurTime() { return 0; }
    // The render instance index of the shaded node, -1 for none.
    virtual int NodeID() { return -1; }
    virtual INode *Node() { return nullptr; }
    virtual Object *GetEvalObject() { return nullptr; }
    virtual Point3 BarycentricCoords() { return Point3(0.0f, 0.0f, 0.0f); }
    virtual int FaceNumber() { return 0; }

    virtual Point3 Normal() { return Point3(0.0f, 0.0f, 1.0f); }
    virtual void SetNormal(Point3 p) {}
    virtual Point3 OrigNormal() { return Normal(); }
    virtual Point3 GNormal() { return Normal(); }
    virtual float Curve() { return 0.0f; }
    // The view vector: from the eye towards the point.
    virtual Point3 V() { return Point3(0.0f, 0.0f, -1.0f); }
    virtual void SetView(Point3 p) {}
    virtual Point3 OrigView() { return V(); }
    // V mirrored about the normal.
    virtual Point3 ReflectVector();
    // V bent through a surface of index ior (read from the back when backFace is
    // set); total internal reflection answers ReflectVector.
    virtual Point3 RefractVector(float ior);
    virtual void SetIOR(float ior) {}
    virtual float GetIOR() { return 1.0f; }
    virtual Point3 CamPos() { return Point3(0.0f, 0.0f, 0.0f); }

    virtual Point3 P() { return Point3(0.0f, 0.0f, 0.0f); }
    virtual Point3 DP() { return Point3(0.0f, 0.0f, 0.0f); }
    virtual void DP(Point3 &dpdx, Point3 &dpdy) {}
    virtual Point3 PObj() { return P(); }
    virtual Point3 DPObj() { return DP(); }
    virtual Box3 ObjectBox() { return Box3(); }
    virtual Point3 PObjRelBox() { return Point3(0.0f, 0.0f, 0.0f); }
    virtual Point3 DPObjRelBox() { return Point3(0.0f, 0.0f, 0.0f); }
    virtual void ScreenUV(Point2 &uv, Point2 &duv) {}
    // The pixel of the point.
    virtual IPoint2 ScreenCoord() { return IPoint2(0, 0); }
    virtual Point2 SurfacePtScreen() { return Point2(0.0f, 0.0f); }
    virtual Point3 UVW(int channel = 1) { return Point3(0.0f, 0.0f, 0.0f); }
    virtual Point3 DUVW(int channel = 1) { return Point3(0.0f, 0.0f, 0.0f); }
    virtual void DPdUVW(Point3 dP[3], int channel = 1) {}
    virtual Point3 UVWNormal(int channel = 1) { return Point3(0.0f, 0.0f, 1.0f); }
    virtual BOOL IsSuperSampleOn() { return FALSE; }
    virtual BOOL IsTextureSuperSampleOn() { return FALSE; }
    virtual int GetNSuperSample() { return 0; }
    virtual float GetSampleSizeScale() { return 1.0f; }
    virtual float RayDiam() { return DP().Length(); }
    virtual float RayConeAngle() { return 0.0f; }
    // The background colour and transparency behind the point.
    virtual void GetBGColor(Color &bgcol, Color &transp, BOOL fogBG = TRUE) {}
    // The camera's range: the render's when there is one, else 0 to 1000.
    virtual float CamNearRange();
    virtual float CamFarRange();

    // Between camera space and another frame.
    virtual Point3 PointTo(const Point3 &p, RefFrame ito) { return p; }
    virtual Point3 PointFrom(const Point3 &p, RefFrame ifrom) { return p; }
    virtual Point3 VectorTo(const Point3 &p, RefFrame ito) { return p; }
    virtual Point3 VectorFrom(const Point3 &p, RefFrame ifrom) { return p; }
    virtual Point3 VectorToNoScale(const Point3 &p, RefFrame ito) { return VectorTo(p, ito); }
    virtual Point3 VectorFromNoScale(const Point3 &p, RefFrame ifrom) { return VectorFrom(p, ifrom); }

    // A per-point cache of map values; the default keeps nothing.
    virtual BOOL GetCache(Texmap *map, AColor &c) { return FALSE; }
    virtual BOOL GetCache(Texmap *map, float &f) { return FALSE; }
    virtual BOOL GetCache(Texmap *map, Point3 &p) { return FALSE; }
    virtual void PutCache(Texmap *map, const AColor &c) {}
    virtual void PutCache(Texmap *map, const float f) {}
    virtual void PutCache(Texmap *map, const Point3 &p) {}
    virtual void TossCache(Texmap *map) {}
    virtual INT_PTR Execute(int cmd, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0) { return 0; }
};
