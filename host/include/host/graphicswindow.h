// The graphics window: what objects draw through in a viewport. An object sets
// its transform (object space to world), a colour, and draws polylines,
// markers and text; the window carries them through the view's transform and
// projection to the screen. In picking mode (GW_PICK) nothing is drawn:
// every primitive is tested against the hit region instead, and the hit code
// tells whether one hit.
//
// A window region that does not cross (crossing 0) hits only when everything
// drawn since the hit code was cleared lies inside it; a point region, a
// crossing region and a circle hit as soon as one primitive touches them.
#pragma once

#include <windows.h>

#include <vector>

#include "host/api.h"
#include "host/maths.h"

class IPoint2;

// A viewport material: how a mesh's faces look in a shaded viewport. A face
// shows its diffuse colour (or its texture's colour where texturing is on),
// lit by a light at the eye, mixed with itself by the self-illumination.
struct TextureInfo {
    DWORD_PTR textHandle = 0;  // from GraphicsWindow::getTextureHandle; 0: none
    BOOL useTex = FALSE;
    int uvwSource = 0;  // 0: the mesh's texture vertices, 1: its vertex colours
    Matrix3 textTM;     // taken on the texture coordinates before the look-up
};
class Material {
public:
    Point3 Ka, Kd = Point3(0.5f, 0.5f, 0.5f), Ks;
    float shininess = 0.0f, shinStrength = 0.0f, opacity = 1.0f, selfIllum = 0.0f;
    int dblSided = 0;
    DWORD shadeLimit = 0;  // render-limit bits the material allows at most (0: no limit)
    TextureInfo texture;
};

// Render limits.
#define GW_WIREFRAME 0x0001
#define GW_ILLUM 0x0002
#define GW_FLAT 0x0004
#define GW_SPECULAR 0x0008
#define GW_TEXTURE 0x0010
#define GW_Z_BUFFER 0x0020
#define GW_BACKCULL 0x0040
#define GW_PICK 0x1000

// Hit region types, and the hit-test types an object's HitTest receives.
#define POINT_RGN 0x0001
#define RECT_RGN 0x0002
#define CIRCLE_RGN 0x0004
#define HITTYPE_POINT 1
#define HITTYPE_BOX 2
#define HITTYPE_CIRCLE 3
// Flags of an object's Display: only the damaged part of the window is redrawn.
#define USE_DAMAGE_RECT 0x0001
// Flags of an object's HitTest: stop at the first hit.
#define HIT_ABORTONHIT 0x0008

// Marker shapes.
enum MarkerType : int {
    POINT_MRKR = 0,
    HOLLOW_BOX_MRKR = 1,
    PLUS_SIGN_MRKR = 2,
    ASTERISK_MRKR = 3,
    X_MRKR = 4,
    BIG_BOX_MRKR = 5,
    CIRCLE_MRKR = 6,
    TRIANGLE_MRKR = 7,
    DIAMOND_MRKR = 8,
    SM_HOLLOW_BOX_MRKR = 9,
    SM_CIRCLE_MRKR = 10,
    SM_TRIANGLE_MRKR = 11,
    SM_DIAMOND_MRKR = 12,
    DOT_MRKR = 13,
    SM_DOT_MRKR = 14,
};

// Colour slots of setColor.
enum ColorType { LINE_COLOR = 0, FILL_COLOR = 1, TEXT_COLOR = 2 };

// Interface colours the host keeps for the viewports (GetUIColor).
#define COLOR_SELECTION 0
#define COLOR_FREEZE 1
#define COLOR_RADIAL_NEAR_RANGE 37
#define COLOR_RADIAL_FAR_RANGE 38
#define COLOR_NEAR_RANGE 39
#define COLOR_FAR_RANGE 40

// The host's interface colour of index i, each component 0..1 (grey for an
// index the host does not know).
HOST_API Point3 GetUIColor(int i);

// A hit region in screen pixels.
struct HitRegion {
    DWORD type = POINT_RGN;
    int crossing = 1;
    int epsilon = 4;
    POINT pt = {0, 0};         // POINT_RGN: the point; CIRCLE_RGN: the centre
    RECT rect = {0, 0, 0, 0};  // RECT_RGN
    int radius = 0;            // CIRCLE_RGN
};

// The hit region of an object's HitTest: a point region of epsilon pixels
// around p[0] for HITTYPE_POINT; for HITTYPE_BOX the rectangle between p[0]
// and p[1]; for HITTYPE_CIRCLE the circle around p[0] through p[1].
HOST_API void MakeHitRegion(HitRegion &hr, int type, int crossing, int epsilon, IPoint2 *p);

class HOST_API GraphicsWindow {
public:
    explicit GraphicsWindow(HWND hwnd = nullptr) : hwnd(hwnd) {}
    virtual ~GraphicsWindow() {}

    virtual HWND getHWnd() { return hwnd; }
    // The size of the drawing area in pixels: the window's client size, or
    // the size given to SetView for a window without one.
    virtual int getWinSizeX();
    virtual int getWinSizeY();
    virtual void setRndLimits(DWORD limits) { rndLimits = limits; }
    virtual DWORD getRndLimits() { return rndLimits; }
    // Hides or shows the viewport's own picture (the window itself stays).
    virtual void setVisible(BOOL on);
    virtual BOOL isVisible() { return visible; }

    // The transform from the drawn object's space to world space.
    virtual void setTransform(const Matrix3 &m) { objectToWorld = m; }
    virtual Matrix3 getTransform() { return objectToWorld; }
    // r, g and b from 0 to 1.
    virtual void setColor(ColorType t, float r, float g, float b);
    virtual Point3 getColor(ColorType t);
    // ct points of the object's space, joined in order; closed joins the last
    // to the first. rgb (per point) and es (per edge) are not used here.
    virtual void polyline(int ct, Point3 *xyz, Point3 *rgb, int closed, int *es);
    virtual void marker(Point3 *xyz, MarkerType type);
    // Text whose top left corner is at the point.
    virtual void text(Point3 *xyz, const char *s);

    // A filled triangle of the object's space with a normal per corner (null:
    // the face's own) and texture coordinates per corner (null: none), in the
    // material set last; drawn only into a frame buffer, tested while picking.
    virtual void setMaterial(const Material &m) { material = m; }
    virtual Material getMaterial() { return material; }
    virtual void triangle(Point3 *xyz, Point3 *nor, Point3 *uvw);
    // Textures: a handle holds a copy of a 32-bit device-independent bitmap
    // (handles are the host's, good in every graphics window; the bitmap's
    // top row is at texture coordinate v = 0, its left column at u = 0); the size a
    // texture bitmap should have; a handle freed twice, or 0, is ignored.
    virtual int getTextureSize(int bkg = FALSE) { return 128; }
    virtual DWORD_PTR getTextureHandle(BITMAPINFO *dib);
    virtual void freeTextureHandle(DWORD_PTR handle);

    virtual void setHitRegion(HitRegion *rgn);
    virtual void clearHitCode();
    virtual BOOL getHitCode();
    // The screen distance of the nearest hit, in pixels.
    virtual DWORD getHitDistance() { return hitDistance; }
    // The view depth of the nearest hit of a face or line (larger is nearer);
    // -1e30 when only markers or texts hit.
    float getHitDepth() { return hitDepth; }

    // Where a point of the object's space lands on the screen (x, y in pixels,
    // z the view depth: larger is nearer); 0 when it lies behind the eye.
    virtual int transPoint(const Point3 *in, Point3 *out);
    // The same for a point in world space.
    virtual int wTransPoint(const Point3 *in, Point3 *out);

    // The ray through screen point (sx, sy), in world space: its origin (the
    // eye, or the point on the picture plane of a parallel view) and its unit
    // direction.
    void ScreenRay(float sx, float sy, Point3 &origin, Point3 &dir);
    // The world-to-view transform set with SetView, and whether the view is perspective.
    Matrix3 GetWorldToView() const { return worldToView; }
    BOOL IsPerspective() const { return perspective; }

    // The view: world to view space (the eye looks down -z), a perspective
    // with a horizontal field of view fov, or a parallel view showing zoom
    // world units either side of the centre; width and height are used when
    // the window has none.
    void SetView(const Matrix3 &worldToView, BOOL perspective, float fov, float zoom, int width = 0, int height = 0);
    // The device context drawing goes to while a viewport paints (null: none).
    void SetDC(HDC hdc) { dc = hdc; }
    // The 32-bit pixels (top row first) behind that device context, where
    // triangles are drawn with a depth buffer of their own; null: none.
    void SetFrameBuffer(DWORD *pixels, int w, int h);

protected:
    // A primitive in screen space, drawn or tested.
    void Segment(const Point3 &a, const Point3 &b);
    void ScreenBox(int left, int top, int right, int bottom, BOOL filled);
    // Clips a view-space segment to the space in front of the eye; false when nothing is left.
    bool ClipToFront(Point3 &a, Point3 &b) const;
    Point3 Project(const Point3 &view) const;
    void TestSegment(const Point3 &a, const Point3 &b);
    void TestBox(int left, int top, int right, int bottom);
    void TestTriangle(const Point3 s[3]);
    void FillTriangle(const Point3 view[3], const Point3 colour[3], const Point3 *uvw);
    void Hit(DWORD distance, float depth = -1e30f);
    COLORREF LineColor() const;

private:
    HWND hwnd;
    DWORD rndLimits = GW_ILLUM | GW_Z_BUFFER;
    BOOL visible = TRUE;
    HDC dc = nullptr;
    Matrix3 objectToWorld;
    Matrix3 worldToView;
    BOOL perspective = TRUE;
    float fov = 0.785398f;
    float zoom = 100.0f;
    int width = 400, height = 300;
    Point3 colors[3] = {Point3(1.0f, 1.0f, 1.0f), Point3(0.5f, 0.5f, 0.5f), Point3(1.0f, 1.0f, 1.0f)};
    HitRegion region;
    BOOL hit = FALSE;
    BOOL outside = FALSE;  // a window region: something drawn left it
    DWORD hitDistance = 0xFFFFFFFF;
    float hitDepth = -1e30f;
    Material material;
    DWORD *pixels = nullptr;
    int fbWidth = 0, fbHeight = 0;
    std::vector<float> depth;
};
