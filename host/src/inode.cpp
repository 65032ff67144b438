#include "host/inode.h"

#include <algorithm>
#include <cstring>

#include "host/control.h"
#include "host/interface.h"
#include "host/lefields.h"
#include "host/mtl.h"
#include "host/particle.h"
#include "host/spacewarp.h"
#include "growth.h"

namespace {

// Scene-file chunks of a node.
const USHORT NODE_NAME_CHUNK = 0x0100;
const USHORT NODE_DISPLAY_CHUNK = 0x0110;
const USHORT NODE_TM_CHUNK = 0x0120;
const USHORT NODE_CHILDREN_CHUNK = 0x0130;

IOResult WriteBytes(ISave *isave, const std::vector<BYTE> &bytes) {
    ULONG written;
    return isave->Write(bytes.data(), ULONG(bytes.size()), &written);
}

}  // namespace

INode::INode() {}

INode::~INode() {
    Interface *ip = GetCOREInterface();
    // A node of the scene takes its name out; its children stay in the scene
    // under its parent, or leave it with their names when it has none.
    bool inScene = ip->NamesKept() && ip->InScene(this);
    // An index built meanwhile (a controller's or a listener's call while
    // the children move) saw this node and its children twice: it goes.
    size_t builds = ip->NameBuilds();
    if (inScene)
        ip->NamesLeft(this, false);
    ip->NodeGone(this);
    INode *up = parent;
    // Children move up, keeping their place in the world. The parent's place
    // for them is made first; without the memory for it they stay without a
    // parent (and leave the scene).
    if (up && !MakeRoom(up->children, children.size()))
        up = nullptr;
    for (INode *c : children) {
        Matrix3 world = c->GetNodeTM(0);
        c->parent = nullptr;
        if (up) {
            up->children.push_back(c);
            c->parent = up;
            c->SetLocalTM(world * Inverse(up->GetNodeTM(0)));
        } else {
            if (inScene)
                ip->NamesLeft(c, true);
            c->SetLocalTM(world);
        }
    }
    children.clear();
    Unlink();
    if (ip->NameBuilds() != builds)
        ip->ForgetNames();
    DeleteAllRefsFromMe();
}

// The node leaves its parent's children: a node deleted as the last child (a
// reset deletes so) leaves in one step.
void INode::Unlink() {
    if (!parent)
        return;
    auto &siblings = parent->children;
    auto at = std::find(siblings.rbegin(), siblings.rend(), this);
    if (at != siblings.rend())
        siblings.erase(std::next(at).base());
    parent = nullptr;
}

void INode::SetName(const char *s) {
    if (!s)
        s = "";
    if (name == s)
        return;
    // Without the memory for the new name the node keeps its old one.
    if (!HasMemoryFor(kSmallGrowth))
        return;
    std::string old;
    try {
        old = name;
        name = s;
    } catch (const std::bad_alloc &) {
        return;
    }
    GetCOREInterface()->NameChanged(this, old);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
}

INode *INode::GetChildNode(int i) {
    return i >= 0 && i < int(children.size()) ? children[i] : nullptr;
}

void INode::AttachChild(INode *child, int keepTM) {
    if (!child || child->isRoot)
        return;
    for (INode *n = this; n; n = n->parent)
        if (n == child)
            return;
    // The place for the child is made first: without the memory for it, the
    // child stays where it was.
    if (!MakeRoom(children))
        return;
    Interface *ip = GetCOREInterface();
    bool kept = ip->NamesKept();
    bool wasInScene = kept && ip->InScene(child);
    bool inScene = kept && (this == ip->root || ip->InScene(this));
    Matrix3 world = child->GetNodeTM(0);
    if (wasInScene && !inScene)
        ip->NamesLeft(child, true);
    child->Unlink();
    children.push_back(child);
    child->parent = this;
    if (inScene && !wasInScene)
        ip->NamesEntered(child, true);
    if (keepTM)
        child->SetLocalTM(world * Inverse(GetNodeTM(0)));
    child->NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

void INode::Detach(TimeValue t, int keepTM) {
    INode *root = GetCOREInterface()->GetRootNode();
    if (isRoot || !root || parent == root)
        return;
    root->AttachChild(this, keepTM);
}

void INode::SetObjectRef(Object *o) {
    if (o == object)
        return;
    ReplaceReference(0, o);
    NotifyDependents(FOREVER, 0, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

ObjectState INode::EvalWorldState(TimeValue t, BOOL evalHidden) {
    if (!object || (!evalHidden && hidden))
        return ObjectState();
    // A particle system is brought to t for this node before its pipeline runs.
    // Its tables hold the space warps bound to this node.
    if (SimpleParticle *sp = GetSimpleParticle(GetParticleInterface(object))) {
        ApplySpaceWarps(this, sp);
        sp->Update(t, this);
    }
    return object->Eval(t);
}

void INode::SetProperty(ULONG id, void *data) {
    // Without the memory for a new entry the property is left out.
    if (!HasMemoryFor(kSmallGrowth))
        return;
    try {
        properties[id] = data;
    } catch (const std::bad_alloc &) {
    }
}

void *INode::GetProperty(ULONG id) {
    auto it = properties.find(id);
    return it == properties.end() ? nullptr : it->second;
}

void INode::SetMtl(Mtl *m) {
    if (m == mtl)
        return;
    ReplaceReference(1, m);
    NotifyDependents(FOREVER, 0, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

Matrix3 INode::ParentTM(TimeValue t) {
    return parent ? parent->GetNodeTM(t) : Matrix3();
}

Matrix3 INode::GetNodeTM(TimeValue t, Interval *valid) {
    Matrix3 tm = parent ? parent->GetNodeTM(t, valid) : Matrix3();
    if (!tmControl)
        return localTM * tm;
    Interval iv = FOREVER;
    tmControl->GetValue(t, &tm, iv, CTRL_RELATIVE);
    if (valid)
        *valid &= iv;
    return tm;
}

void INode::SetNodeTM(TimeValue t, const Matrix3 &tm) {
    Matrix3 local = tm * Inverse(ParentTM(t));
    // Animating a node's transform needs keys: a node without its controller gets it.
    if (!tmControl && Animating())
        GetTMController();
    if (tmControl) {
        // The controller's change message reaches the dependents through this node.
        tmControl->SetValue(t, &local);
        return;
    }
    localTM = local;
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

void INode::SetLocalTM(const Matrix3 &local) {
    localTM = local;
    if (tmControl) {
        Matrix3 m = local;
        tmControl->SetValue(0, &m);
    }
}

Control *INode::GetTMController() {
    if (tmControl)
        return tmControl;
    Control *c = NewDefaultMatrix3Controller();
    if (!c)
        return nullptr;
    // The current transform, not a key: the node is not being animated here.
    BOOL animating = Animating();
    if (animating)
        AnimateOff();
    c->SetValue(0, &localTM);
    if (animating)
        AnimateOn();
    MakeRefByID(FOREVER, 2, c);
    return tmControl;
}

void INode::SetTMController(Control *c) {
    if (!c || c == tmControl || c->SuperClassID() != CTRL_MATRIX3_CLASS_ID)
        return;
    ReplaceReference(2, c);
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

RefResult INode::NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID, RefMessage message) {
    if (hTarget && hTarget == tmControl && message == REFMSG_CHANGE)
        partID = PART_TM;
    return REF_SUCCEED;
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval *valid) {
    Matrix3 offset = QuatToMatrix(offsetRot);
    offset.SetTrans(offsetPos);
    return offset * GetNodeTM(t, valid);
}

Matrix3 INode::GetObjTMBeforeWSM(TimeValue t, Interval *valid) {
    return GetObjectTM(t, valid);
}

Matrix3 INode::GetObjTMAfterWSM(TimeValue t, Interval *valid) {
    return GetObjectTM(t, valid);
}

void INode::SetObjOffsetPos(const Point3 &p) {
    offsetPos = p;
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

void INode::SetObjOffsetRot(const Quat &q) {
    offsetRot = q;
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

RefTargetHandle INode::GetReference(int i) {
    if (i == 0)
        return object;
    if (i == 1)
        return mtl;
    if (i == 2)
        return tmControl;
    return nullptr;
}

void INode::SetReference(int i, RefTargetHandle rtarg) {
    // A target of the wrong kind (from a damaged scene file) is not taken.
    if (i == 0) {
        object = dynamic_cast<Object *>(rtarg);
        if (rtarg && !object)
            rtarg->RemoveDependent(this);
    } else if (i == 1) {
        mtl = dynamic_cast<Mtl *>(rtarg);
        if (rtarg && !mtl)
            rtarg->RemoveDependent(this);
    } else if (i == 2) {
        Control *c = dynamic_cast<Control *>(rtarg);
        tmControl = c && c->SuperClassID() == CTRL_MATRIX3_CLASS_ID ? c : nullptr;
        if (rtarg && !tmControl)
            rtarg->RemoveDependent(this);
    }
}

Animatable *INode::SubAnim(int i) {
    return GetReference(i);
}

std::string INode::SubAnimName(int i) {
    if (i == 0)
        return "Object";
    if (i == 1)
        return "Material";
    if (i == 2)
        return "Transform";
    return "";
}

IOResult INode::Save(ISave *isave) {
    // Without the memory for a chunk's bytes the save fails.
    try {
        return SaveChunks(isave);
    } catch (const std::bad_alloc &) {
        return IO_ERROR;
    }
}

IOResult INode::SaveChunks(ISave *isave) {
    IOResult res;
    isave->BeginChunk(NODE_NAME_CHUNK);
    res = isave->WriteCString(name.c_str());
    isave->EndChunk();
    if (res != IO_OK)
        return res;

    std::vector<BYTE> bytes;
    lefields::Append<uint32_t>(bytes, wireColor);
    lefields::Append<uint32_t>(bytes,
                               (hidden ? 1u : 0u) | (groupHead ? 2u : 0u) | (groupMember ? 4u : 0u));  // display flags
    lefields::Append<uint32_t>(bytes, renderID);
    isave->BeginChunk(NODE_DISPLAY_CHUNK);
    res = WriteBytes(isave, bytes);
    isave->EndChunk();
    if (res != IO_OK)
        return res;

    bytes.clear();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            lefields::Append<float>(bytes, localTM[r][c]);
    for (int c = 0; c < 3; ++c)
        lefields::Append<float>(bytes, offsetPos[c]);
    for (int c = 0; c < 4; ++c)
        lefields::Append<float>(bytes, offsetRot[c]);
    isave->BeginChunk(NODE_TM_CHUNK);
    res = WriteBytes(isave, bytes);
    isave->EndChunk();
    if (res != IO_OK)
        return res;

    bytes.clear();
    lefields::Append<uint32_t>(bytes, (unsigned long)children.size());
    for (INode *c : children)
        lefields::Append<uint32_t>(bytes, (unsigned long)isave->GetRefID(c));
    isave->BeginChunk(NODE_CHILDREN_CHUNK);
    res = WriteBytes(isave, bytes);
    isave->EndChunk();
    return res;
}

IOResult INode::Load(ILoad *iload) {
    // Without the memory for a chunk's body the load fails.
    try {
        return LoadChunks(iload);
    } catch (const std::bad_alloc &) {
        return IO_ERROR;
    }
}

IOResult INode::LoadChunks(ILoad *iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        USHORT id = iload->CurChunkID();
        std::vector<BYTE> body;
        if (id == NODE_NAME_CHUNK) {
            char *text;
            res = iload->ReadCStringChunk(&text);
            if (res == IO_OK) {
                std::string old;
                try {
                    old = name;
                    name = text;
                } catch (const std::bad_alloc &) {
                    res = IO_ERROR;
                }
                if (res == IO_OK)
                    GetCOREInterface()->NameChanged(this, old);
            }
        } else if (id == NODE_DISPLAY_CHUNK || id == NODE_TM_CHUNK || id == NODE_CHILDREN_CHUNK) {
            // The length was checked against the file: the body is there to read.
            body.resize(iload->CurChunkLength());
            ULONG nread;
            res = iload->Read(body.data(), ULONG(body.size()), &nread);
        }
        if (res == IO_OK && id == NODE_DISPLAY_CHUNK) {
            if (body.size() < 12)
                res = IO_ERROR;
            else
                wireColor = lefields::Decode<uint32_t>(&body[0]),
                hidden = (lefields::Decode<uint32_t>(&body[4]) & 1) != 0,
                groupHead = (lefields::Decode<uint32_t>(&body[4]) & 2) != 0,
                groupMember = (lefields::Decode<uint32_t>(&body[4]) & 4) != 0,
                renderID = WORD(lefields::Decode<uint32_t>(&body[8]));
        } else if (res == IO_OK && id == NODE_TM_CHUNK) {
            if (body.size() < 19 * 4) {
                res = IO_ERROR;
            } else {
                const BYTE *p = body.data();
                for (int r = 0; r < 4; ++r)
                    localTM[r] = Point3(lefields::Decode<float>(p + 12 * r), lefields::Decode<float>(p + 12 * r + 4),
                                        lefields::Decode<float>(p + 12 * r + 8));
                p += 48;
                offsetPos =
                    Point3(lefields::Decode<float>(p), lefields::Decode<float>(p + 4), lefields::Decode<float>(p + 8));
                offsetRot = Quat(lefields::Decode<float>(p + 12), lefields::Decode<float>(p + 16),
                                 lefields::Decode<float>(p + 20), lefields::Decode<float>(p + 24));
            }
        } else if (res == IO_OK && id == NODE_CHILDREN_CHUNK) {
            unsigned long n = body.size() >= 4 ? lefields::Decode<uint32_t>(&body[0]) : 0;
            // The count must match the ids present, and a node names its children once.
            if (body.size() < 4 || n != (body.size() - 4) / 4 || childrenLoaded) {
                res = IO_ERROR;
            } else {
                childrenLoaded = true;
                loadedChildren.assign(n, nullptr);
                for (unsigned long i = 0; i < n; ++i)
                    iload->RecordBackpatch(int(lefields::Decode<uint32_t>(&body[4 + 4 * i])), &loadedChildren[i]);
            }
        }
        IOResult closed = iload->CloseChunk();
        if (res != IO_OK)
            return res;
        if (closed != IO_OK)
            return closed;
    }
    return res == IO_END ? IO_OK : res;
}
