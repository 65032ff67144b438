// The graphics window's drawing and picking: points go from the object's
// space through the world and view transforms to the screen; lines are
// clipped to the space in front of the eye, then either drawn with GDI into
// the viewport's device context or tested against the hit region.
#include "host/graphicswindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/shade.h"

namespace {

// Screen size of a marker, from its centre to an edge, and of a text's characters.
const int kMarkerHalf = 3;
// Picking uses these fixed sizes as an estimate of a text's extent; the font itself is not
// measured.
const int kCharWidth = 6, kCharHeight = 12;
// Points nearer to the eye than this are behind the picture plane.
const float kNearPlane = 1.0f;

// The distance from (px, py) to the segment a-b on the screen.
float DistanceToSegment(float px, float py, const Point3 &a, const Point3 &b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    // u is where the nearest point lies along the segment, held to 0..1 so that it never passes an
    // end. For a = (0,0), b = (10,0) and the point (15,0), 1.5 becomes 1 and the distance is 5. A
    // segment of no length uses a.
    float u = len2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
    u = std::min(1.0f, std::max(0.0f, u));
    float qx = a.x + u * dx - px, qy = a.y + u * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
bool InsideRect(const RECT &r, float x, float y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Whether the segment a-b meets the rectangle (an end inside, or a crossing of an edge).
bool SegmentMeetsRect(const RECT &r, const Point3 &a, const Point3 &b) {
    if (InsideRect(r, a.x, a.y) || InsideRect(r, b.x, b.y))
        return true;
    // Clip the segment's parameter range against the four edges.
    float t0 = 0.0f, t1 = 1.0f;
    float dx = b.x - a.x, dy = b.y - a.y;
    // A point at parameter t is inside edge i when p[i] * t <= q[i]. Negative p means the segment
    // enters there and raises t0; positive p means it leaves and lowers t1. For a rectangle 0..10
    // and a segment from (-5,5) to (15,5), the left edge gives t0 = 0.25 and the right edge t1 =
    // 0.75, so they meet.
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment is either wholly on the wrong side or not limited by
        // it, and the division below would be by 0.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f)
                return false;
            continue;
        }
        float t = q[i] / p[i];
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Drops the fraction, so a distance of 2.9 is reported as 2.
DWORD ToDistance(float d) {
    return d <= 0.0f ? 0 : DWORD(d);
}

}  // namespace

Point3 GetUIColor(int i) {
    switch (i) {
        case COLOR_SELECTION:
            return Point3(1.0f, 1.0f, 1.0f);
        case COLOR_FREEZE:
            return Point3(0.53f, 0.53f, 0.53f);
        case COLOR_RADIAL_NEAR_RANGE:
            return Point3(0.0f, 0.75f, 1.0f);
        case COLOR_RADIAL_FAR_RANGE:
            return Point3(0.0f, 0.35f, 0.75f);
        case COLOR_NEAR_RANGE:
            return Point3(1.0f, 0.55f, 0.0f);
        case COLOR_FAR_RANGE:
            return Point3(0.7f, 0.25f, 0.0f);
        default:
            return Point3(0.5f, 0.5f, 0.5f);
    }
}

// Box and circle read two points from p, other types just one. A null p still gives a fresh region
// with crossing and epsilon set.
void MakeHitRegion(HitRegion &hr, int type, int crossing, int epsilon, IPoint2 *p) {
    hr = HitRegion();
    hr.crossing = crossing;
    hr.epsilon = epsilon;
    if (!p)
        return;
    switch (type) {
        case HITTYPE_BOX:
            hr.type = RECT_RGN;
            // Sorting the corners allows the box to be dragged in any direction; InsideRect needs
            // left <= right and top <= bottom.
            hr.rect.left = std::min(p[0].x, p[1].x);
            hr.rect.right = std::max(p[0].x, p[1].x);
            hr.rect.top = std::min(p[0].y, p[1].y);
            hr.rect.bottom = std::max(p[0].y, p[1].y);
            break;
        case HITTYPE_CIRCLE: {
            hr.type = CIRCLE_RGN;
            hr.pt.x = p[0].x, hr.pt.y = p[0].y;
            // The second point lies on the rim: an offset of (3,4) gives radius 5. Fractions are
            // dropped.
            float dx = float(p[1].x - p[0].x), dy = float(p[1].y - p[0].y);
            hr.radius = int(std::sqrt(dx * dx + dy * dy));
            break;
        }
        default:
            hr.type = POINT_RGN;
            hr.pt.x = p[0].x, hr.pt.y = p[0].y;
            break;
    }
}

// The client area of a real window wins, so a resize is followed at once; the size given to
// SetView serves when there is no window.
int GraphicsWindow::getWinSizeX() {
    RECT rc = {};
    if (hwnd && GetClientRect(hwnd, &rc))
        return rc.right - rc.left;
    return width;
}

int GraphicsWindow::getWinSizeY() {
    RECT rc = {};
    if (hwnd && GetClientRect(hwnd, &rc))
        return rc.bottom - rc.top;
    return height;
}

// A size, zoom or field of view out of range leaves the former value in place, which keeps Project
// from dividing by a zero zoom or by the tangent of a zero angle. The field of view is in radians.
void GraphicsWindow::SetView(const Matrix3 &toView, BOOL persp, float fieldOfView, float orthoZoom, int w, int h) {
    worldToView = toView;
    perspective = persp ? TRUE : FALSE;
    if (fieldOfView > 0.0f && fieldOfView < PI)
        fov = fieldOfView;
    if (orthoZoom > 0.0f)
        zoom = orthoZoom;
    if (w > 0)
        width = w;
    if (h > 0)
        height = h;
}

void GraphicsWindow::setColor(ColorType t, float r, float g, float b) {
    // The colour type is used as an array index, so others are ignored here and read back as a
    // default Point3 in getColor.
    if (t >= LINE_COLOR && t <= TEXT_COLOR)
        colors[t] = Point3(r, g, b);
}

Point3 GraphicsWindow::getColor(ColorType t) {
    return t >= LINE_COLOR && t <= TEXT_COLOR ? colors[t] : Point3();
}

COLORREF GraphicsWindow::LineColor() const {
    // Clamps to 0..1 and rounds: 0.5 becomes int(128.0) = 128.
    auto c8 = [](float v) { return BYTE(v <= 0.0f ? 0 : (v >= 1.0f ? 255 : int(v * 255.0f + 0.5f))); };
    return RGB(c8(colors[LINE_COLOR].x), c8(colors[LINE_COLOR].y), c8(colors[LINE_COLOR].z));
}

// Maps view space to pixels with the origin at the top left, hence the minus on y. The eye looks
// along -z. At 640 by 480 with a field of view of 90 degrees the scale is 320, so (1, 1, -2) lands
// on (480, 80). z is passed through for comparing depths. In perspective the point must already be
// in front of the eye, as x and y are divided by its depth.
Point3 GraphicsWindow::Project(const Point3 &v) const {
    float w = float(const_cast<GraphicsWindow *>(this)->getWinSizeX());
    float h = float(const_cast<GraphicsWindow *>(this)->getWinSizeY());
    float scale, sx, sy;
    if (perspective) {
        scale = (w * 0.5f) / std::tan(fov * 0.5f);
        float depth = -v.z;
        sx = v.x / depth, sy = v.y / depth;
    } else {
        // Without perspective, zoom is the width of the view in view units, so the scale is pixels
        // per unit.
        scale = (w * 0.5f) / zoom;
        sx = v.x, sy = v.y;
    }
    return Point3(w * 0.5f + sx * scale, h * 0.5f - sy * scale, v.z);
}

// Moves the end that lies behind the near plane onto it, changing the caller's points. With depths
// 0 and 4 the first end moves (1 - 0) / (4 - 0) = 0.25 of the way. The divisor cannot be 0, since
// one depth is below the plane and the other is not.
bool GraphicsWindow::ClipToFront(Point3 &a, Point3 &b) const {
    if (!perspective)
        return true;
    float za = -a.z, zb = -b.z;
    if (za < kNearPlane && zb < kNearPlane)
        return false;
    if (za < kNearPlane)
        a = a + (b - a) * ((kNearPlane - za) / (zb - za));
    else if (zb < kNearPlane)
        b = b + (a - b) * ((kNearPlane - zb) / (za - zb));
    return true;
}

// Answers 0 and leaves out untouched for a point that perspective cannot show; callers must check
// before using it.
int GraphicsWindow::wTransPoint(const Point3 *in, Point3 *out) {
    Point3 v = *in * worldToView;
    if (perspective && -v.z < kNearPlane)
        return 0;
    *out = Project(v);
    return 1;
}

int GraphicsWindow::transPoint(const Point3 *in, Point3 *out) {
    Point3 world = *in * objectToWorld;
    return wTransPoint(&world, out);
}

void GraphicsWindow::setHitRegion(HitRegion *rgn) {
    if (rgn)
        region = *rgn;
}

// Hits add up over successive drawing calls, so this belongs before each thing to be picked
// separately. The start values are extremes that the first hit replaces through min and max in
// Hit.
void GraphicsWindow::clearHitCode() {
    hit = FALSE;
    outside = FALSE;
    hitDistance = 0xFFFFFFFF;
    hitDepth = -1e30f;
}

BOOL GraphicsWindow::getHitCode() {
    // A window that does not select by crossing must hold the whole object, so one part outside
    // undoes the hits of all the others.
    if (region.type == RECT_RGN && !region.crossing)
        return hit && !outside;
    return hit;
}

// Keeps the smallest distance and the depth nearest to the eye; view z is negative in front, so
// the larger is nearer. The two may come from different parts of the object.
void GraphicsWindow::Hit(DWORD distance, float depth) {
    hit = TRUE;
    hitDistance = std::min(hitDistance, distance);
    hitDepth = std::max(hitDepth, depth);
}

void GraphicsWindow::TestSegment(const Point3 &a, const Point3 &b) {
    switch (region.type) {
        case RECT_RGN:
            if (!region.crossing) {
                // A rectangle is convex, so with both ends inside the whole segment is.
                if (InsideRect(region.rect, a.x, a.y) && InsideRect(region.rect, b.x, b.y))
                    Hit(0, std::max(a.z, b.z));
                else
                    outside = TRUE;
            } else if (SegmentMeetsRect(region.rect, a, b)) {
                Hit(0, std::max(a.z, b.z));
            }
            break;
        case CIRCLE_RGN: {
            float d = DistanceToSegment(float(region.pt.x), float(region.pt.y), a, b);
            if (d <= float(region.radius))
                Hit(ToDistance(d), std::max(a.z, b.z));
            break;
        }
        default: {
            float d = DistanceToSegment(float(region.pt.x), float(region.pt.y), a, b);
            if (d <= float(region.epsilon))
                Hit(ToDistance(d), std::max(a.z, b.z));
            break;
        }
    }
}

void GraphicsWindow::TestBox(int left, int top, int right, int bottom) {
    switch (region.type) {
        case RECT_RGN: {
            const RECT &r = region.rect;
            // A box has to lie wholly within the region for a window selection, while sharing a
            // single edge pixel is enough for a crossing one.
            bool inside = left >= r.left && right <= r.right && top >= r.top && bottom <= r.bottom;
            bool meets = left <= r.right && right >= r.left && top <= r.bottom && bottom >= r.top;
            if (!region.crossing) {
                if (inside)
                    Hit(0);
                else
                    outside = TRUE;
            } else if (meets) {
                Hit(0);
            }
            break;
        }
        default: {
            // The distance from the region's point to the box (0 inside it).
            float px = float(region.pt.x), py = float(region.pt.y);
            // Between the two edges both differences are negative and 0 remains. For a box from 10
            // to 20, a point at 4 gives 6 and a point at 15 gives 0.
            float dx = std::max(0.0f, std::max(float(left) - px, px - float(right)));
            float dy = std::max(0.0f, std::max(float(top) - py, py - float(bottom)));
            float d = std::sqrt(dx * dx + dy * dy);
            float reach = region.type == CIRCLE_RGN ? float(region.radius) : float(region.epsilon);
            if (d <= reach)
                Hit(ToDistance(d));
            break;
        }
    }
}

// Takes screen points that are already clipped and projected. In pick mode the segment is tested
// and nothing is drawn, so the same drawing calls serve both purposes.
void GraphicsWindow::Segment(const Point3 &a, const Point3 &b) {
    if (rndLimits & GW_PICK) {
        TestSegment(a, b);
        return;
    }
    if (!dc)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, LineColor());
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, int(std::lround(a.x)), int(std::lround(a.y)), nullptr);
    LineTo(dc, int(std::lround(b.x)), int(std::lround(b.y)));
    // The pen must be out of the device context before it is deleted; GDI does not delete a
    // selected one.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void GraphicsWindow::ScreenBox(int left, int top, int right, int bottom, BOOL filled) {
    if (rndLimits & GW_PICK) {
        TestBox(left, top, right, bottom);
        return;
    }
    if (!dc || !filled)
        return;
    // The box includes its right and bottom pixels but FillRect stops short of them, so 1 is
    // added; a box from x to x then fills one pixel.
    RECT r = {left, top, right + 1, bottom + 1};
    HBRUSH brush = CreateSolidBrush(LineColor());
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void GraphicsWindow::polyline(int ct, Point3 *xyz, Point3 *rgb, int closed, int *es) {
    if (!xyz || ct <= 0)
        return;
    // Four points give 4 edges when closed and 3 when open. Two points get a single edge even when
    // closed, as the closing one would retrace it.
    int edges = closed && ct > 2 ? ct : ct - 1;
    if (ct == 1)
        edges = 1;  // a single point: a segment of length 0
    for (int i = 0; i < edges; ++i) {
        Point3 a = xyz[i] * objectToWorld * worldToView;
        Point3 b = xyz[ct == 1 ? 0 : (i + 1) % ct] * objectToWorld * worldToView;
        // Clipping has to happen in view space, before Project divides by the depth. An edge
        // wholly behind the near plane is skipped and the rest go on.
        if (!ClipToFront(a, b))
            continue;
        Segment(Project(a), Project(b));
    }
}

// Only the centre is transformed, so a marker has the same size in pixels at any distance. A
// centre behind the near plane drops the whole marker.
void GraphicsWindow::marker(Point3 *xyz, MarkerType type) {
    Point3 s;
    if (!xyz || !transPoint(xyz, &s))
        return;
    int x = int(std::lround(s.x)), y = int(std::lround(s.y));
    int h = (type == POINT_MRKR || type == DOT_MRKR || type == SM_DOT_MRKR) ? 0 : kMarkerHalf;
    // Picking takes the marker's full square, so the gaps between the strokes of a cross count as
    // well.
    if (rndLimits & GW_PICK) {
        TestBox(x - h, y - h, x + h, y + h);
        return;
    }
    // These points are on the screen already and go directly to Segment, without the transforms
    // and clipping of polyline.
    auto line = [&](int x0, int y0, int x1, int y1) {
        Segment(Point3(float(x0), float(y0), s.z), Point3(float(x1), float(y1), s.z));
    };
    switch (type) {
        case X_MRKR:
            line(x - h, y - h, x + h, y + h);
            line(x - h, y + h, x + h, y - h);
            break;
        case PLUS_SIGN_MRKR:
            line(x - h, y, x + h, y);
            line(x, y - h, x, y + h);
            break;
        case ASTERISK_MRKR:
            line(x - h, y - h, x + h, y + h);
            line(x - h, y + h, x + h, y - h);
            line(x - h, y, x + h, y);
            line(x, y - h, x, y + h);
            break;
        case POINT_MRKR:
        case DOT_MRKR:
        case SM_DOT_MRKR:
            ScreenBox(x, y, x, y, TRUE);
            break;
        default:
            // The sides run round in one direction. LineTo leaves out its last pixel, and each
            // corner is drawn as the first pixel of the side that starts there.
            line(x - h, y - h, x + h, y - h);
            line(x + h, y - h, x + h, y + h);
            line(x + h, y + h, x - h, y + h);
            line(x - h, y + h, x - h, y - h);
            break;
    }
}

// The projected point is the top left of the text, both for TextOutA with its default alignment
// and for the pick box. Three characters at (x, y) are picked from x to x + 17 and from y to y +
// 11; an empty text cannot be hit.
void GraphicsWindow::text(Point3 *xyz, const char *s) {
    Point3 p;
    if (!xyz || !s || !transPoint(xyz, &p))
        return;
    int x = int(std::lround(p.x)), y = int(std::lround(p.y));
    int n = int(std::strlen(s));
    if (rndLimits & GW_PICK) {
        if (n > 0)
            TestBox(x, y, x + n * kCharWidth - 1, y + kCharHeight - 1);
        return;
    }
    if (!dc)
        return;
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, LineColor());
    TextOutA(dc, x, y, s, n);
    // Puts back the former colour, mode and font, as the device context is shared with other
    // drawing. The stock font does not have to be deleted.
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// Undoes Project for a screen point and answers the ray in world space. At 640 by 480 and 90
// degrees, (480, 80) gives v = (0.5, 0.5, -1), the direction from the eye through (1, 1, -2).
void GraphicsWindow::ScreenRay(float sx, float sy, Point3 &origin, Point3 &dir) {
    float w = float(getWinSizeX()), h = float(getWinSizeY());
    Matrix3 viewToWorld = Inverse(worldToView);
    if (perspective) {
        float scale = (w * 0.5f) / std::tan(fov * 0.5f);
        Point3 v((sx - w * 0.5f) / scale, (h * 0.5f - sy) / scale, -1.0f);
        origin = Point3(0.0f, 0.0f, 0.0f) * viewToWorld;
        dir = Normalize(VectorTransform(viewToWorld, v));
    } else {
        // Without perspective the rays are parallel: the screen point moves the origin, on the
        // plane of view z = 0, and the direction stays the same.
        float scale = (w * 0.5f) / zoom;
        Point3 v((sx - w * 0.5f) / scale, (h * 0.5f - sy) / scale, 0.0f);
        origin = v * viewToWorld;
        dir = Normalize(VectorTransform(viewToWorld, Point3(0.0f, 0.0f, -1.0f)));
    }
}
