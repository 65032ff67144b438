/*
 * Fills a cluster's gradient set, as flat tables or by reference, and puts the light on a blob's
 * look. BlobLook serves a lone sample: it refers to the gradients, which spares building tables,
 * and hands over to BlobLookWith.
 */
#include "quillflare/shade/FlareBlobLook.h"

#include <algorithm>
#include <cmath>

#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareShade.h"
#include "quillflare/shade/FlareTumultNoise.h"
#include "vantor/core/Gradient.h"
#include "vantor/interface/NoiseExp.h"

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
              Color *colour, float *density) {
    BlobLookGradients referred;
    referred.Refer(rec.cluster);
    BlobLookWith(rec, e, o, d, t0, u, colour, density, referred);
}

// Self-illumination acts per channel as a floor, so it also counts in the brightness m below.
void BlobLight(const BlobRecord &rec, Color L, Color *colour, float *density) {
    const ClusterRecord *cl = rec.cluster;
    L.r = std::max(L.r, cl->selfIllumination);
    L.g = std::max(L.g, cl->selfIllumination);
    L.b = std::max(L.b, cl->selfIllumination);
    *colour = *colour * L;
    if (cl->illuminationTrans > 0.0f) {
        // With illuminationTrans 0.5 and a brightest channel of 0.2, the density is multiplied by
        // 1 - 0.8 * 0.5 = 0.6; full light leaves it unchanged.
        float m = std::min(std::max(L.r, std::max(L.g, L.b)), 1.0f);
        *density = *density * (1.0f - (1.0f - m) * cl->illuminationTrans);
    }
}
