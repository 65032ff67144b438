// A shade context and a light for shading tests: the point, its normal, view
// and texture coordinates are set by hand, and the lights are fixed answers.
#pragma once

#include <vector>

#include "host/light.h"
#include "host/shade.h"

// A light that answers the same for every point: colour, direction, cosine
// and diffuse coefficient as given; lit is its verdict.
class FixedLight : public LightDesc {
public:
    FixedLight(Color c, Point3 dir, float dot, float diffCoef, BOOL diffuse = TRUE, BOOL specular = FALSE)
        : color(c), dir(dir), dot(dot), diffCoef(diffCoef) {
        affectDiffuse = diffuse;
        affectSpecular = specular;
    }
    BOOL Illuminate(ShadeContext &sc, Point3 &normal, Color &c, Point3 &d, float &dot_nl, float &diffuseCoef) override {
        c = color, d = dir, dot_nl = dot, diffuseCoef = diffCoef;
        return lit;
    }
    Color color;
    Point3 dir;
    float dot, diffCoef;
    BOOL lit = TRUE;
};

class TestShadeContext : public ShadeContext {
public:
    TestShadeContext() {
        shadow = FALSE;
        ambientLight = Color(0.0f, 0.0f, 0.0f);
    }
    void SetLights(const std::vector<LightDesc *> &l) {
        lights = l;
        nLights = int(l.size());
    }
    LightDesc *Light(int n) override { return n >= 0 && n < int(lights.size()) ? lights[n] : nullptr; }
    Point3 Normal() override { return normal; }
    Point3 V() override { return view; }
    Point3 P() override { return p; }
    Point3 PObj() override { return p; }
    Point3 UVW(int channel = 1) override { return channel == 0 ? uvw0 : uvw1; }

    std::vector<LightDesc *> lights;
    Point3 normal = Point3(0.0f, 0.0f, 1.0f);
    Point3 view = Point3(0.0f, 0.0f, -1.0f);
    Point3 p, uvw0, uvw1;
};
