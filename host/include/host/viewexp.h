// A viewport's view, as a render started from it sees it.
#pragma once

#include "host/maths.h"

class INode;

class ViewExp {
public:
    virtual ~ViewExp() {}
    // The world-to-view transform (camera space).
    virtual Matrix3 &GetAffineTM(Matrix3 &tm) = 0;
    virtual BOOL IsPerspView() = 0;
    // Horizontal field of view in radians (perspective views).
    virtual float GetFOV() = 0;
    // Half the width of a parallel view, in world units.
    virtual float GetOrthoZoom() { return 100.0f; }
    // The camera node the viewport looks through, null for none.
    virtual INode *GetViewCamera() { return nullptr; }
};
