// The shade contexts the fire renderers hand to light descriptors: the render
// effect's, which knows the finished image's render information and field,
// and the atmospheric's, which knows its view matrix. Points are in camera
// (view) space; both are cheap enough to make one per call on the stack.
#pragma once

#include "host/maths.h"
#include "host/renderinfo.h"
#include "host/shade.h"
#include "host/timeval.h"

// V mirrored about n, and V bent through a surface of index ior (from the
// back when backFace is set); total internal reflection mirrors.
Point3 FlareReflect(const Point3 &v, const Point3 &n);
Point3 FlareRefract(const Point3 &v, const Point3 &n, float ior, BOOL backFace);

class FlareShadeContext : public ShadeContext {
public:
    // renderInfo may be null: then camera and world space are one.
    FlareShadeContext(RenderInfo *renderInfo, int field);

    RenderInfo *renderInfo;
    int field;
    Point3 p, n, v;

    int Antialias() override { return 0; }
    int ProjType() override;
    LightDesc *Light(int) override { return nullptr; }
    TimeValue CurTime() override;
    int NodeID() override { return -1; }
    INode *Node() override { return nullptr; }
    Point3 Normal() override { return n; }
    void SetNormal(Point3 nn) override { n = nn; }
    Point3 OrigNormal() override { return Normal(); }
    Point3 GNormal() override { return Point3(0.0f, 0.0f, 0.0f); }
    Point3 V() override { return v; }
    Point3 OrigView() override { return v; }
    void SetView(Point3 vv) override { v = vv; }
    Point3 ReflectVector() override { return FlareReflect(v, n); }
    Point3 RefractVector(float ior) override { return FlareRefract(v, n, ior, backFace); }
    Point3 P() override { return p; }
    Point3 PObj() override { return Point3(0.0f, 0.0f, 0.0f); }
    Box3 ObjectBox() override { return Box3(); }
    void ScreenUV(Point2 &, Point2 &) override {}
    IPoint2 ScreenCoord() override;
    Point3 UVWNormal(int) override { return Point3(0.0f, 0.0f, 1.0f); }
    float CamNearRange() override { return 0.0f; }
    float CamFarRange() override { return 1.0e15f; }
    Point3 PointTo(const Point3 &pt, RefFrame ito) override;
    Point3 PointFrom(const Point3 &pt, RefFrame ifrom) override;
    Point3 VectorTo(const Point3 &vec, RefFrame ito) override;
    Point3 VectorFrom(const Point3 &vec, RefFrame ifrom) override;
    // The z of PointFrom(world, REF_WORLD), without the other two. Inline:
    // the line shading takes it for every pixel it shades.
    float CameraDepth(const Point3 &world) const {
        const Matrix3 *m = WorldToCam();
        return m ? m->PointTransformZ(world) : world.z;
    }

private:
    const Matrix3 *CamToWorld() const;
    const Matrix3 *WorldToCam() const { return renderInfo ? &renderInfo->worldToCam[field & 1] : nullptr; }
};

class FlareAtmosShadeContext : public ShadeContext {
public:
    FlareAtmosShadeContext(TimeValue t, const Matrix3 &toView, const Matrix3 &fromView);

    Matrix3 toView, fromView;
    Matrix3 fromObject, toObject;  // identity
    Point3 p, n, v;
    INode *node = nullptr;
    int nodeId = -1;
    int antialias = 1;
    TimeValue time;

    int Antialias() override { return antialias; }
    int ProjType() override { return 0; }
    LightDesc *Light(int) override { return nullptr; }
    TimeValue CurTime() override { return time; }
    int NodeID() override { return nodeId; }
    INode *Node() override { return node; }
    Point3 Normal() override { return n; }
    void SetNormal(Point3 nn) override { n = nn; }
    Point3 OrigNormal() override { return n; }
    Point3 GNormal() override { return n; }
    Point3 V() override { return v; }
    Point3 OrigView() override { return v; }
    void SetView(Point3 vv) override { v = vv; }
    Point3 ReflectVector() override { return FlareReflect(v, n); }
    Point3 RefractVector(float ior) override { return FlareRefract(v, n, ior, backFace); }
    Point3 P() override { return p; }
    Point3 PObj() override { return p * toObject; }
    Box3 ObjectBox() override { return Box3(); }
    void ScreenUV(Point2 &, Point2 &) override {}
    IPoint2 ScreenCoord() override { return IPoint2(0, 0); }
    Point3 UVWNormal(int) override { return n; }
    float CamNearRange() override { return 0.0f; }
    float CamFarRange() override { return 1.0e15f; }
    Point3 PointTo(const Point3 &pt, RefFrame ito) override;
    Point3 PointFrom(const Point3 &pt, RefFrame ifrom) override;
    Point3 VectorTo(const Point3 &vec, RefFrame ito) override;
    Point3 VectorFrom(const Point3 &vec, RefFrame ifrom) override;
};
