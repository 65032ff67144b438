// Small geometry helpers of the particle system: the normal of a mesh face,
// the axis that turns one direction into another, and the outline of a box
// in a viewport.
#pragma once

#include "host/graphicswindow.h"
#include "host/maths.h"
#include "host/mesh.h"
#include "quillstorms/QuillstormsExport.h"

// normalize((A - B) × (A - C)) of the face's corners in their order; a face
// without area gives the zero vector.
QUILLSTORMS_API Point3 FaceNormal(const Face &face, const Point3 *verts);
// The axis -normalize(target × axis) that turns axis toward target. When the
// two are opposite (no cross product), a unit axis square to axis, so the
// half turn still happens.
QUILLSTORMS_API Point3 TurnAxis(const Point3 &target, const Point3 &axis);
// The twelve edges of the box with corners a and b, each corner transformed
// by tm: the loop of the four corners at b.x, the loop of the four at a.x and
// the four lines between them.
QUILLSTORMS_API void DrawBoxOutline(GraphicsWindow *gw, const Point3 &a, const Point3 &b, const Matrix3 &tm);
