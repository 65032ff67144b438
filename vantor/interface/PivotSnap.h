// The pivot of an object as its one snap point, as the plug-ins' objects
// offer it: the origin of the object's transform, taken when it lies within
// the snap's strength of the cursor and beats the best candidate so far.
#pragma once

#include "host/maths.h"
#include "vantor/core/api.h"

class GraphicsWindow;
class IPoint2;
struct SnapInfo;

// tm is the object's transform at the snap's time; the graphics window takes
// it. A snap that takes no vertices, or only vertices of a lower priority than
// the best so far, finds nothing; a two-dimensional snap or one kept in the
// construction plane only takes a pivot that lies in that plane.
VANTOR_API void SnapToPivot(GraphicsWindow *gw, SnapInfo *snap, const IPoint2 &cursor, const Matrix3 &tm);
