// The shade context of one point of the emitter surface, outside any render:
// no camera, no render context, no render instance, and one built-in white
// light. Maps and materials are evaluated at an emission point through it as
// if that point were rendered, lit head-on. Camera, world and object space are
// all the emitter's object space here.
#pragma once

#include "host/light.h"
#include "host/shade.h"
#include "quillstorms/QuillstormsExport.h"

class Object;

// Lights every point fully and evenly: white, along the given normal, with a
// dot product and a diffuse coefficient of 1. It lives inside its context, so
// releasing it does nothing.
class QUILLSTORMS_API PreviewLight : public LightDesc {
public:
    PreviewLight() {
        affectDiffuse = TRUE;
        affectSpecular = FALSE;
        ambientOnly = FALSE;
    }
    void DeleteThis() override {}
    BOOL Illuminate(ShadeContext &sc, Point3 &normal, Color &color, Point3 &dir, float &dot_nl,
                    float &diffuseCoef) override;
    Point3 LightPosition() override { return Point3(0.0f, 0.0f, 0.0f); }
};

class QUILLSTORMS_API EmitterShadeContext : public ShadeContext {
public:
    // The defaults both users start from.
    EmitterShadeContext();

    Class_ID ClassID() override { return Class_ID(0, 0); }
    BOOL InMtlEditor() override { return FALSE; }
    int Antialias() override { return 0; }
    int ProjType() override { return projType; }
    LightDesc *Light(int n) override { return &defaultLight; }
    TimeValue CurTime() override { return curTime; }
    int NodeID() override { return nodeID; }
    INode *Node() override { return node; }
    Object *GetEvalObject() override { return evalObject; }
    Point3 BarycentricCoords() override { return bary; }
    int FaceNumber() override { return faceNum; }
    Point3 Normal() override { return normal; }
    void SetNormal(Point3 p) override { normal = p; }
    Point3 OrigNormal() override { return origNormal; }
    Point3 GNormal() override { return gNormal; }
    float Curve() override { return 0.0f; }
    Point3 V() override { return view; }
    void SetView(Point3 p) override { view = p; }
    Point3 OrigView() override { return origView; }
    Point3 ReflectVector() override { return reflectVec; }
    Point3 RefractVector(float) override { return refractVec; }
    void SetIOR(float x) override { ior = x; }
    float GetIOR() override { return ior; }
    Point3 CamPos() override { return Point3(0.0f, 0.0f, 0.0f); }
    Point3 P() override { return p; }
    Point3 DP() override { return dp; }
    void DP(Point3 &, Point3 &) override {}
    Point3 PObj() override { return pObj; }
    Point3 DPObj() override { return dpObj; }
    Box3 ObjectBox() override { return objBox; }
    Point3 PObjRelBox() override { return pObjRelBox; }
    Point3 DPObjRelBox() override { return dpObjRelBox; }
    void ScreenUV(Point2 &, Point2 &) override {}
    IPoint2 ScreenCoord() override { return IPoint2(0, 0); }
    Point2 SurfacePtScreen() override { return Point2(0.0f, 0.0f); }
    Point3 UVW(int channel) override { return channel ? uvw1 : uvw0; }
    Point3 DUVW(int channel) override { return channel ? duvw1 : duvw0; }
    void DPdUVW(Point3 dP[3], int channel) override;
    BOOL IsSuperSampleOn() override { return FALSE; }
    BOOL IsTextureSuperSampleOn() override { return FALSE; }
    int GetNSuperSample() override { return 0; }
    float GetSampleSizeScale() override { return 1.0f; }
    Point3 UVWNormal(int) override { return Point3(0.0f, 0.0f, 1.0f); }
    float RayDiam() override { return DP().Length(); }
    float RayConeAngle() override { return 0.0f; }
    void GetBGColor(Color &, Color &, BOOL) override {}
    float CamNearRange() override { return 0.0f; }
    float CamFarRange() override { return 1000.0f; }
    Point3 PointTo(const Point3 &q, RefFrame) override { return q; }
    Point3 PointFrom(const Point3 &q, RefFrame) override { return q; }
    Point3 VectorTo(const Point3 &q, RefFrame) override { return q; }
    Point3 VectorFrom(const Point3 &q, RefFrame) override { return q; }
    Point3 VectorToNoScale(const Point3 &q, RefFrame) override { return q; }
    Point3 VectorFromNoScale(const Point3 &q, RefFrame) override { return q; }
    BOOL GetCache(Texmap *, AColor &) override { return FALSE; }
    BOOL GetCache(Texmap *, float &) override { return FALSE; }
    BOOL GetCache(Texmap *, Point3 &) override { return FALSE; }
    void PutCache(Texmap *, const AColor &) override {}
    void PutCache(Texmap *, const float) override {}
    void PutCache(Texmap *, const Point3 &) override {}
    void TossCache(Texmap *) override {}
    INT_PTR Execute(int, ULONG_PTR, ULONG_PTR, ULONG_PTR) override { return 0; }

    TimeValue curTime = 0;
    int projType = 0;
    int faceNum = 0;
    int nodeID = -1;
    Point3 origNormal, gNormal, normal;
    Point3 reflectVec, refractVec;
    Point3 origView, view;
    Point3 p, dp;
    Point3 pObj, dpObj;
    Point3 pObjRelBox, dpObjRelBox;
    Point3 uvw1, duvw1;
    Point3 uvw0, duvw0;
    Point3 bary;
    Point3 dpduvw1[3], dpduvw0[3];
    Box3 objBox;
    INode *node = nullptr;
    float ior = 1.0f;
    Object *evalObject = nullptr;
    PreviewLight defaultLight;
};
