// The colour and density of one blob where a ray enters it, before and after
// the light: the steps both renderers' samples share.
#pragma once

#include <algorithm>

#include "host/maths.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareShade.h"
#include "quillflare/shade/FlareTumultNoise.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/GradientTable.h"
#include "vantor/interface/NoiseExp.h"

// The gradients of one cluster's look (Particle Gradient and Tumult colour)
// as the samples read them: a missing gradient gives black and alpha 0. Taken
// flat, for the many samples of a line, each evaluates from a GradientTable
// with the gradient's own results; a gradient too long for one, or one only
// referred to, is evaluated itself.
class BlobLookGradients {
public:
    // Flat copies of cl's gradients.
    void Take(const ClusterRecord *cl);
    // cl's gradients as they are, without copies.
    void Refer(const ClusterRecord *cl);
    const ClusterRecord *Cluster() const { return cluster; }

    Color ParticleColor(float x) const { return particle.ColorAt(x); }
    float ParticleAlpha(float x) const { return particle.AlphaAt(x); }
    Color TumultColor(float x) const { return tumult.ColorAt(x); }

private:
    struct One {
        AColorGradient *gradient = nullptr;
        bool flat = false;
        GradientTable table;
        Color ColorAt(float x) const {
            return flat ? table.GetColor(x) : gradient ? gradient->GetColor(x) : Color(0.0f, 0.0f, 0.0f);
        }
        float AlphaAt(float x) const { return flat ? table.GetAlpha(x) : gradient ? gradient->GetAlpha(x) : 0.0f; }
    };
    const ClusterRecord *cluster = nullptr;
    One particle, tumult;
};

// Particle Gradient at u (0 on the centre line, 1 at the rim), Tumult noise
// at the entry e (blob space; o and d the ray in blob space, t0 its entry
// distance) and the age, distance and radial effects.
void BlobLook(const BlobRecord &rec, const Point3 &e, const Point3 &o, const Point3 &d, float t0, float u,
              Color *colour, float *density);
inline Color BlobMix(float w, const Color &a, const Color &b) {
    return w * a + (1.0f - w) * b;
}
// BlobLook with g, the gradients of rec's cluster: inline for the line
// shading, which takes it for every sample it shades.
[[gnu::always_inline]] inline void BlobLookWith(const BlobRecord &rec, const Point3 &e, const Point3 &o,
                                                const Point3 &d, float t0, float u, Color *colour, float *density,
                                                const BlobLookGradients &g) {
    const ClusterRecord *cl = rec.cluster;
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
        c = BlobMix(rec.lifeColorMix, rec.lifeColor, c);
        dens *= rec.lifeAlpha;
    }
    if (cl->distanceEffects) {
        c = BlobMix(rec.distanceColorMix, rec.distanceColor, c);
        dens *= rec.distanceAlpha;
    }
    if (cl->radialEffects) {
        c = BlobMix(rec.radialColorMix, rec.radialColor, c);
        dens *= rec.radialAlpha;
    }
    *colour = c;
    *density = dens;
}

// The light L on the look: self-illumination floor, colour times light and
// the illumination transparency.
void BlobLight(const BlobRecord &rec, Color L, Color *colour, float *density);
// The final density: clamped, times the visible fraction fv and the rim w,
// the incoming factor of modes 1 and 2 and the cluster's visibility. Inline:
// every shaded sample takes it.
inline float BlobDensity(const BlobRecord &rec, float density, float fv, float w, int mode, float incoming) {
    density = std::min(std::max(density, 0.0f), 1.0f);
    density = fv * density * w;
    if (mode == FLARE_SAMPLE_SHADOW || mode == FLARE_SAMPLE_LIGHT)
        density *= incoming;
    return density * rec.cluster->visibility;
}
