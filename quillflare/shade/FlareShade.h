// Shading the fire's blobs: the sample modes and the helpers both renderers
// share (the ray/box test, the plain light sum, the shadow colour filter).
// The per-blob operations live on the renderers' states (FlareFrameView,
// FlareAtmosRenderer); a worker's line is a row of RowSamples.
#pragma once

#include "host/maths.h"
#include "quillflare/render/FlareRowSample.h"

class FlareLightList;
class ShadeContext;

// What a sample ray is.
enum FlareSampleMode {
    FLARE_SAMPLE_CAMERA = 0,  // full shading
    FLARE_SAMPLE_SHADOW = 1,  // a light's ray of the surface shadow pass
    FLARE_SAMPLE_LIGHT = 2,   // a light's ray of Ultra Realistic illumination
};

// The depth of a pixel where nothing was rendered.
#define FLARE_NO_DEPTH (-1.0e30f)
// Distance of a camera ray that is not cut short.
#define FLARE_RAY_FAR 1.0e30f

// Slab test of ray against box: 1 with the entry and exit distances (entry
// may lie behind the origin), 0 for a miss or an empty box.
int IntersectBox(const Ray *ray, float *tNear, float *tFar, const Box3 *box);
// Normal illumination: every light of the list as if the point faced it.
// A null list gives black.
void IlluminateNormal(Color *out, ShadeContext &sc, FlareLightList *lights);
// The colour a surface keeps behind blobs of accumulated colour c and alpha t.
void FilterShadowColor(Color *out, const Color &c, float t);
