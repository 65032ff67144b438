// Geometry: objects that render as triangle meshes. A renderer asks each
// geometry object of the scene for its mesh at the render time and for the
// view it is rendered in (some objects, particle systems, build their mesh to
// face the camera). TriObject is the plain object that holds one mesh.
#pragma once

#include "host/api.h"
#include "host/maths.h"
#include "host/mesh.h"
#include "host/object.h"

class INode;

// The view a render mesh is built for.
class View {
public:
    virtual ~View() {}
    // The world-to-view transform of the render (camera space).
    Matrix3 worldToView;
    float screenW = 640.0f, screenH = 480.0f;
    int projType = 0;  // 0 perspective, 1 parallel
    float fov = 0.785398f;
    // Where a view-space point lands on the screen, in pixels.
    virtual Point2 ViewToScreen(Point3 p) = 0;
    // TRUE when the user asked the render to stop.
    virtual BOOL CheckForRenderAbort() { return FALSE; }
};

class HOST_API GeomObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    int IsRenderable() override { return 1; }
    // A render that shows this object opens and closes (once per object,
    // however many nodes show it).
    virtual int RenderBegin(TimeValue t, ULONG flags = 0) { return 0; }
    virtual int RenderEnd(TimeValue t) { return 0; }
    // The mesh to render at t, in the object's space. needDelete tells the
    // caller to delete it after the render. The default has no mesh.
    virtual Mesh *GetRenderMesh(TimeValue t, INode *inode, View &view, BOOL &needDelete) {
        needDelete = FALSE;
        return nullptr;
    }
};

#define TRIOBJ_CLASS_ID Class_ID(0x00000009, 0)
#define triObjectClassID TRIOBJ_CLASS_ID

// The interface an object answers when it has a surface that can carry
// particles (a mesh): the creation of a particle system takes such a node
// as its emitter.
#define I_EMITTER_CAPABLE 0x1040

class HOST_API TriObject : public GeomObject {
public:
    std::string GetClassName() override { return "Mesh"; }
    Class_ID ClassID() override { return TRIOBJ_CLASS_ID; }
    Mesh *GetRenderMesh(TimeValue t, INode *inode, View &view, BOOL &needDelete) override {
        needDelete = FALSE;
        return &mesh;
    }
    Mesh &GetMesh() { return mesh; }
    // A mesh object is one already.
    int CanConvertToType(Class_ID obtype) override { return obtype == triObjectClassID ? 1 : 0; }
    Object *ConvertToType(TimeValue t, Class_ID obtype) override { return obtype == triObjectClassID ? this : nullptr; }
    // In the viewports: the mesh's visible edges, in the colour set for the node.
    int Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) override;
    void GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) override;
    void GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) override;
    // Picking tests the faces, seen from the view.
    int HitTest(TimeValue t, INode *inode, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) override;
    void *GetInterface(ULONG id) override { return id == I_EMITTER_CAPABLE ? this : GeomObject::GetInterface(id); }
    BOOL HasUVW() override { return mesh.HasTVerts(); }
    // On: a mesh without texture coordinates gets generated ones (box
    // projection) and the dependents hear of the change. Off keeps what is there.
    void SetGenUVW(BOOL sw) override;
    // The mesh in scene files (host/meshio.h); a copy clones it.
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    Mesh mesh;
};

HOST_API TriObject *CreateNewTriObject();
