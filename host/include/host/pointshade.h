// A shade context for one point outside any render: a map is evaluated at a
// point (and its derivative) at a time, and every other question gets a
// plain answer. It lives on the caller's stack.
//
// The point stands for the camera-space point, the object-space point, the
// point relative to the object box and the texture coordinates of every
// channel; the derivative for all their derivatives. The surface faces +z and
// is seen along -z from the origin; there is no light, no shadow, no render.
#pragma once

#include "host/api.h"
#include "host/shade.h"

class PointShadeContext : public ShadeContext {
public:
    PointShadeContext(TimeValue t, const Point3 &p, const Point3 &dp = Point3(0.0f, 0.0f, 0.0f))
        : time(t), point(p), deriv(dp) {
        mode = SCMODE_NORMAL;
        doMaps = TRUE;
        filterMaps = TRUE;
        shadow = FALSE;
        backFace = FALSE;
        mtlNum = -1;
        ambientLight = Color(0.0f, 0.0f, 0.0f);
        nLights = 0;
        rayLevel = 0;
        globContext = nullptr;
    }

    TimeValue CurTime() override { return time; }
    Point3 P() override { return point; }
    Point3 DP() override { return deriv; }
    Point3 PObj() override { return point; }
    Point3 DPObj() override { return deriv; }
    Point3 PObjRelBox() override { return point; }
    Point3 DPObjRelBox() override { return deriv; }
    Point3 UVW(int channel = 1) override { return point; }
    Point3 DUVW(int channel = 1) override { return deriv; }
    Box3 ObjectBox() override { return Box3(); }

    Point3 Normal() override { return Point3(0.0f, 0.0f, 1.0f); }
    Point3 OrigNormal() override { return Normal(); }
    Point3 GNormal() override { return Point3(0.0f, 0.0f, 1.0f); }
    Point3 V() override { return Point3(0.0f, 0.0f, -1.0f); }
    Point3 OrigView() override { return V(); }
    Point3 ReflectVector() override { return Point3(0.0f, 0.0f, 0.0f); }
    Point3 RefractVector(float ior) override { return Point3(0.0f, 0.0f, 0.0f); }
    Point3 CamPos() override { return Point3(0.0f, 0.0f, 0.0f); }
    float GetIOR() override { return 1.0f; }
    IPoint2 ScreenCoord() override { return IPoint2(0, 0); }
    LightDesc *Light(int n) override { return nullptr; }

private:
    TimeValue time;
    Point3 point;
    Point3 deriv;
};
