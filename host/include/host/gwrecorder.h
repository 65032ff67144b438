// A graphics window that keeps a record of what is drawn through it, and a
// view that draws through one, for tests of objects' viewport drawing. The
// window still projects, draws nothing (it has no device context) and picks
// as any other.
#pragma once

#include <string>
#include <vector>

#include "host/api.h"
#include "host/graphicswindow.h"
#include "host/viewexp.h"

struct GWRecord {
    enum Kind { POLYLINE, MARKER, TEXT, TRIANGLE };
    Kind kind = POLYLINE;
    Matrix3 tm;                  // the transform set when it was drawn
    Point3 color;                // the line colour then
    DWORD limits = 0;            // the render limits then
    std::vector<Point3> points;  // in the object's space (one for a marker or a text)
    int closed = 0;
    MarkerType marker = POINT_MRKR;
    std::string text;
    std::vector<Point3> uvw;  // a triangle's texture coordinates (none: empty)
    Material material;        // the material a triangle was drawn in
};

class HOST_API RecordingGraphicsWindow : public GraphicsWindow {
public:
    RecordingGraphicsWindow() : GraphicsWindow(nullptr) {}
    void polyline(int ct, Point3 *xyz, Point3 *rgb, int closed, int *es) override;
    void marker(Point3 *xyz, MarkerType type) override;
    void text(Point3 *xyz, const char *s) override;
    void triangle(Point3 *xyz, Point3 *nor, Point3 *uvw) override;

    std::vector<GWRecord> records;

private:
    GWRecord Start(GWRecord::Kind kind);
};

// A view of width x height pixels looking from eye at target; perspective
// with fov, or parallel with zoom world units either side of the centre.
class HOST_API RecordingViewExp : public ViewExp {
public:
    RecordingViewExp(const Point3 &eye, const Point3 &target, BOOL perspective = TRUE, int width = 400,
                     int height = 300);
    Matrix3 &GetAffineTM(Matrix3 &tm) override;
    BOOL IsPerspView() override { return perspective; }
    float GetFOV() override { return 0.785398f; }
    float GetOrthoZoom() override { return zoom; }
    GraphicsWindow *getGW() override { return &gw; }

    RecordingGraphicsWindow gw;
    Matrix3 worldToView;
    BOOL perspective;
    float zoom = 150.0f;
};

// Pixel (x, y) of a texture handle's bitmap (top row first) as 0x00RRGGBB;
// FALSE for an unknown handle or a pixel outside it.
HOST_API BOOL GetTexturePixel(DWORD_PTR handle, int x, int y, DWORD *rgb);
