// The shadow the fire casts on the scene's surfaces, as the render effect and
// the atmospheric both cast it: a light's ray to a surface point, what of the
// light's colour gets past the blobs on that ray, and the surface's colour
// taken from the light it was shaded with to the light that still reaches it.
#pragma once

#include "host/light.h"
#include "host/shade.h"
#include "quillflare/shade/FlareShade.h"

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
