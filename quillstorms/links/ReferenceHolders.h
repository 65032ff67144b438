// The particle object's links to other scene things. The object's own
// reference list holds only its parameter block; each kind of link lives in a
// small holder embedded in the object, which makes the host references,
// hears the host's messages and tells its owner what changed through the
// owner's invalidations and rollup refreshes. The host neither saves nor
// clones these references: the owner writes the holders' node lists in its
// own scene chunks and asks every holder to relink after a load or a clone.
#pragma once

#include <string>

#include "host/inode.h"
#include "host/light.h"
#include "host/ref.h"
#include "host/tab.h"
#include "quillstorms/QuillstormsExport.h"

class QuillstormsObject;
class Mtl;
class Object;

class QUILLSTORMS_API SceneReferenceHolder : public ReferenceTarget {
public:
    // Set once, by the owner's constructor.
    void SetOwner(QuillstormsObject *o) { owner = o; }
    QuillstormsObject *GetOwner() const { return owner; }
    // Embedded in the owner: never deleted through the reference system.
    int AutoDelete() override { return REF_STOP; }
    void DeleteThis() override {}

protected:
    // Whether target already counts this holder among its dependents.
    BOOL References(ReferenceTarget *target) const;
    QuillstormsObject *owner = nullptr;
};

// target as a scene node, or null when it is none (an entry of a scene file
// that names something else).
INode *AsNode(RefTargetHandle target);

// The emitter node, its object and its material: references 0, 1 and 2,
// whose pointers live in the owner.
class QUILLSTORMS_API EmitterNodeHolder : public SceneReferenceHolder {
public:
    ~EmitterNodeHolder() override;
    // Makes node (may be null) the emitter, renames the owner's node after it
    // (unless rename is false) and drops what depends on the emitter; nothing
    // when node is already it. False, and nothing changed, when there is no
    // memory for the owner node's new name.
    bool SetEmitter(INode *node, bool rename = true);
    void Relink();

    int NumRefs() override { return 3; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

private:
    // The name the owner's node takes after emitter into name (left empty
    // when the node keeps its own); false without memory for it.
    bool OwnerNodeName(INode *emitter, std::string &name);
};

// The picked reference object (a helper node), or none.
class QUILLSTORMS_API ReferenceObjectHolder : public SceneReferenceHolder {
public:
    ~ReferenceObjectHolder() override;
    void SetNode(INode *n);
    INode *GetNode() const { return node; }
    int HasNode() const { return node ? 1 : 0; }
    const char *GetNodeName();
    void Relink();

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? node : nullptr; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    // Filled straight from a scene file or a clone, before Relink.
    INode *node = nullptr;
};

// A table of nodes in the order the user built it.
class QUILLSTORMS_API NodeTableHolder : public SceneReferenceHolder {
public:
    int Count() const { return nodes.Count(); }
    INode *GetNode(int i) const { return i >= 0 && i < nodes.Count() ? nodes[i] : nullptr; }
    void SetNode(int i, INode *n) {
        if (i >= 0 && i < nodes.Count())
            nodes[i] = n;
    }
    int IndexOf(INode *n) const;
    const char *GetNodeName(int i) const;

    // Sized and cleared by a scene load before the ids are patched in.
    Tab<INode *> nodes;

protected:
    void RemoveNullEntries();
};

// The picked lights and the light descriptions made from them, which light
// the emitter surface in the emitter's object space.
class QUILLSTORMS_API SceneLightList : public NodeTableHolder {
public:
    ~SceneLightList() override;
    void AddLight(INode *n);
    void RemoveLight(int i);
    int NumLightDescs() const { return descs.Count(); }
    ObjLightDesc *GetLightDesc(int i) const { return i >= 0 && i < descs.Count() ? descs[i] : nullptr; }
    int FindLightDesc(INode *n) const;
    // Builds the descriptions on first use, loads the projector maps' files
    // and updates every description at t; answers 1.
    int UpdateLights(TimeValue t);
    // Gives every description the transform into the emitter's space; answers 1.
    int UpdateViewParams(const Matrix3 &worldToCam);
    void BuildLightDescs();
    void FreeLightDescs();
    BOOL DescsValid() const { return descsValid; }
    void Relink();

    int NumRefs() override { return Count(); }
    RefTargetHandle GetReference(int i) override { return GetNode(i); }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    int RenderEnd(TimeValue t) override;

private:
    void DropDescOf(INode *n);
    Tab<ObjLightDesc *> descs;
    BOOL ownsDescs = FALSE;
    BOOL descsValid = FALSE;
};

// The rendering context of the light description updates: the host's ambient
// colour times its global light level, read at time 0.
class LightRendContext : public RendContext {
public:
    int Progress(int done, int total) const override { return 1; }
    Color GlobalLightLevel() const override;
};

#include "quillstorms/links/InstanceObjectList.h"
