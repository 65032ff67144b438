#include "quillflare/shade/FlareBlobLook.h"

#include <algorithm>
#include <cmath>

#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareShade.h"
#include "quillflare/shade/FlareTumultNoise.h"
#include "vantor/core/Gradient.h"
#include "vantor/interface/NoiseExp.h"

namespace {

Color Mix(float w, const Color &a, const Color &b) {
    return w * a + (1.0f - w) * b;
}

}  // namespace

void BlobLookGradients::Take(const ClusterRecord *cl) {
    cluster = cl;
    particle.gradient = cl->particleGradient;
    particle.flat = particle.table.Take(particle.gradient);
    tumult.gradient = cl->colorGradient;
    tumult.flat = tumult.table.Take(tumult.gradient);
}

void BlobLookGradients::Refer(const ClusterRecord *cl) {
    cluster = cl;
    particle.gradient = cl->particleGradient;
    particle.flat = false;
    tumult.gradient = cl->colorGradient;
    tumult.flat = false;
}

void BlobLook(const BlobRecord &rec, const Point3 &e, const Point3 &o, const Point3 &d, float t0, float u,
              Color *colour, float *density, const BlobLookGradients *gradients) {
    const ClusterRecord *cl = rec.cluster;
    if (!gradients) {
        BlobLookGradients referred;
        referred.Refer(cl);
        BlobLook(rec, e, o, d, t0, u, colour, density, &referred);
        return;
    }
    const BlobLookGradients &g = *gradients;
    // With the noise on and its colour off, the noise alone picks the colour:
    // the gradient's colour at u would go unused.
    const bool noiseColour = cl->tumultOn && !cl->colorOn;
    Color c = noiseColour ? Color(0.0f, 0.0f, 0.0f) : g.ParticleColor(u);
    float dens = g.ParticleAlpha(u);
    if (cl->tumultOn) {
        Point3 np = cl->positionStatic ? e * rec.toWorld : o + std::max(t0, 10.0f) * d - rec.noiseOffset;
        np = np * cl->noiseScale;
        float v = TumultNoise(cl->fractalType, np, cl->peakBlend, cl->phase, cl->detail);
        if (cl->colorOn) {
            float vv = std::min(v * cl->intensity, 1.0f);
            c = vv * g.TumultColor(1.0f - vv) + (1.0f - vv) * c;
        } else {
            c = cl->intensity * g.ParticleColor(1.0f - v);
            dens = dens * v * cl->density;
        }
        if (cl->expBlend != 0.0f)
            dens = dens * NoiseExp::Exp(-u * cl->expBlend);
    }
    if (cl->ageEffects) {
        c = Mix(rec.lifeColorMix, rec.lifeColor, c);
        dens *= rec.lifeAlpha;
    }
    if (cl->distanceEffects) {
        c = Mix(rec.distanceColorMix, rec.distanceColor, c);
        dens *= rec.distanceAlpha;
    }
    if (cl->radialEffects) {
        c = Mix(rec.radialColorMix, rec.radialColor, c);
        dens *= rec.radialAlpha;
    }
    *colour = c;
    *density = dens;
}

void BlobLight(const BlobRecord &rec, Color L, Color *colour, float *density) {
    const ClusterRecord *cl = rec.cluster;
    L.r = std::max(L.r, cl->selfIllumination);
    L.g = std::max(L.g, cl->selfIllumination);
    L.b = std::max(L.b, cl->selfIllumination);
    *colour = *colour * L;
    if (cl->illuminationTrans > 0.0f) {
        float m = std::min(std::max(L.r, std::max(L.g, L.b)), 1.0f);
        *density = *density * (1.0f - (1.0f - m) * cl->illuminationTrans);
    }
}

