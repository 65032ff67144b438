// The small pieces of the emitter sampling that stand on their own: the
// point pattern laid into every face, the normal at a point of a face, the
// shuffle's index draw and the bounds that keep the sample table finite.
#pragma once

#include <cstdint>

#include "host/mesh.h"
#include "host/tab.h"
#include "quillstorms/QuillstormsExport.h"

// The most samples one emitter holds (a larger request lays none; about
// 450 MB of samples, which a 32-bit process can still find room for), the
// largest "U Emitter" / "V Emitter", and the step the grid table grows by.
constexpr int kMaxSamples = 1 << 21;
constexpr int kMaxEmitterCells = 32767;
constexpr int kSampleGrowth = 100;

// One draw of the C generator taken to 0..max (0 for max 0, the draw taken all the same).
QUILLSTORMS_API int RandomIndex(int max);

// The mean of the six absolute coordinate differences of b and c from a.
QUILLSTORMS_API float MeanAbsDifference(const Point3 &a, const Point3 &b, const Point3 &c);

// "Smoothing Group" n (passed as n - 1) selects the faces whose smoothing
// groups hold group n (bit n - 1); a value beyond the 32 groups selects none.
QUILLSTORMS_API bool SmoothingGroupSelects(int groupMinusOne, DWORD faceGroups);

// The normal at weights bary of a face: its corners' smoothing-group normals
// blended and normalised (the face normal where they cancel out).
QUILLSTORMS_API Point3 InterpolateVertexNormal(const Face *face, int faceIndex, Mesh *mesh, const Point3 &bary);

// The weights of the uCells x vCells pattern (v-major) that fall into a
// triangle, each cell jittered by up to half a cell when asked; false when
// Escape stopped it.
QUILLSTORMS_API bool BuildBaryTemplate(int uCells, int vCells, BOOL jitter, int randomSeed, Tab<Point3> &pattern);
