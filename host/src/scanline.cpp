/*
 * Renders a scene into a bitmap one image line at a time. Open gathers what the render needs,
 * Render makes one pass per field, and Close ends it. In each pass SetupView fixes the projection,
 * BuildPass turns nodes into lights, camera-space instances and projected triangles listed by
 * image line, and RenderLine depth-tests sub-samples, groups them by instance, shades them and
 * writes colour and G-buffer layers. These steps share State, whose pass data lives until the next
 * pass or until the effects have run. Camera space looks down -z, so a larger z is nearer.
 */
#include "host/scanline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/bitmap.h"
#include "host/camera.h"
#include "host/chunkfields.h"
#include "host/classdesc.h"
#include "host/gbuffer.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mtl.h"
#include "host/renderinfo.h"
#include "host/renderfx.h"

namespace {

// Also the least near distance SetupView accepts. It has to stay above zero, because perspective
// projection divides by the depth of points clipped to it.
const float kDefaultHither = 0.01f;
// Identifies the setting in saved files: Save writes it and Load looks for it, so a new value
// would leave the setting in existing files unread.
const USHORT kAntialiasChunk = 0x0100;

Color ClampColor(Color c) {
    c.ClampMinMax();
    return c;
}

// Clamps first, then rounds to the nearest step: 0.5 gives 32767.5 + 0.5, so 32768, and anything
// from 1 up gives 65535 instead of wrapping round.
WORD To16(float v) {
    return WORD(v <= 0.0f ? 0 : (v >= 1.0f ? 65535 : int(v * 65535.0f + 0.5f)));
}
BYTE To8(float v) {
    return BYTE(v <= 0.0f ? 0 : (v >= 1.0f ? 255 : int(v * 255.0f + 0.5f)));
}

// The transform of normals that goes with a point transform.
Matrix3 NormalMatrix(const Matrix3 &m) {
    // The inverse transpose without translation keeps a normal perpendicular to its surface under
    // uneven scale: where points are doubled in x, a normal's x is halved. Lengths are not kept,
    // so the result has to be normalized after use.
    Matrix3 inv = Inverse(m);
    return Matrix3(Point3(inv[0].x, inv[1].x, inv[2].x), Point3(inv[0].y, inv[1].y, inv[2].y),
                   Point3(inv[0].z, inv[1].z, inv[2].z), Point3::Origin);
}

// Hands the frame's global light level to the lights' Update in BuildPass; it lives only as long
// as that call.
class LightLevelContext : public RendContext {
public:
    explicit LightLevelContext(const Color &c) : level(c) {}
    Color GlobalLightLevel() const override { return level; }

private:
    Color level;
};

// The view given to GetRenderMesh. SetupView has to set info before BuildPass uses it, since
// MapCamToScreen is passed straight on.
class RenderView : public View {
public:
    const RenderInfo *info = nullptr;
    Point2 ViewToScreen(Point3 p) override { return info->MapCamToScreen(p); }
};

// One rendered node.
class Instance : public RenderInstance {
public:
    INode *node = nullptr;
    Object *obj = nullptr;
    // Set by GetRenderMesh: TRUE means the mesh belongs to this instance and goes with it, FALSE
    // that it stays with its object.
    BOOL needDelete = FALSE;
    // The mesh's vertices in camera space, index for index with mesh->verts, so that an index
    // checked against one holds for the other.
    std::vector<Point3> cam;
    // Points at State's list rather than holding a copy, so it must not outlive the pass.
    const std::vector<LightDesc *> *lights = nullptr;
    Instance *next = nullptr;
    Color diffuse;

    ~Instance() override {
        if (needDelete)
            delete mesh;
    }
    RenderInstance *Next() override { return next; }
    Interval MeshValidity() override { return obj ? obj->ObjectValidity(0) : FOREVER; }
    int NumLights() override { return lights ? int(lights->size()) : 0; }
    LightDesc *Light(int n) override { return n >= 0 && n < NumLights() ? (*lights)[n] : nullptr; }
    INode *GetINode() override { return node; }
    Object *GetEvalObject() override { return obj; }
    // Checks the face number and then all three vertex indices, as a mesh may name vertices it
    // does not have. AddFace reads cam without further checks, so BuildPass hands it only faces
    // that pass here.
    bool ValidFace(int f) const {
        if (f < 0 || f >= mesh->getNumFaces())
            return false;
        const Face &face = mesh->faces[f];
        return face.v[0] < cam.size() && face.v[1] < cam.size() && face.v[2] < cam.size();
    }
    Point3 GetFaceNormal(int f) override {
        if (!ValidFace(f))
            return Point3();
        const Face &face = mesh->faces[f];
        Point3 n = ((cam[face.v[1]] - cam[face.v[0]]) ^ (cam[face.v[2]] - cam[face.v[0]])).Normalize();
        // A mirroring transform reverses the winding of the vertices and with it the cross
        // product, so the normal is turned back.
        return TestFlag(INST_TM_NEGPARITY) ? -n : n;
    }
    Point3 GetFaceVertNormal(int f, int v) override {
        if (!ValidFace(f) || v < 0 || v > 2)
            return Point3();
        Point3 n = normalObjToCam.VectorTransform(mesh->getCornerNormal(f, v)).Normalize();
        // A corner normal that comes out as zero has no direction to shade with, so the flat face
        // normal takes its place.
        return n == Point3() ? GetFaceNormal(f) : n;
    }
    Point3 GetCamVert(int v) override { return v >= 0 && size_t(v) < cam.size() ? cam[v] : Point3(); }
    void GetCamVerts(int f, Point3 cp[3]) override {
        for (int i = 0; i < 3; ++i)
            cp[i] = ValidFace(f) ? cam[mesh->faces[f].v[i]] : Point3();
    }
    void GetObjVerts(int f, Point3 obp[3]) override {
        for (int i = 0; i < 3; ++i)
            obp[i] = ValidFace(f) ? mesh->verts[mesh->faces[f].v[i]] : Point3();
    }
};

class GlobalContext : public RenderGlobalContext {
public:
    // Borrowed from State and null until the first BuildPass has run; until then no instances are
    // reported.
    std::vector<Instance *> *instances = nullptr;
    int NumRenderInstances() override { return instances ? int(instances->size()) : 0; }
    RenderInstance *GetRenderInstance(int i) override {
        return i >= 0 && i < NumRenderInstances() ? (*instances)[i] : nullptr;
    }
};

// The shade context of one shaded point of a render.
class ScanShadeContext : public ShadeContext {
public:
    GlobalContext *gc = nullptr;
    const RenderInfo *info = nullptr;
    // Null while the background is shaded, so each query that needs an instance has an answer
    // without one.
    Instance *inst = nullptr;
    int face = 0;
    // All in camera space except bary. v runs from the eye towards the surface, and bary holds the
    // weights of the face's three corners at p.
    Point3 p, n, gn, v, bary;
    IPoint2 pixel;
    TimeValue t = 0;
    float ior = 1.0f;
    Color background;

    BOOL InMtlEditor() override { return FALSE; }
    int Antialias() override { return gc->antialias; }
    int ProjType() override { return gc->projType; }
    LightDesc *Light(int i) override { return inst ? inst->Light(i) : nullptr; }
    TimeValue CurTime() override { return t; }
    int NodeID() override { return inst ? inst->nodeID : -1; }
    INode *Node() override { return inst ? inst->node : nullptr; }
    Object *GetEvalObject() override { return inst ? inst->obj : nullptr; }
    Point3 BarycentricCoords() override { return bary; }
    int FaceNumber() override { return face; }
    Point3 Normal() override { return n; }
    void SetNormal(Point3 nn) override { n = nn; }
    Point3 OrigNormal() override { return n; }
    Point3 GNormal() override { return gn; }
    Point3 V() override { return v; }
    void SetView(Point3 vv) override { v = vv; }
    Point3 OrigView() override { return v; }
    void SetIOR(float i) override { ior = i; }
    float GetIOR() override { return ior; }
    Point3 P() override { return p; }
    // Texture coordinates (channel 1) or vertex colours (channel 0) of the
    // shaded face, interpolated at the shaded point.
    Point3 UVW(int channel = 1) override {
        const Mesh *m = inst ? inst->mesh : nullptr;
        if (!m || face < 0 || face >= m->getNumFaces())
            return Point3(0.0f, 0.0f, 0.0f);
        const std::vector<TVFace> &faces = channel == 0 ? m->vcFace : m->tvFace;
        const std::vector<Point3> &verts = channel == 0 ? m->vertCol : m->tVerts;
        // Texture faces run parallel to the mesh's faces. A different count means the channel is
        // absent or does not fit, and zero is answered instead of another face's coordinates.
        if (faces.size() != size_t(m->getNumFaces()))
            return Point3(0.0f, 0.0f, 0.0f);
        const TVFace &tf = faces[face];
        Point3 uvw;
        for (int k = 0; k < 3; ++k) {
            if (tf.t[k] >= verts.size())
                return Point3(0.0f, 0.0f, 0.0f);
            // Weights each corner by its barycentric share: with bary (0.5, 0.5, 0) the result
            // lies midway between the first two corners' values.
            uvw += verts[tf.t[k]] * bary[k];
        }
        return uvw;
    }
    Point3 PObj() override { return inst ? p * inst->camToObj : p; }
    Box3 ObjectBox() override { return inst ? inst->obBox : Box3(); }
    IPoint2 ScreenCoord() override { return pixel; }
    Point2 SurfacePtScreen() override { return info->MapCamToScreen(p); }
    void GetBGColor(Color &bgcol, Color &transp, BOOL fogBG) override {
        bgcol = background;
        transp.Black();
    }
    // Shading works in camera space, so that is where q starts. A frame other than world or object
    // leaves it as it is, and so does object space when there is no instance.
    Point3 PointTo(const Point3 &q, RefFrame ito) override {
        if (ito == REF_WORLD)
            return q * gc->camToWorld;
        if (ito == REF_OBJECT && inst)
            return q * inst->camToObj;
        return q;
    }
    Point3 PointFrom(const Point3 &q, RefFrame ifrom) override {
        if (ifrom == REF_WORLD)
            return q * gc->worldToCam;
        if (ifrom == REF_OBJECT && inst)
            return q * inst->objToCam;
        return q;
    }
    // Like PointTo, but through VectorTransform, as a direction must not pick up the matrix's
    // translation.
    Point3 VectorTo(const Point3 &q, RefFrame ito) override {
        if (ito == REF_WORLD)
            return gc->camToWorld.VectorTransform(q);
        if (ito == REF_OBJECT && inst)
            return inst->camToObj.VectorTransform(q);
        return q;
    }
    Point3 VectorFrom(const Point3 &q, RefFrame ifrom) override {
        if (ifrom == REF_WORLD)
            return gc->worldToCam.VectorTransform(q);
        if (ifrom == REF_OBJECT && inst)
            return inst->objToCam.VectorTransform(q);
        return q;
    }
};

// A projected triangle of a face (a face clipped at the near plane gives one or two).
struct ScreenTri {
    // inst is the index into State's instances, which equals the instance's nodeID; face is the
    // index into that instance's mesh.
    int inst, face;
    Point2 s[3];
    // Either 1 or -1. Depth multiplies its edge tests by it, so triangles of both windings are
    // hit.
    float sign;  // of the projected area
    float xmin, xmax, ymin, ymax;
    Point3 n;  // the face's plane in camera space: n . p = d
    float d;
};

// The nearest surface found at one sub-sample: z is its camera-space depth, negative in front of
// the eye, and inst is -1 where only the background is seen.
struct Sample {
    float z;
    int inst, face;
};

// The part of a pixel one instance covers, with the share of each of its faces.
struct Fragment {
    struct Part {
        int face, count;
        float sx, sy;  // a sample of the face, where it is shaded
    };
    // count is the number of the pixel's samples that see the instance, the sum of its parts'
    // counts.
    int inst, face, count;  // face: the nearest one
    float z;
    // One place per sub-sample. Each part has at least one sample of its own, so a pixel cannot
    // need more places than this.
    Part parts[SCANLINE_SUBSAMPLES * SCANLINE_SUBSAMPLES];
    int numParts;
    Color color;
    Point3 normal;
};

// Forwards an effect's progress to the render's progress callback.
class EffectAbort : public CheckAbortCallback {
public:
    // p may be null; then progress goes nowhere and nothing aborts.
    explicit EffectAbort(RendProgressCallback *p) : prog(p) {}
    BOOL Check() override { return aborted; }
    BOOL Progress(int done, int total) override {
        // Once set, the flag stays set, so Check goes on answering TRUE and Render can still see
        // the abort after Apply has returned.
        if (prog && prog->Progress(done, total) == RENDPROG_ABORT)
            aborted = TRUE;
        return aborted;
    }
    void SetTitle(const char *title) override {
        if (prog)
            prog->SetTitle(title);
    }
    BOOL aborted = FALSE;

private:
    RendProgressCallback *prog;
};

class ScanlineRendererClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    void *Create(int loading) override { return new ScanlineRenderer; }
    const char *ClassName() override { return SCANLINE_RENDERER_NAME; }
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
    Class_ID ClassID() override { return SCANLINE_RENDERER_CLASS_ID; }
    const char *Category() override { return ""; }
};

// The one descriptor, shared by the class directory and GetScanlineRendererDesc. It is defined
// above registerScanline because objects of one source file are constructed in the order of their
// definition.
ScanlineRendererClassDesc scanlineDesc;

// Tells the geometry objects of the nodes below node (each object once) that a
// render begins.
void BeginObjects(INode *node, TimeValue t, std::vector<GeomObject *> &begun) {
    if (!node)
        return;
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode *child = node->GetChildNode(i);
        if (!child)
            continue;
        // Works on the base object, so nodes that share it, even under different modifiers, lead
        // to one RenderBegin.
        Object *obj = child->GetObjectRef() ? child->GetObjectRef()->FindBaseObject() : nullptr;
        if (obj && obj->SuperClassID() == GEOMOBJECT_CLASS_ID &&
            std::find(begun.begin(), begun.end(), obj) == begun.end()) {
            GeomObject *geom = static_cast<GeomObject *>(obj);
            begun.push_back(geom);
            geom->RenderBegin(t);
        }
        // The children are visited whatever the node itself is, so geometry below a light, a
        // camera or an empty node is told as well.
        BeginObjects(child, t, begun);
    }
}

// The host's renderer is in the class directory from the start.
struct RegisterScanline {
    RegisterScanline() { GetClassDirectory().AddClass(&scanlineDesc); }
} registerScanline;

}  // namespace

ClassDesc *GetScanlineRendererDesc() {
    return &scanlineDesc;
}

struct ScanlineRenderer::State {
    INode *scene = nullptr;
    INode *vnode = nullptr;
    bool hasView = false;
    // A copy of the view given to Open, valid only when hasView is set. Render falls back on it
    // when it gets no view of its own.
    ViewParams view;
    RendParams rp;
    std::vector<DefaultLight> defaultLights;
    // The atmospherics, effects and begun objects are plain pointers that are not owned here. They
    // have to live until Close, which calls RenderEnd on each.
    std::vector<Atmospheric *> atmos;
    std::vector<Effect *> effects;
    std::vector<GeomObject *> begun;  // the objects told of the render's begin

    // The pass being rendered.
    int width = 0, height = 0;
    int samplesPerSide = 1;
    float hither = kDefaultHither, yon = 1.0e30f;
    bool clipYon = false;
    // Set by Render for its duration and null otherwise; projection, depth test and shading all
    // read it.
    RenderInfo *info = nullptr;
    // The pass's index, 0 or 1, into the per-field matrices and times of info.
    int field = 0;
    TimeValue time = 0;
    FrameRendParams frp;
    GlobalContext gc;
    RenderView renderView;
    std::vector<Instance *> instances;
    std::vector<LightDesc *> lights;
    std::vector<ScreenTri> tris;
    // For each image line, the indices into tris of the triangles that may touch it. Indices are
    // kept because tris moves its elements as it grows.
    std::vector<std::vector<int>> rows;

    ~State() { FreePass(); }
    // Leaves the lists empty, so it can be called at any time and more than once. The global
    // context points at the instance list itself and therefore reports none afterwards.
    void FreePass() {
        for (Instance *i : instances)
            delete i;
        instances.clear();
        // Light descriptors are not deleted directly but asked to remove themselves.
        for (LightDesc *l : lights)
            l->DeleteThis();
        lights.clear();
        tris.clear();
        rows.clear();
    }
    void SetupView(TimeValue t, const ViewParams *vp, float aspect);
    void CollectNodes(INode *node, std::vector<INode *> &geometry, std::vector<INode *> &lightNodes);
    void BuildPass(TimeValue t);
    void AddFace(Instance *inst, int f);
    bool Depth(const ScreenTri &tri, float sx, float sy, float &z) const;
    Point3 CamPoint(const Point3 &n, float d, float sx, float sy) const;
    void ShadeFace(int inst, int face, float sx, float sy, int x, int y, Color &color, Point3 &normal);
    Color WireShade(ShadeContext &sc, Instance *inst, const Point3 &n);
    void ShadeFragment(Fragment &fr, int x, int y);
    Color ShadeBackground(int x, int y, float &alpha);
    // One line of the image, in steps: the depth test of every sub-sample,
    // the fragments of each pixel (answering how many samples see the
    // background), the pixel's colour, and its layers in the G-buffer.
    void RenderLine(int y, int x0, int x1, Bitmap *bm, GBufWriter *writer, Color24 *bgChannel);
    void SampleLine(int y, int x0, int x1, std::vector<Sample> &samples);
    int GatherFragments(const Sample *pixel, int x, int y, std::vector<Fragment> &frags);
    BMM_Color_64 ResolvePixel(const std::vector<Fragment> &frags, const Color &bg, float bgAlpha, int bgCount) const;
    void WriteLayers(GBufWriter *writer, ULONG present, int x, const std::vector<Fragment> &frags, const Color &bg,
                     int bgCount);
};

// Takes the view from the camera node if there is one, else from vp, else from the defaults set
// here, and writes it to info, the global context and renderView alike. Needs width, height, field
// and info set beforehand, and has to run before BuildPass, which transforms and clips by its
// results.
void ScanlineRenderer::State::SetupView(TimeValue t, const ViewParams *vp, float aspect) {
    RenderInfo &ri = *info;
    Matrix3 worldToCam;
    BOOL ortho = FALSE;
    float fov = 0.785398f, halfWidth = 100.0f, nearRange = 0.0f, farRange = 1000.0f;
    hither = kDefaultHither, yon = 1.0e30f, clipYon = false;
    if (vnode) {
        Matrix3 camTM = vnode->GetObjTMAfterWSM(t);
        // Without this a scaled camera node would scale the whole scene in camera space, and the
        // clip distances with it.
        camTM.NoScale();
        worldToCam = Inverse(camTM);
        ObjectState os = vnode->EvalWorldState(t);
        CameraState cs;
        // A view node that is not a camera still gives the position and direction; the lens then
        // comes from a default CameraState.
        if (os.obj && os.obj->SuperClassID() == CAMERA_CLASS_ID) {
            Interval valid = FOREVER;
            static_cast<CameraObject *>(os.obj)->EvalCameraState(t, valid, &cs);
        }
        ortho = cs.isOrtho, fov = cs.fov, nearRange = cs.nearRange, farRange = cs.farRange;
        // A parallel camera shows the width a perspective one would see at its target distance:
        // with tdist 100 and a field of view of 90 degrees the half width is 100.
        halfWidth = cs.tdist * std::tan(fov * 0.5f);
        if (cs.manualClip) {
            hither = cs.hither > kDefaultHither ? cs.hither : kDefaultHither;
            yon = cs.yon, clipYon = true;
        }
    } else if (vp) {
        worldToCam = vp->affineTM;
        ortho = vp->projType == PROJ_PARALLEL;
        fov = vp->fov, halfWidth = vp->zoom, nearRange = vp->nearRange, farRange = vp->farRange;
        hither = vp->hither > kDefaultHither ? vp->hither : kDefaultHither;
    }
    // Written as a negated test so that NaN is caught too. Outside this range the tangent below
    // would give a zero, negative or meaningless scale.
    if (!(fov > 0.0f && fov < PI))
        fov = 0.785398f;
    if (!(halfWidth > 0.0f))
        halfWidth = 1.0f;
    ri.projType = ortho ? ProjParallel : ProjPerspective;
    ri.fov = fov;
    // Pixels per unit of x at depth 1, or per unit of x in a parallel view. At width 640 and 90
    // degrees kx is 320 / tan(45 degrees) = 320, so a point 45 degrees off the axis lands 320
    // pixels from the centre.
    ri.kx = ortho ? (width * 0.5f) / halfWidth : (width * 0.5f) / std::tan(fov * 0.5f);
    ri.ky = ri.kx * aspect;
    // Pixel centres lie on whole numbers, so 640 pixels span -0.5 to 639.5 and their middle is
    // 319.5.
    ri.xc = width * 0.5f - 0.5f;
    ri.yc = height * 0.5f - 0.5f;
    ri.worldToCam[field] = worldToCam;
    ri.camToWorld[field] = Inverse(worldToCam);

    gc.projType = ortho ? PROJ_PARALLEL : PROJ_PERSPECTIVE;
    gc.devWidth = width, gc.devHeight = height, gc.devAspect = aspect;
    gc.xscale = ri.kx, gc.yscale = ri.ky, gc.xc = ri.xc, gc.yc = ri.yc;
    gc.worldToCam = ri.worldToCam[field];
    gc.camToWorld = ri.camToWorld[field];
    gc.nearRange = nearRange, gc.farRange = farRange;
    renderView.info = info;
    renderView.worldToView = worldToCam;
    renderView.screenW = float(width), renderView.screenH = float(height);
    renderView.projType = gc.projType;
    renderView.fov = fov;
}

// Sorts the nodes below node into lights and renderable geometry as they are at the current time.
// BuildPass casts their objects by this choice, so it must be called with the same time.
void ScanlineRenderer::State::CollectNodes(INode *node, std::vector<INode *> &geometry,
                                           std::vector<INode *> &lightNodes) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode *child = node->GetChildNode(i);
        if (!child)
            continue;
        if (!child->IsHidden(0, TRUE) || rp.rendHidden) {
            ObjectState os = child->EvalWorldState(time);
            if (os.obj && os.obj->SuperClassID() == LIGHT_CLASS_ID)
                lightNodes.push_back(child);
            else if (os.obj && os.obj->SuperClassID() == GEOMOBJECT_CLASS_ID && os.obj->IsRenderable())
                geometry.push_back(child);
        }
        // A hidden node does not hide its children; each is judged by its own state.
        CollectNodes(child, geometry, lightNodes);
    }
}

// Replaces the previous pass's data with that for time t. Lights come first, as they need only the
// view; then each geometry node becomes an instance; last, the visible faces are projected and
// listed by line.
void ScanlineRenderer::State::BuildPass(TimeValue t) {
    FreePass();
    std::vector<INode *> geometry, lightNodes;
    if (scene)
        CollectNodes(scene, geometry, lightNodes);

    LightLevelContext rc(frp.globalLightLevel);
    for (INode *n : lightNodes) {
        ObjectState os = n->EvalWorldState(t);
        ObjLightDesc *desc = static_cast<LightObject *>(os.obj)->CreateLightDesc(n);
        if (!desc)
            continue;
        desc->Update(t, rc, &gc, FALSE, TRUE);
        desc->UpdateViewDepParams(gc.worldToCam);
        lights.push_back(desc);
    }
    // The default lights stand in only when the scene gave no light at all; a single scene light
    // turns them off.
    if (lights.empty())
        for (const DefaultLight &dl : defaultLights) {
            ObjLightDesc *desc = new DefaultLightDesc(dl);
            desc->Update(t, rc, &gc, FALSE, TRUE);
            desc->UpdateViewDepParams(gc.worldToCam);
            lights.push_back(desc);
        }

    for (INode *n : geometry) {
        ObjectState os = n->EvalWorldState(t);
        BOOL needDelete = FALSE;
        Mesh *mesh = static_cast<GeomObject *>(os.obj)->GetRenderMesh(t, n, renderView, needDelete);
        if (!mesh)
            continue;
        Instance *inst = new Instance;
        inst->node = n, inst->obj = os.obj, inst->mesh = mesh, inst->needDelete = needDelete;
        // The position in instances, so that the triangles, samples and fragments carrying this
        // number lead back to the instance. Nothing may reorder or remove instances during the
        // pass.
        inst->nodeID = int(instances.size());
        inst->lights = &lights;
        inst->diffuse = Color(n->GetWireColor());
        inst->objToWorld = n->GetObjTMAfterWSM(t);
        // Vectors are rows here, so the transform applied first stands on the left.
        inst->objToCam = inst->objToWorld * gc.worldToCam;
        inst->camToObj = Inverse(inst->objToCam);
        inst->normalObjToCam = NormalMatrix(inst->objToCam);
        inst->SetFlag(INST_RCV_SHADOWS, n->RcvShadows());
        inst->SetFlag(INST_TM_NEGPARITY, inst->objToCam.Determinant() < 0.0f);
        // Done before shading asks for corner normals through GetFaceVertNormal.
        mesh->checkNormals();
        inst->obBox = mesh->getBoundingBox();
        inst->cam.resize(mesh->verts.size());
        Box3 camBox;
        // Fills the camera-space vertices and grows their box in one go; centre and radius below
        // come from that box.
        for (size_t v = 0; v < mesh->verts.size(); ++v)
            camBox += inst->cam[v] = mesh->verts[v] * inst->objToCam;
        inst->center = camBox.Center();
        inst->radius = camBox.IsEmpty() ? 0.0f : (camBox.Max() - inst->center).Length();
        if (!instances.empty())
            instances.back()->next = inst;
        instances.push_back(inst);
        // The same number goes into the G-buffer's render ID channel, which lets a reader of that
        // channel find the node.
        n->SetRenderID(WORD(inst->nodeID));
    }
    gc.instances = &instances;

    rows.assign(height, std::vector<int>());
    for (Instance *inst : instances)
        for (int f = 0; f < inst->mesh->getNumFaces(); ++f)
            if (inst->ValidFace(f) && !inst->mesh->faces[f].Hidden())
                AddFace(inst, f);
}

// Clips a face at the near plane, projects what is left and lists the resulting triangles by image
// line. Faces are kept whichever way they are turned, as ShadeFace shades both sides.
void ScanlineRenderer::State::AddFace(Instance *inst, int f) {
    const Face &face = inst->mesh->faces[f];
    Point3 c[3] = {inst->cam[face.v[0]], inst->cam[face.v[1]], inst->cam[face.v[2]]};
    Point3 n = (c[1] - c[0]) ^ (c[2] - c[0]);
    // A face without area has no plane to solve for depth, and ShadeFace would divide by its zero
    // area.
    if (n.LengthSquared() <= 0.0f)
        return;
    float d = n % c[0];
    // Clip at the near plane z = -hither.
    Point3 poly[4];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const Point3 &a = c[i], &b = c[(i + 1) % 3];
        bool ain = a.z <= -hither, bin = b.z <= -hither;
        if (ain)
            poly[count++] = a;
        if (ain != bin) {
            // The share of the edge up to the plane. With hither 1, a.z = -3 and b.z = 1, u is (-1
            // + 3) / (1 + 3) = 0.5, and the new point has z = -3 + 4 * 0.5 = -1.
            float u = (-hither - a.z) / (b.z - a.z);
            poly[count++] = a + (b - a) * u;
        }
    }
    if (count < 3)
        return;
    Point2 s[4];
    for (int i = 0; i < count; ++i)
        s[i] = info->MapCamToScreen(poly[i]);
    // Splits the polygon into a fan around its first corner, which keeps the winding: four corners
    // give the triangles 0 1 2 and 0 2 3.
    for (int k = 1; k + 1 < count; ++k) {
        ScreenTri tri;
        tri.inst = inst->nodeID, tri.face = f;
        tri.s[0] = s[0], tri.s[1] = s[k], tri.s[2] = s[k + 1];
        float area = (tri.s[1].x - tri.s[0].x) * (tri.s[2].y - tri.s[0].y) -
                     (tri.s[2].x - tri.s[0].x) * (tri.s[1].y - tri.s[0].y);
        // Drops triangles seen edge-on, whose sign would mean nothing, and also those whose area
        // is NaN.
        if (!(std::fabs(area) > 1e-9f))
            continue;
        tri.sign = area > 0.0f ? 1.0f : -1.0f;
        tri.xmin = std::min({tri.s[0].x, tri.s[1].x, tri.s[2].x});
        tri.xmax = std::max({tri.s[0].x, tri.s[1].x, tri.s[2].x});
        tri.ymin = std::min({tri.s[0].y, tri.s[1].y, tri.s[2].y});
        tri.ymax = std::max({tri.s[0].y, tri.s[1].y, tri.s[2].y});
        // The plane is that of the whole face, so both halves of a clipped face give the same
        // depths along their common edge.
        tri.n = n, tri.d = d;
        if (tri.ymax < -0.5f || tri.ymin > height - 0.5f || tri.xmax < -0.5f || tri.xmin > width - 0.5f)
            continue;
        // Pixel y covers y - 0.5 to y + 0.5. A triangle from 2.3 to 4.1 therefore touches lines
        // ceil(1.8) = 2 to floor(4.6) = 4.
        int y0 = std::max(0, int(std::ceil(tri.ymin - 0.5f)));
        int y1 = std::min(height - 1, int(std::floor(tri.ymax + 0.5f)));
        int index = int(tris.size());
        tris.push_back(tri);
        for (int y = y0; y <= y1; ++y)
            rows[y].push_back(index);
    }
}

// Finds the point of the plane n . p = d seen at a screen position. The screen mapping has to undo
// MapCamToScreen, by which the triangles were projected, and to agree with the one in Depth, or
// shading would happen beside the surface that was hit.
Point3 ScanlineRenderer::State::CamPoint(const Point3 &n, float d, float sx, float sy) const {
    float x = (sx - info->xc) / info->kx, y = (info->yc - sy) / info->ky;
    if (info->projType == ProjParallel) {
        float z = std::fabs(n.z) > 1e-30f ? (d - n.x * x - n.y * y) / n.z : 0.0f;
        return Point3(x, y, z);
    }
    // The eye is at the origin, so the sight line is dir * u, and n . (dir * u) = d gives u = d /
    // (n . dir).
    Point3 dir(x, y, -1.0f);
    float denom = n % dir;
    float u = std::fabs(denom) > 1e-30f ? d / denom : 0.0f;
    return dir * u;
}

// Tells whether the triangle covers the screen position within the clip range, and its
// camera-space depth there. z is only to be used when the answer is true.
bool ScanlineRenderer::State::Depth(const ScreenTri &tri, float sx, float sy, float &z) const {
    for (int k = 0; k < 3; ++k) {
        const Point2 &a = tri.s[k], &b = tri.s[(k + 1) % 3];
        float e = (b.x - a.x) * (sy - a.y) - (b.y - a.y) * (sx - a.x);
        // A position exactly on an edge counts as inside, so two faces sharing the edge leave no
        // gap between them.
        if (e * tri.sign < 0.0f)
            return false;
    }
    float x = (sx - info->xc) / info->kx, y = (info->yc - sy) / info->ky;
    if (info->projType == ProjParallel) {
        if (!(std::fabs(tri.n.z) > 1e-30f))
            return false;
        z = (tri.d - tri.n.x * x - tri.n.y * y) / tri.n.z;
    } else {
        // The same solution as in CamPoint with a direction of z = -1, which makes the depth
        // simply -u. A u that is not positive means the plane is met behind the eye.
        float denom = tri.n.x * x + tri.n.y * y - tri.n.z;
        if (!(std::fabs(denom) > 1e-30f))
            return false;
        float u = tri.d / denom;
        if (!(u > 0.0f))
            return false;
        z = -u;
    }
    // The small allowance keeps points on the clipped edge itself: they lie at -hither, and
    // rounding could place them a little nearer.
    if (z > -hither * 0.999f)
        return false;
    // The far limit applies only with a camera's manual clipping.
    return !(clipYon && -z > yon);
}

// The wire colour lit by every light: diffuse light and ambient light.
Color ScanlineRenderer::State::WireShade(ShadeContext &sc, Instance *inst, const Point3 &n) {
    Color direct, ambient = frp.ambient;
    for (LightDesc *light : lights) {
        Color lc;
        Point3 dir;
        float dot = 0.0f, coef = 0.0f;
        // Each light gets a fresh copy of the normal, so nothing one light does to it reaches the
        // next.
        Point3 normal = n;
        if (!light->Illuminate(sc, normal, lc, dir, dot, coef))
            continue;
        // Light from ambient-only lights joins the frame's ambient light and is not scaled by the
        // global light level, while direct light is. A light that is neither ambient nor diffuse
        // adds nothing.
        if (light->ambientOnly)
            ambient += lc;
        else if (light->affectDiffuse)
            direct += lc * coef;
    }
    return inst->diffuse * (ambient + direct * frp.globalLightLevel);
}

// Shades one face at one screen position: sx, sy is the sample to solve for, x, y the pixel
// reported to the material. The point and its weights are worked out anew from the face's plane,
// since samples keep only a depth.
void ScanlineRenderer::State::ShadeFace(int instIndex, int faceIndex, float sx, float sy, int x, int y, Color &out,
                                        Point3 &normalOut) {
    Instance *inst = instances[instIndex];
    const Face &face = inst->mesh->faces[faceIndex];
    Point3 c[3] = {inst->cam[face.v[0]], inst->cam[face.v[1]], inst->cam[face.v[2]]};
    Point3 fn = (c[1] - c[0]) ^ (c[2] - c[0]);
    ScanShadeContext sc;
    sc.gc = &gc, sc.info = info, sc.inst = inst, sc.face = faceIndex, sc.t = time;
    sc.pixel = IPoint2(x, y);
    sc.background = frp.background;
    sc.globContext = &gc;
    sc.mtlNum = face.getMatID();
    sc.nLights = int(lights.size());
    sc.ambientLight = frp.ambient;
    Point3 p = CamPoint(fn, fn % c[0], sx, sy);
    // The squared length of the unnormalized normal, not the area itself. It is above zero here
    // because AddFace drops faces without area.
    float area = fn % fn;
    // Each weight compares the triangle opposite a corner with the whole face. With p on c[0] the
    // cross product equals fn, so b0 is 1 and b1 is 0.
    float b0 = (fn % ((c[1] - p) ^ (c[2] - p))) / area;
    float b1 = (fn % ((c[2] - p) ^ (c[0] - p))) / area;
    sc.bary = Point3(b0, b1, 1.0f - b0 - b1);
    Point3 gn = inst->GetFaceNormal(faceIndex);
    Point3 n = (inst->GetFaceVertNormal(faceIndex, 0) * b0 + inst->GetFaceVertNormal(faceIndex, 1) * b1 +
                inst->GetFaceVertNormal(faceIndex, 2) * (1.0f - b0 - b1))
                   .Normalize();
    // Corner normals that cancel each other out leave no direction, so the face normal is used.
    if (n == Point3())
        n = gn;
    Point3 v = info->projType == ProjParallel ? Point3(0.0f, 0.0f, -1.0f) : p.Normalize();
    // Surfaces are two-sided: one seen from behind is shaded from behind.
    if (gn % v > 0.0f) {
        sc.backFace = TRUE;
        gn = -gn, n = -n;
    }
    sc.p = p, sc.n = n, sc.gn = gn, sc.v = v;

    // A node with a material is shaded by it; one without takes its wire colour.
    Color color;
    Mtl *mtl = inst->node ? inst->node->GetMtl() : nullptr;
    if (mtl) {
        sc.ResetOutput();
        // The output is reset just before, so the colour read afterwards comes from this call
        // alone.
        mtl->Shade(sc);
        color = sc.out.c;
    } else {
        color = WireShade(sc, inst, n);
    }
    if (rp.atmospheric && !atmos.empty()) {
        // The stretch seen through the atmosphere starts at the eye, or, in a parallel view, at
        // the plane z = 0 straight before the point.
        Point3 p0 = info->projType == ProjParallel ? Point3(p.x, p.y, 0.0f) : Point3(0.0f, 0.0f, 0.0f);
        Color trans(1.0f, 1.0f, 1.0f);
        // Each active atmospheric works on the colour and transparency left by the one before, so
        // the order of the list matters.
        for (Atmospheric *a : atmos)
            if (a->Active(time))
                a->Shade(sc, p0, p, color, trans, FALSE);
    }
    out = color;
    normalOut = n;
}

// Shades each face of the fragment once, at its stored sample, and weights it by the samples it
// covers: parts of 3 and 1 samples give (3 * c1 + c2) / 4. The cost so grows with the faces in a
// pixel, not with its samples.
void ScanlineRenderer::State::ShadeFragment(Fragment &fr, int x, int y) {
    fr.color = Color();
    int most = 0;
    for (int i = 0; i < fr.numParts; ++i) {
        const Fragment::Part &part = fr.parts[i];
        Color c;
        Point3 n;
        ShadeFace(fr.inst, part.face, part.sx, part.sy, x, y, c, n);
        fr.color += c * float(part.count);
        // The normal is not averaged but taken from the face with the most samples; between equals
        // the first one wins.
        if (part.count > most)
            most = part.count, fr.normal = n;
    }
    fr.color = fr.color / float(fr.count);
}

// Gives the background colour at a pixel centre, with active atmospherics laid over it, and in
// alpha how much they cover. Without any, the plain background is returned with alpha 0.
Color ScanlineRenderer::State::ShadeBackground(int x, int y, float &alpha) {
    Color color = frp.background;
    alpha = 0.0f;
    if (!rp.atmospheric || atmos.empty())
        return color;
    Ray ray = info->MapScreenToCamRay(Point2(float(x), float(y)));
    // The background has no surface to end the stretch, so it ends at the view's far range, or at
    // 1000 where that is not set.
    float farDist = gc.farRange > 0.0f ? gc.farRange : 1000.0f;
    ScanShadeContext sc;
    sc.gc = &gc, sc.info = info, sc.t = time, sc.pixel = IPoint2(x, y), sc.background = frp.background;
    sc.globContext = &gc;
    // The ray's direction is taken as pointing back at the eye: the view vector is its negative,
    // the normal faces the viewer, and the far end below is reached by subtracting.
    sc.v = -ray.dir;
    sc.n = ray.dir;
    sc.gn = ray.dir;
    Point3 p0 = ray.p, p1 = ray.p - ray.dir * farDist;
    sc.p = p1;
    Color trans(1.0f, 1.0f, 1.0f);
    for (Atmospheric *a : atmos)
        if (a->Active(time))
            a->Shade(sc, p0, p1, color, trans, TRUE);
    // The mean transparency, held between 0 and 1, becomes coverage: 0.25 in all three channels
    // gives alpha 0.75.
    float t = (trans.r + trans.g + trans.b) / 3.0f;
    alpha = 1.0f - (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    return color;
}

// Finds the nearest surface at each sub-sample of line y between x0 and x1. The result has N
// samples per pixel, each pixel's stored row by row.
void ScanlineRenderer::State::SampleLine(int y, int x0, int x1, std::vector<Sample> &samples) {
    const int S = samplesPerSide, N = S * S;
    // Starts at the lowest depth, so the first surface that passes Depth replaces the background.
    samples.assign(size_t(x1 - x0 + 1) * N, Sample{-FLT_MAX, -1, -1});
    for (int index : rows[y]) {
        const ScreenTri &tri = tris[index];
        int tx0 = std::max(x0, int(std::ceil(tri.xmin - 0.5f)));
        int tx1 = std::min(x1, int(std::floor(tri.xmax + 0.5f)));
        for (int x = tx0; x <= tx1; ++x)
            for (int j = 0; j < S; ++j) {
                // Sub-samples sit at the centres of S equal steps across the pixel. With S = 4,
                // pixel 10 is sampled at 9.625, 9.875, 10.125 and 10.375; with S = 1 only at its
                // centre.
                float sy = y - 0.5f + (j + 0.5f) / S;
                if (sy < tri.ymin || sy > tri.ymax)
                    continue;
                for (int i = 0; i < S; ++i) {
                    float sx = x - 0.5f + (i + 0.5f) / S, z;
                    if (!Depth(tri, sx, sy, z))
                        continue;
                    Sample &s = samples[size_t(x - x0) * N + j * S + i];
                    // Larger is nearer. At equal depth the triangle listed first stays, so
                    // coinciding surfaces come out the same way each time.
                    if (z > s.z)
                        s = Sample{z, tri.inst, tri.face};
                }
            }
    }
}

// Groups one pixel's samples into a fragment per instance, nearest first, and answers how many see
// the background. The fragments' counts and that number add up to N.
int ScanlineRenderer::State::GatherFragments(const Sample *pixel, int x, int y, std::vector<Fragment> &frags) {
    const int S = samplesPerSide, N = S * S;
    frags.clear();
    int bgCount = 0;
    for (int k = 0; k < N; ++k) {
        const Sample &s = pixel[k];
        if (s.inst < 0) {
            ++bgCount;
            continue;
        }
        // Rebuilds the sample's position from its index, so the order of rows and columns must
        // match SampleLine's.
        float sx = x - 0.5f + (k % S + 0.5f) / S, sy = y - 0.5f + (k / S + 0.5f) / S;
        auto it = std::find_if(frags.begin(), frags.end(), [&](const Fragment &f) { return f.inst == s.inst; });
        if (it == frags.end()) {
            Fragment f;
            f.inst = s.inst, f.face = s.face, f.count = 0, f.z = s.z, f.numParts = 0;
            frags.push_back(f);
            // Taken again after push_back, which may move the elements and leave the old iterator
            // invalid.
            it = frags.end() - 1;
        }
        ++it->count;
        if (s.z > it->z)
            it->z = s.z, it->face = s.face;
        Fragment::Part *part = std::find_if(it->parts, it->parts + it->numParts,
                                            [&](const Fragment::Part &p) { return p.face == s.face; });
        // A face not met before takes the next free place, and this first sample becomes the one
        // it is shaded at.
        if (part == it->parts + it->numParts)
            *part = Fragment::Part{s.face, 0, sx, sy}, ++it->numParts;
        ++part->count;
    }
    // WriteLayers relies on this order: whatever follows a fragment lies behind it.
    std::stable_sort(frags.begin(), frags.end(), [](const Fragment &a, const Fragment &b) { return a.z > b.z; });
    return bgCount;
}

BMM_Color_64 ScanlineRenderer::State::ResolvePixel(const std::vector<Fragment> &frags, const Color &bg, float bgAlpha,
                                                   int bgCount) const {
    const int N = samplesPerSide * samplesPerSide;
    Color sum = bg * float(bgCount);
    for (const Fragment &f : frags)
        sum += f.color * float(f.count);
    // Covered samples count fully, background ones by their atmosphere. With N = 4, one background
    // sample and bgAlpha 0, alpha is 3 / 4.
    float alpha = (float(N - bgCount) + bgAlpha * bgCount) / N;
    Color px = sum / float(N);
    return BMM_Color_64{To16(px.r), To16(px.g), To16(px.b), To16(alpha)};
}

// Writes the pixel's fragments as G-buffer layers from front to back, each with the channels the
// bitmap has. Needs at least one fragment, sorted nearest first and already shaded.
void ScanlineRenderer::State::WriteLayers(GBufWriter *writer, ULONG present, int x, const std::vector<Fragment> &frags,
                                          const Color &bg, int bgCount) {
    const int N = samplesPerSide * samplesPerSide;
    writer->StartPixel(x);
    for (size_t k = 0; k < frags.size(); ++k) {
        const Fragment &f = frags[k];
        if (k)
            writer->StartNextLayer();
        // The colour behind a layer is the mean of the background and all later fragments,
        // weighted by samples. With counts 2 and 1 and one background sample, the first layer gets
        // the mean of the second and the background, the second the background alone.
        Color behind = bg * float(bgCount);
        int behindCount = bgCount;
        for (size_t m = k + 1; m < frags.size(); ++m)
            behind += frags[m].color * float(frags[m].count), behindCount += frags[m].count;
        Color b = ClampColor(behindCount ? behind / float(behindCount) : bg);
        Color24 bg24 = {To8(b.r), To8(b.g), To8(b.b)};
        // Only a fragment that holds every sample gets 255; partial cover stops at 254 however it
        // rounds. A quarter gives 63.75 + 0.5, so 64.
        BYTE coverage = BYTE(f.count == N ? 255 : std::min(254, int(255.0f * f.count / N + 0.5f)));
        Color c = ClampColor(f.color);
        RealPixel rp = MakeRealPixel(c.r, c.g, c.b);
        DWORD normal = CompressNormal(f.normal);
        WORD renderId = WORD(f.inst), nodeId = 0;
        BYTE mtl = BYTE(instances[f.inst]->mesh->faces[f.face].getMatID() & 0xFF);
        Point2 uv;
        if (present & BMM_CHAN_Z)
            writer->WriteChannelData(GB_Z, &f.z);
        if (present & BMM_CHAN_MTL_ID)
            writer->WriteChannelData(GB_MTL_ID, &mtl);
        if (present & BMM_CHAN_NODE_ID)
            writer->WriteChannelData(GB_NODE_ID, &nodeId);
        if (present & BMM_CHAN_UV)
            writer->WriteChannelData(GB_UV, &uv);
        if (present & BMM_CHAN_NORMAL)
            writer->WriteChannelData(GB_NORMAL, &normal);
        if (present & BMM_CHAN_REALPIX)
            writer->WriteChannelData(GB_REALPIX, &rp);
        if (present & BMM_CHAN_COVERAGE)
            writer->WriteChannelData(GB_COVERAGE, &coverage);
        if (present & BMM_CHAN_BG)
            writer->WriteChannelData(GB_BG, &bg24);
        if (present & BMM_CHAN_NODE_RENDER_ID)
            writer->WriteChannelData(GB_NODE_RENDER_ID, &renderId);
    }
}

// Needs the triangles and lights of BuildPass. Colours are collected for the whole stretch and put
// into the bitmap at the end, while layers are written pixel by pixel.
void ScanlineRenderer::State::RenderLine(int y, int x0, int x1, Bitmap *bm, GBufWriter *writer, Color24 *bgChannel) {
    const int N = samplesPerSide * samplesPerSide;
    std::vector<Sample> samples;
    SampleLine(y, x0, x1, samples);
    ULONG present = bm->ChannelsPresent();
    std::vector<BMM_Color_64> line(x1 - x0 + 1);
    std::vector<Fragment> frags;
    writer->StartLine(y);
    for (int x = x0; x <= x1; ++x) {
        int bgCount = GatherFragments(&samples[size_t(x - x0) * N], x, y, frags);
        for (Fragment &f : frags)
            ShadeFragment(f, x, y);
        // The background is shaded only where some sample sees it.
        float bgAlpha = 0.0f;
        // Where no sample sees the background its plain colour stands in: it has no weight in the
        // pixel, but is what a last layer with nothing behind it records.
        Color bg = bgCount ? ShadeBackground(x, y, bgAlpha) : frp.background;
        line[x - x0] = ResolvePixel(frags, bg, bgAlpha, bgCount);
        // An empty pixel gets no layer, so its background goes straight into the bitmap's channel,
        // which is laid out line by line over the full width.
        if (frags.empty()) {
            if (bgChannel) {
                Color b = ClampColor(bg);
                bgChannel[size_t(y) * width + x] = Color24{To8(b.r), To8(b.g), To8(b.b)};
            }
            continue;
        }
        WriteLayers(writer, present, x, frags, bg, bgCount);
    }
    bm->PutPixels(x0, y, x1 - x0 + 1, line.data());
}

ScanlineRenderer::ScanlineRenderer() {}

ScanlineRenderer::~ScanlineRenderer() {
    delete state;
}

// Copies the parameters, view and default lights, so the caller's need not last, and tells
// objects, atmospherics and effects that a render begins. One or more calls of Render may follow,
// then Close.
int ScanlineRenderer::Open(INode *scene, INode *vnode, ViewParams *viewPar, RendParams &rp, HWND hwnd,
                           DefaultLight *defaultLights, int numDefLights) {
    // A render still open is ended first, so that its participants get their RenderEnd and its
    // state is freed.
    if (state)
        Close(hwnd);
    state = new State;
    state->scene = scene;
    state->vnode = vnode;
    state->hasView = viewPar != nullptr;
    if (viewPar)
        state->view = *viewPar;
    state->rp = rp;
    for (int i = 0; defaultLights && i < numDefLights; ++i)
        state->defaultLights.push_back(defaultLights[i]);
    Interface *ip = GetCOREInterface();
    if (rp.atmospheric)
        for (int i = 0; i < ip->NumAtmospheric(); ++i)
            if (Atmospheric *a = ip->GetAtmospheric(i))
                state->atmos.push_back(a);
    if (rp.effects)
        for (int i = 0; i < ip->NumEffects(); ++i)
            if (Effect *e = ip->GetEffect(i))
                state->effects.push_back(e);
    BeginObjects(scene, rp.firstFrame, state->begun);
    for (Atmospheric *a : state->atmos)
        a->RenderBegin(rp.firstFrame);
    for (Effect *e : state->effects)
        e->RenderBegin(rp.firstFrame);
    return 1;
}

// Renders the frame at t into tobm, then applies the effects. Answers 0 without a preceding Open,
// without a bitmap or when aborted, and 1 otherwise; after an abort the lines already finished
// stay in the bitmap.
int ScanlineRenderer::Render(TimeValue t, Bitmap *tobm, FrameRendParams &frp, HWND hwnd, RendProgressCallback *prog,
                             ViewParams *viewPar) {
    if (!state || !tobm)
        return 0;
    State &s = *state;
    s.width = tobm->Width(), s.height = tobm->Height();
    s.samplesPerSide = antialias ? SCANLINE_SUBSAMPLES : 1;
    s.frp = frp;
    float aspect = tobm->Aspect() > 0.0f ? tobm->Aspect() : 1.0f;
    const ViewParams *vp = viewPar ? viewPar : (s.hasView ? &s.view : nullptr);

    // Gathers the channels before anything is drawn: the base set, those the bitmap already has,
    // and those the active atmospherics and effects ask for.
    ULONG channels = SCANLINE_BASE_CHANNELS | tobm->ChannelsPresent();
    for (Atmospheric *a : s.atmos)
        if (a->Active(t))
            channels |= a->GBufferChannelsRequired(t);
    for (Effect *e : s.effects)
        if (e->Active(t))
            channels |= e->GBufferChannelsRequired(t);
    tobm->CreateChannels(channels);
    GBuffer *gb = tobm->GetGBuffer();
    gb->InitBuffer();
    ULONG type;
    Color24 *bgChannel = static_cast<Color24 *>(tobm->GetChannel(BMM_CHAN_BG, type));

    RenderInfo *ri = tobm->AllocRenderInfo();
    s.info = ri;
    ri->fieldRender = s.rp.fieldRender;
    ri->fieldOdd = s.rp.fieldOrder == 1;
    ri->renderTime[0] = t;
    // The second field lies half a frame after the first: with frameDur 160 and frameDuration 1 it
    // is at t + 80.
    ri->renderTime[1] = s.rp.fieldRender ? t + TimeValue(s.rp.frameDur * frp.frameDuration * 0.5f) : t;
    int x0 = 0, x1 = s.width - 1, y0 = 0, y1 = s.height - 1;
    if (s.rp.rendType == RENDTYPE_REGION || s.rp.rendType == RENDTYPE_REGIONCROP) {
        // A region is cut to the bitmap, as its limits index lines and pixels directly.
        x0 = std::max(0, frp.regxmin), x1 = std::min(s.width - 1, frp.regxmax);
        y0 = std::max(0, frp.regymin), y1 = std::min(s.height - 1, frp.regymax);
    }
    ri->regxmin = x0, ri->regxmax = x1, ri->regymin = y0, ri->regymax = y1;

    s.gc.renderer = this;
    s.gc.antialias = antialias;
    s.gc.frameDur = frp.frameDuration;
    s.gc.globalLightLevel = frp.globalLightLevel;
    s.gc.atmos = s.atmos.empty() ? nullptr : s.atmos.front();
    s.gc.fieldRender = s.rp.fieldRender;
    s.gc.field_order = s.rp.fieldOrder;

    GBufWriter *writer = gb->CreateWriter();
    int fields = s.rp.fieldRender ? 2 : 1;
    // Counts the lines of the whole frame. With fields each pass does only its own lines, so done
    // runs on through both passes.
    int total = y1 >= y0 ? y1 - y0 + 1 : 0, done = 0;
    bool aborted = false;
    for (int f = 0; f < fields && !aborted; ++f) {
        s.field = f;
        // The order matters from here: field and time choose the matrices SetupView fills, the
        // atmospherics are brought to that time, and BuildPass then needs the finished view.
        s.time = ri->renderTime[f];
        s.gc.time = s.time;
        s.gc.first_field = f == 0;
        s.SetupView(s.time, vp, aspect);
        // Without fields the second slot gets the same matrices, so a reader of either field finds
        // the frame's view.
        if (fields == 1)
            ri->worldToCam[1] = ri->worldToCam[0], ri->camToWorld[1] = ri->camToWorld[0];
        Interval valid = FOREVER;
        for (Atmospheric *a : s.atmos)
            a->Update(s.time, valid);
        s.BuildPass(s.time);
        if (prog && s.rp.fieldRender)
            prog->SetCurField(f);
        for (int y = y0; y <= y1; ++y) {
            if (ri->FieldOfLine(y) != f)
                continue;
            s.RenderLine(y, x0, x1, tobm, writer, bgChannel);
            ++done;
            if (prog && prog->Progress(done, total) == RENDPROG_ABORT) {
                aborted = true;
                break;
            }
        }
    }
    // Done before the effects run, and after an abort too, as the loops above are only left by
    // break.
    gb->DestroyWriter(writer);

    if (!aborted) {
        // The effects see the render context of the last pass (with fields, the
        // second field's); the bitmap's render information holds both fields.
        EffectAbort abortCb(prog);
        for (Effect *e : s.effects) {
            if (!e->Active(t))
                continue;
            Interval valid = FOREVER;
            e->Update(t, valid);
            e->Apply(t, tobm, &s.gc, &abortCb);
            // The effects after the one that was aborted are not applied, and the render as a
            // whole answers 0.
            if (abortCb.aborted) {
                aborted = true;
                break;
            }
        }
    }
    // Only now, because the effects reach the instances through the global context.
    s.FreePass();
    s.info = nullptr;
    return aborted ? 0 : 1;
}

// Ends what Open began, with the same time as the RenderBegin calls, and does nothing when no
// render is open.
void ScanlineRenderer::Close(HWND hwnd) {
    if (!state)
        return;
    for (GeomObject *obj : state->begun)
        obj->RenderEnd(state->rp.firstFrame);
    for (Atmospheric *a : state->atmos)
        a->RenderEnd(state->rp.firstFrame);
    for (Effect *e : state->effects)
        e->RenderEnd(state->rp.firstFrame);
    delete state;
    state = nullptr;
}

void ScanlineRenderer::ResetParams() {
    antialias = TRUE;
}

// Takes over the setting only; a render open on this renderer is not carried to the copy.
RefTargetHandle ScanlineRenderer::Clone(RemapDir &remap) {
    ScanlineRenderer *r = new ScanlineRenderer;
    r->antialias = antialias;
    return r;
}

IOResult ScanlineRenderer::Save(ISave *isave) {
    return chunkfields::FieldWriter().I32(antialias ? 1 : 0).Chunk(isave, kAntialiasChunk);
}

IOResult ScanlineRenderer::Load(ILoad *iload) {
    return chunkfields::WalkChunks(iload, [&](USHORT id) {
        int32_t on = 0;
        // Other chunks are answered with true and left unread, so files holding more than this
        // setting still load.
        if (id != kAntialiasChunk)
            return true;
        // A failed read is reported before antialias is touched, so the old setting stays.
        if (!chunkfields::ChunkFields(iload).I32(on))
            return false;
        antialias = on ? TRUE : FALSE;
        return true;
    });
}
