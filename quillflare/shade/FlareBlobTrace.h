// One ray through a list of blobs, composited front to back over colourAcc:
// the loop that the render effect and the atmospheric share. sample(node,
// &colour, &density, &rawDensity) samples one blob (density comes in as the
// cluster's shadow darkness) and answers 1 when the ray met it. Answers 1 when
// a blob was sampled.
#pragma once

#include <algorithm>
#include <cmath>

#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareLights.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/shade/FlareShade.h"

template <class Sample>
int CompositeBlobs(Ray *ray, float maxT, ListHeader *list, Color *colourAcc, float *alphaAcc, int mode,
                   Sample sample) {
    float tn, tf;
    *alphaAcc = 0.0f;
    float rawSum = 0.0f;
    int result = 0;
    BlobNode *last = nullptr;
    for (ListNode *n = list->head; n->succ; n = n->succ) {
        BlobNode *node = reinterpret_cast<BlobNode *>(n);
        last = node;
        const BlobRecord &rec = *node->record;
        const ClusterRecord *cl = rec.cluster;
        if (mode == FLARE_SAMPLE_SHADOW && !cl->castShadows)
            continue;
        if (mode == FLARE_SAMPLE_LIGHT && cl->illuminationMode == FLARE_ILLUMINATION_NORMAL)
            continue;
        if (!IntersectBox(ray, &tn, &tf, &rec.bounds) || tn > maxT)
            continue;
        Color c;
        float dens = cl->shadowDarkness, raw = 0.0f;
        if (!sample(node, &c, &dens, &raw))
            continue;
        result = 1;
        float k = std::max(1.0f - dens * rec.transparency, 0.0f);
        *colourAcc = k * *colourAcc + dens * c;
        *alphaAcc = std::min(*alphaAcc + dens, 1.0f);
        rawSum += raw;
    }
    if (mode == FLARE_SAMPLE_CAMERA && last && last->record->cluster->darkenOpacity) {
        const ClusterRecord *cl = last->record->cluster;
        colourAcc->ClampMinMax();
        *colourAcc *= std::exp(-rawSum * cl->darkenFactor) * (1.0f - cl->darkenBrightness) + cl->darkenBrightness;
    }
    return result;
}

// The light reaching sc's point, each light's colour dimmed by what its ray
// from the light meets in the light's shadow list: trace(ray, length, list,
// &colour, &alpha, light) traces one such ray (as TraceBlobs does).
template <class Renderer, class Trace>
void LightThroughShadowLists(const Renderer &r, Color *out, ShadeContext &sc, FlareLightList *lights, Trace trace) {
    *out = Color(0.0f, 0.0f, 0.0f);
    if (!r.shadowLists || !lights)
        return;
    for (int i = 0; i < lights->Count(); ++i) {
        ObjLightDesc *light = lights->Light(i);
        if (!light)
            continue;
        Point3 lightPos = light->LightPosition();
        Point3 normal = Normalize(lightPos - sc.P());
        Color Lc;
        Point3 dir;
        float dot = 0.0f, diffuse = 0.0f;
        if (!lights->Illuminate(i, sc, normal, Lc, dir, dot, diffuse, FLARE_QUERY_ANY))
            continue;
        Point3 Lw = sc.PointTo(lightPos, REF_WORLD);
        Point3 D = sc.PointTo(sc.P(), REF_WORLD) - Lw;
        float len = D.Length();
        if (!(len > 0.0f))
            continue;
        Ray ray(Lw, D / len);
        Color acc(0.0f, 0.0f, 0.0f);
        float alpha = 0.0f;
        ListHeader *list = r.ShadowList(i);
        if (list && trace(&ray, len, list, &acc, &alpha, light))
            *out += Lc * (1.0f - alpha);
        else
            *out += Lc;
    }
}
