// Helper objects: scene objects that are never rendered and only show an icon
// in the viewports (points, tapes, the plug-ins' own helpers).
#pragma once

#include "host/api.h"
#include "host/object.h"

class HOST_API HelperObject : public Object {
public:
    ~HelperObject() override;
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    int IsRenderable() override { return 0; }
};

// What a snap asks of an object and where the best candidate so far is kept.
struct SnapInfo {
    int snapType = 2;           // 1: two-dimensional, else three-dimensional
    int strength = 8;           // the largest distance to the cursor, in pixels
    int vertPriority = 1;       // the priority of vertex snaps; 0: vertices are not snapped
    int priority = 100;         // the priority of the best snap so far (smaller is better)
    DWORD flags = 0;            // SNAP_IN_PLANE: snaps stay in the construction plane
    Matrix3 plane;              // the construction plane, plane space to world
    Point3 bestWorld;           // the best snap so far: its world point,
    POINT bestScreen = {0, 0};  // its screen point
    int bestDist = 0x7FFFFFFF;  // and its distance to the cursor, in whole pixels
    BOOL found = FALSE;
};
#define SNAP_IN_PLANE 0x1
