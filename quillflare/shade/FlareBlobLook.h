// The colour and density of one blob where a ray enters it, before and after
// the light: the steps both renderers' samples share.
#pragma once

#include "host/maths.h"

struct BlobRecord;

// Particle Gradient at u (0 on the centre line, 1 at the rim), Tumult noise
// at the entry e (blob space; o and d the ray in blob space, t0 its entry
// distance) and the age, distance and radial effects.
void BlobLook(const BlobRecord &rec, const Point3 &e, const Point3 &o, const Point3 &d, float t0, float u,
              Color *colour, float *density);
// The light L on the look: self-illumination floor, colour times light and
// the illumination transparency.
void BlobLight(const BlobRecord &rec, Color L, Color *colour, float *density);
// The final density: clamped, times the visible fraction fv and the rim w,
// the incoming factor of modes 1 and 2 and the cluster's visibility.
float BlobDensity(const BlobRecord &rec, float density, float fv, float w, int mode, float incoming);
