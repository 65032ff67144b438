// The scene node: a named place in the scene hierarchy with a transform, the
// object it shows (reference 0), its material (reference 1) and the
// controller of its transform (reference 2, see GetTMController). A node tells
// its dependents when its name changes (REFMSG_NODE_NAMECHANGE), when its
// object or material is exchanged (REFMSG_SUBANIM_STRUCTURE_CHANGED), when
// its transform changes (REFMSG_CHANGE, PART_TM) and when it is selected or
// deselected (REFMSG_NODE_SELECTION_CHANGED).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "host/api.h"
#include "host/maths.h"
#include "host/object.h"
#include "host/ref.h"

class Mtl;
class Control;

#define NODE_CLASS_ID Class_ID(0x00000001, 0)

class HOST_API INode : public ReferenceTarget {
public:
    INode();
    // Leaves its parent; its children move to that parent, keeping their
    // place in the world; a selected node leaves the selection.
    ~INode() override;

    std::string GetClassName() override { return "Node"; }
    Class_ID ClassID() override { return NODE_CLASS_ID; }
    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    // A node stays in the scene when the last reference to it goes.
    int AutoDelete() override { return REF_STOP; }

    virtual const char *GetName() { return name.c_str(); }
    virtual void SetName(const char *s);

    virtual BOOL IsRootNode() { return isRoot ? TRUE : FALSE; }
    virtual INode *GetParentNode() { return parent; }
    virtual int NumberOfChildren() { return int(children.size()); }
    virtual INode *GetChildNode(int i);
    // Makes child the last child of this node, taking it from its old parent.
    // With keepTM its world transform stays, else its transform relative to
    // the parent. Nothing happens for a child that is this node, an ancestor
    // of it or the root.
    virtual void AttachChild(INode *child, int keepTM = 1);
    // Makes the node a child of the scene root.
    virtual void Detach(TimeValue t, int keepTM = 1);

    virtual Object *GetObjectRef() { return object; }
    virtual void SetObjectRef(Object *o);
    // The node's object evaluated at t (no object: an empty state).
    virtual ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);
    virtual Mtl *GetMtl() { return mtl; }
    virtual void SetMtl(Mtl *m);

    // The node's own transform in world space, and the object's: the object
    // offset (rotation, then translation) applied before the node transform.
    virtual Matrix3 GetNodeTM(TimeValue t, Interval *valid = nullptr);
    virtual void SetNodeTM(TimeValue t, const Matrix3 &tm);
    virtual Matrix3 GetObjectTM(TimeValue t, Interval *valid = nullptr);
    virtual Matrix3 GetObjTMBeforeWSM(TimeValue t, Interval *valid = nullptr);
    virtual Matrix3 GetObjTMAfterWSM(TimeValue t, Interval *valid = nullptr);
    virtual Point3 GetObjOffsetPos() { return offsetPos; }
    virtual void SetObjOffsetPos(const Point3 &p);
    virtual Quat GetObjOffsetRot() { return offsetRot; }
    virtual void SetObjOffsetRot(const Quat &q);
    // The controller of the node's transform relative to its parent (super
    // class CTRL_MATRIX3_CLASS_ID). A node that has none yet is given the
    // host's transform controller holding its current transform, so there
    // always is one. The node's transform at t is the controller's value over
    // the parent's (GetValue, CTRL_RELATIVE), and its validity narrows
    // GetNodeTM's; SetNodeTM goes through the controller's SetValue (a
    // SetNodeTM in animate mode gives the node its controller first).
    virtual Control *GetTMController();
    // Nothing for null or a controller of another super class.
    virtual void SetTMController(Control *c);

    virtual DWORD GetWireColor() { return wireColor; }
    virtual void SetWireColor(DWORD color) { wireColor = color; }
    virtual int Selected() { return selected ? 1 : 0; }
    // A member of a group: a child of its group head (see IsGroupHead).
    virtual BOOL IsGroupMember() { return groupMember; }
    virtual void SetGroupMember(BOOL on) { groupMember = on != FALSE; }
    virtual int IsHidden(DWORD hflags = 0, BOOL forRenderer = FALSE) { return hidden ? 1 : 0; }
    virtual void Hide(BOOL onOff) { hidden = onOff != FALSE; }
    // A frozen node is drawn in the host's freeze colour and cannot be picked.
    virtual int IsFrozen() { return frozen ? 1 : 0; }
    virtual void Freeze(BOOL onOff) { frozen = onOff != FALSE; }
    // The head of a group: the node that stands for the group's members below it.
    virtual BOOL IsGroupHead() { return groupHead ? TRUE : FALSE; }
    virtual void SetGroupHead(BOOL onOff) { groupHead = onOff != FALSE; }
    // The node's visibility (1 fully visible, 0 or less invisible); not animated here.
    virtual float GetVisibility(TimeValue t, Interval *valid = nullptr) { return visibility; }
    virtual void SetVisibility(TimeValue t, float v) { visibility = v; }
    // Whether shadows fall on the node's surfaces when it is rendered (on for a
    // new node; not animated and not saved here).
    virtual BOOL RcvShadows() { return rcvShadows ? TRUE : FALSE; }
    virtual void SetRcvShadows(BOOL onOff) { rcvShadows = onOff != FALSE; }
    // The renderer's number of the node; 0xFFFF when none was given.
    virtual WORD GetRenderID() { return renderID; }
    virtual void SetRenderID(WORD id) { renderID = id; }

    // Properties a plug-in sets on a node by id, kept with the node while the
    // scene runs (not saved). GetProperty answers null for one never set.
    virtual void SetProperty(ULONG id, void *data);
    virtual void *GetProperty(ULONG id);

    int NumRefs() override { return 3; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    int NumSubs() override { return 3; }
    Animatable *SubAnim(int i) override;
    std::string SubAnimName(int i) override;
    int SubNumToRefNum(int subNum) override { return subNum >= 0 && subNum <= 2 ? subNum : -1; }
    // A change of the transform controller reaches the dependents as a change of PART_TM.
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override;

    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

private:
    friend class Interface;
    friend struct SceneLoader;
    Matrix3 ParentTM(TimeValue t);
    // The transform relative to the parent, through the controller when there is one.
    void SetLocalTM(const Matrix3 &local);
    void Unlink();
    IOResult SaveChunks(ISave *isave);
    IOResult LoadChunks(ILoad *iload);

    std::string name;
    bool isRoot = false;
    INode *parent = nullptr;
    std::vector<INode *> children;
    Object *object = nullptr;
    Mtl *mtl = nullptr;
    Control *tmControl = nullptr;
    Matrix3 localTM;  // relative to the parent, while there is no controller
    Point3 offsetPos;
    Quat offsetRot;
    DWORD wireColor = RGB(0x80, 0x80, 0x80);
    bool selected = false;
    bool hidden = false;
    bool groupMember = false;
    bool frozen = false;
    bool groupHead = false;
    float visibility = 1.0f;
    bool rcvShadows = true;
    WORD renderID = 0xFFFF;
    // Children as a scene file names them, until the loader has checked them.
    std::vector<void *> loadedChildren;
    bool childrenLoaded = false;
    std::map<ULONG, void *> properties;
};

// Node property (a BOOL in the data pointer): the node keeps a copy of its
// render mesh between RenderBegin and RenderEnd, for a plug-in that reads it.
#define NODE_PROP_KEEP_RENDER_MESH 0x100
