// Renderers and what a render hands around. A renderer is opened on a scene and
// a view (a camera node, or view parameters), renders frames into bitmaps, and
// is closed. While it renders, RenderGlobalContext describes the render to
// whoever shades for it: the projection, the view, the output size and the
// render instances (one per rendered node, with its mesh in camera space and
// the lights that reach it).
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/light.h"
#include "host/maths.h"
#include "host/ref.h"
#include "host/renderinfo.h"
#include "host/timeval.h"

class Atmospheric;
class Bitmap;
class INode;
class IRollupWindow;
class Mesh;
class Mtl;
class Object;
class Texmap;

enum RendType : int {
    RENDTYPE_NORMAL = 0,
    RENDTYPE_REGION = 1,  // only the region of the frame parameters
    RENDTYPE_BLOWUP = 2,
    RENDTYPE_SELECT = 3,
    RENDTYPE_REGIONCROP = 4,
};

#define PROJ_PERSPECTIVE 0
#define PROJ_PARALLEL 1

// A view that is not a camera: a viewport's.
class ViewParams {
public:
    Matrix3 prevAffineTM;
    Matrix3 affineTM;  // world to view
    int projType = PROJ_PERSPECTIVE;
    float hither = 0.1f, yon = 1.0e10f;
    float distance = 160.0f;
    // Parallel views: half the width of the view, in world units.
    float zoom = 100.0f;
    float fov = 0.785398f;  // horizontal, radians (perspective views)
    float nearRange = 0.0f, farRange = 1000.0f;
};

// Settings of a whole render, given at Open.
class RendParams {
public:
    RendType rendType = RENDTYPE_NORMAL;
    BOOL isNetRender = FALSE;
    // Field rendering: two passes per frame, half a frame apart; fieldOrder 0
    // renders the even lines first, 1 the odd ones.
    BOOL fieldRender = FALSE;
    int fieldOrder = 0;
    TimeValue frameDur = 160;  // ticks of one frame
    BOOL rendHidden = FALSE;
    BOOL atmospheric = TRUE;
    BOOL effects = TRUE;
    int width = 640, height = 480;
    float devAspect = 1.0f;
    TimeValue firstFrame = 0;
};

// Settings of one frame, given at Render.
class FrameRendParams {
public:
    Color ambient;
    Color background;
    Color globalLightLevel = Color(1.0f, 1.0f, 1.0f);
    float frameDuration = 1.0f;  // in frames
    float relSubFrameDuration = 1.0f;
    // The region (inclusive pixel bounds) of a region render.
    int regxmin = 0, regxmax = 0, regymin = 0, regymax = 0;
    int devWidth = 0, devHeight = 0;
    float devAspect = 1.0f;
    Point2 blowupCenter;
    Point2 blowupFactor = Point2(1.0f, 1.0f);
};

#define RENDPROG_CONTINUE 1
#define RENDPROG_ABORT 0

// Told how far a render has come; its answer can stop the render.
class RendProgressCallback {
public:
    virtual ~RendProgressCallback() {}
    virtual void SetTitle(const char *title) {}
    // RENDPROG_CONTINUE goes on, RENDPROG_ABORT stops the render.
    virtual int Progress(int done, int total) = 0;
    virtual void SetCurField(int which) {}
    virtual void SetSceneStats(int nlights, int nrayTraced, int nshadowed, int nobj, int nfaces) {}
};

// The same for render effects: here a non-zero answer means stop.
class CheckAbortCallback {
public:
    virtual ~CheckAbortCallback() {}
    virtual BOOL Check() = 0;
    virtual BOOL Progress(int done, int total) = 0;
    virtual void SetTitle(const char *title) = 0;
};

// The render dialog's panel, where renderers, atmospherics and render effects
// show their parameter pages.
class IRendParams {
public:
    virtual ~IRendParams() {}
    virtual TimeValue GetTime() = 0;
    virtual HWND AddRollupPage(HINSTANCE hInst, const char *dlgTemplate, DLGPROC dlgProc, const char *title,
                               LPARAM param = 0, DWORD flags = 0) = 0;
    virtual void DeleteRollupPage(HWND hRollup) = 0;
    virtual IRollupWindow *GetIRollup() { return nullptr; }
};

// A renderer's parameter pages in the render dialog.
class RendParamDlg {
public:
    virtual ~RendParamDlg() {}
    // The dialog's values become the renderer's (the render dialog's OK).
    virtual void AcceptParams() = 0;
    virtual void RejectParams() {}
    // Removes the pages and deletes the object.
    virtual void DeleteThis() = 0;
};

class HOST_API Renderer : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
    // Opens a render of the scene below scene (the root node) seen through the
    // camera node vnode, or through viewPar when there is none. The default
    // lights light a scene without lights. 1 when the renderer is ready.
    virtual int Open(INode *scene, INode *vnode, ViewParams *viewPar, RendParams &rp, HWND hwnd,
                     DefaultLight *defaultLights = nullptr, int numDefLights = 0) = 0;
    // Renders the frame at t into tobm (viewPar, when given, replaces the view
    // of Open). 1 done, 0 failed or stopped by the progress callback.
    virtual int Render(TimeValue t, Bitmap *tobm, FrameRendParams &frp, HWND hwnd, RendProgressCallback *prog = nullptr,
                       ViewParams *viewPar = nullptr) = 0;
    virtual void Close(HWND hwnd) = 0;
    // The renderer's pages in the render dialog; null when it has none. prog is
    // set while a render runs.
    virtual RendParamDlg *CreateParamDialog(IRendParams *ir, BOOL prog = FALSE) = 0;
    // Back to the default parameters.
    virtual void ResetParams() = 0;
};

// Flags of a render instance.
#define INST_HIDE (1 << 0)
#define INST_CLIP (1 << 1)
#define INST_BLUR (1 << 2)
#define INST_RCV_SHADOWS (1 << 3)
#define INST_TM_NEGPARITY (1 << 4)

// One node as a render sees it.
class HOST_API RenderInstance {
public:
    ULONG flags = 0;
    Mtl *mtl = nullptr;
    Mesh *mesh = nullptr;  // object space
    float vis = 1.0f;
    int nodeID = -1;  // index among the render's instances
    Matrix3 objToWorld, objToCam, normalObjToCam, camToObj;
    Box3 obBox;
    Point3 center;  // of the bounding sphere, camera space
    float radius = 0.0f;

    virtual ~RenderInstance() {}
    BOOL TestFlag(ULONG f) const { return (flags & f) ? TRUE : FALSE; }
    void SetFlag(ULONG f, BOOL b) { flags = b ? (flags | f) : (flags & ~f); }

    virtual RenderInstance *Next() = 0;
    virtual Interval MeshValidity() = 0;
    // The lights that light this instance.
    virtual int NumLights() = 0;
    virtual LightDesc *Light(int n) = 0;
    virtual INode *GetINode() = 0;
    virtual Object *GetEvalObject() = 0;
    // Camera-space normal of a face, and of one of its corners (smoothed).
    virtual Point3 GetFaceNormal(int faceNum) = 0;
    virtual Point3 GetFaceVertNormal(int faceNum, int vertNum) = 0;
    // Camera-space vertices.
    virtual Point3 GetCamVert(int vertnum) = 0;
    virtual void GetCamVerts(int fnum, Point3 cp[3]) = 0;
    virtual void GetObjVerts(int fnum, Point3 obp[3]) = 0;
};

// The render as a whole, for those who shade for it.
class HOST_API RenderGlobalContext {
public:
    Renderer *renderer = nullptr;
    int projType = PROJ_PERSPECTIVE;
    int devWidth = 0, devHeight = 0;
    float xscale = 1.0f, yscale = 1.0f;  // screen scale, as RenderInfo's kx and ky
    float xc = 0.0f, yc = 0.0f;
    BOOL antialias = TRUE;
    Matrix3 camToWorld, worldToCam;
    float nearRange = 0.0f, farRange = 1000.0f;
    float devAspect = 1.0f;
    float frameDur = 1.0f;
    Texmap *envMap = nullptr;
    Color globalLightLevel = Color(1.0f, 1.0f, 1.0f);
    Atmospheric *atmos = nullptr;  // the first of the render's atmospherics
    TimeValue time = 0;
    BOOL wireMode = FALSE;
    BOOL inMtlEdit = FALSE;
    BOOL fieldRender = FALSE;
    BOOL first_field = TRUE;  // the pass renders the first field
    int field_order = 0;
    BOOL objMotBlur = FALSE;
    int nBlurFrames = 0;

    virtual ~RenderGlobalContext() {}
    virtual int NumRenderInstances() { return 0; }
    // Instance i; the shade context's NodeID indexes here. Null out of range.
    virtual RenderInstance *GetRenderInstance(int i) { return nullptr; }
    // Where a camera-space point lands on the screen.
    virtual Point2 MapToScreen(const Point3 &p);
};
