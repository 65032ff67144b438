// The shadow the fire casts on the scene's surfaces, as the render effect and
// the atmospheric both cast it: a light's ray to a surface point, what of the
// light's colour gets past the blobs on that ray, and the surface's colour
// taken from the light it was shaded with to the light that still reaches it.
#pragma once

#include "host/light.h"
#include "host/shade.h"
#include "quillflare/shade/FlareShade.h"
#include "vantor/core/List.h"

// The world-space ray from light to the camera-space point p, and the distance
// along it at which p lies: a directional light's ray passes through p along
// the light's direction and ends at p's depth in the light; any other light's
// starts at the light. 0 when the light lies at p.
inline float SurfaceShadowRay(ShadeContext &sc, ObjLightDesc *light, const Point3 &p, Ray &ray) {
    if (light->ls.type == DIRECT_LGT) {
        ray.dir = Normalize(light->lightToWorld.GetRow(2));
        ray.p = sc.PointTo(p, REF_WORLD);
        return -(p * light->camToLight).z;
    }
    Point3 Lw = sc.PointTo(light->LightPosition(), REF_WORLD);
    Point3 D = sc.PointTo(p, REF_WORLD) - Lw;
    float maxT = D.Length();
    ray.p = Lw;
    ray.dir = maxT > 0.0f ? D / maxT : D;
    return maxT;
}

// The light colour Lc that gets past blobs of accumulated colour acc and alpha:
// tinted by their colour when colourFilter is set, else dimmed by their alpha.
inline Color LightPastBlobs(const Color &Lc, const Color &acc, float alpha, int colourFilter) {
    if (colourFilter) {
        Color f;
        FilterShadowColor(&f, acc, alpha);
        return Lc * f;
    }
    return Lc * (1.0f - alpha);
}

// The light of `count` lights at the camera-space surface point p (the shade
// context's point), added into lit, and what of it gets past the blobs, added
// into shadowed. lightOf(i, &light, &castsShadow, &list) gives light i (null:
// none), the same light when it casts shadows (null: it never does) and its
// shadow list (null: none, the light passes unshadowed); trace(&ray, maxT,
// list, &colour, &alpha, light) traces the light's ray to p through the list
// and answers 1 when it met a blob, which also sets *marked. Answers 0 when a
// light lies at p, where its ray has no direction (the caller leaves the
// surface as it is), else 1.
template <class LightOf, class Trace>
int LightAtSurface(ShadeContext &sc, const Point3 &p, int count, LightOf lightOf, Trace trace, int colourFilter,
                   Color *lit, Color *shadowed, int *marked) {
    for (int i = 0; i < count; ++i) {
        LightDesc *light = nullptr;
        ObjLightDesc *castsShadow = nullptr;
        ListHeader *list = nullptr;
        lightOf(i, &light, &castsShadow, &list);
        if (!light)
            continue;
        Point3 normal = Normalize(light->LightPosition() - p);
        Color Lc;
        Point3 dir;
        float dot = 0.0f, diffuse = 0.0f;
        if (!light->Illuminate(sc, normal, Lc, dir, dot, diffuse))
            continue;
        *lit += Lc;
        if (!castsShadow || !castsShadow->ls.shadow || !list) {
            *shadowed += Lc;
            continue;
        }
        Ray ray;
        float maxT = SurfaceShadowRay(sc, castsShadow, p, ray);
        if (maxT == 0.0f)
            return 0;
        Color acc(0.0f, 0.0f, 0.0f);
        float alpha = 0.0f;
        if (!trace(&ray, maxT, list, &acc, &alpha, light)) {
            *shadowed += Lc;
            continue;
        }
        *marked = 1;
        *shadowed += LightPastBlobs(Lc, acc, alpha, colourFilter);
    }
    return 1;
}

// Scales each channel of c (a Color or a RowSample) by the light that reaches
// the surface over the light it was shaded with; a channel no light lit keeps
// its value.
template <class Pixel>
void RelightSurface(Pixel &c, const Color &lit, const Color &shadowed) {
    if (lit.r != 0.0f)
        c.r = c.r / lit.r * shadowed.r;
    if (lit.g != 0.0f)
        c.g = c.g / lit.g * shadowed.g;
    if (lit.b != 0.0f)
        c.b = c.b / lit.b * shadowed.b;
}
