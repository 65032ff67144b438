// What a render leaves in its bitmap about how the image was made: the projection,
// the view of each field and the time of each field, so that whoever works on the
// finished image (a render effect) can map between world, camera and screen.
//
// Camera space looks along -z with y up. Screen coordinates are pixels with the
// centre of pixel (i, j) at (i, j), rows counted downwards from the top.
#pragma once

#include "host/api.h"
#include "host/maths.h"
#include "host/timeval.h"

enum ProjectionType { ProjPerspective = 0, ProjParallel = 1 };

class HOST_API RenderInfo {
public:
    ProjectionType projType = ProjPerspective;
    // Screen scale: pixels per unit at distance 1 (perspective) or per unit
    // (parallel); ky = kx times the pixel aspect.
    float kx = 1.0f, ky = 1.0f;
    // Screen position of the view axis.
    float xc = 0.0f, yc = 0.0f;
    // Horizontal field of view in radians (perspective views).
    float fov = 0.0f;
    // Field rendering: the frame is rendered as two fields, one per pass; the first
    // field holds the odd lines when fieldOdd is set, else the even ones.
    BOOL fieldRender = FALSE;
    BOOL fieldOdd = FALSE;
    TimeValue renderTime[2] = {0, 0};
    Matrix3 worldToCam[2];
    Matrix3 camToWorld[2];
    // The rendered region (inclusive bounds).
    int regxmin = 0, regxmax = 0, regymin = 0, regymax = 0;

    // The field that rendered a line of the image.
    int FieldOfLine(int y) const { return fieldRender && ((y & 1) != (fieldOdd ? 1 : 0)) ? 1 : 0; }
    // The index of a field's view and time: 1 for field 1, else 0.
    static int FieldIndex(int field) { return field == 1 ? 1 : 0; }

    Point2 MapCamToScreen(const Point3 &p) const;
    Point2 MapWorldToScreen(const Point3 &p, int field = 0) const;
    // The line of sight of a screen point: origin at the eye (perspective) or on the
    // plane z = 0 (parallel), unit direction pointing back towards the viewer, the
    // way the light it sees travels. Callers that march into the scene negate it.
    // Inline: a render effect makes one for every pixel it shades.
    Ray MapScreenToCamRay(const Point2 &s) const {
        float x = (s.x - xc) / kx, y = (yc - s.y) / ky;
        if (projType == ProjParallel)
            return Ray(Point3(x, y, 0.0f), Point3(0.0f, 0.0f, 1.0f));
        return Ray(Point3(0.0f, 0.0f, 0.0f), Point3(-x, -y, 1.0f).Normalize());
    }
    Ray MapScreenToWorldRay(float x, float y, int field = 0) const {
        Ray cam = MapScreenToCamRay(Point2(x, y));
        const Matrix3 &m = camToWorld[FieldIndex(field)];
        return Ray(cam.p * m, m.VectorTransform(cam.dir).Normalize());
    }
};
