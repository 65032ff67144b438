// The track view's tree: nodes whose items are further nodes or controllers
// (any animatable target filed there, such as a parameter block), each item
// named and keyed by a Class_ID. A node holds its items by reference, so an
// item whose target is deleted leaves the node.
#pragma once

#include <string>
#include <vector>

#include "host/api.h"
#include "host/ref.h"

#define TVNODE_APPEND -1
#define TRACKVIEW_NODE_CLASS_ID Class_ID(0x00000008, 0x00000001)

class HOST_API ITrackViewNode : public ReferenceTarget {
public:
    explicit ITrackViewNode(BOOL hidden = FALSE) : hidden(hidden != FALSE) {}
    ~ITrackViewNode() override;

    std::string GetClassName() override { return "Track View Node"; }
    Class_ID ClassID() override { return TRACKVIEW_NODE_CLASS_ID; }

    // Items go in at pos (TVNODE_APPEND or past the end: at the end).
    // Without memory for the item (or its reference) nothing is added.
    void AddNode(ITrackViewNode *node, const char *name, Class_ID cid, int pos = TVNODE_APPEND);
    void AddController(ReferenceTarget *c, const char *name, Class_ID cid, int pos = TVNODE_APPEND);
    // The index of the first item with the Class_ID, -1 when none.
    int FindItem(Class_ID cid);
    void RemoveItem(int i);
    void RemoveItem(Class_ID cid);
    int NumItems() {
        Purge();
        return int(items.size());
    }
    // Null when the item is not a controller (or a node), or i is out of range.
    ReferenceTarget *GetController(int i);
    ReferenceTarget *GetController(Class_ID cid) { return GetController(FindItem(cid)); }
    ITrackViewNode *GetNode(int i);
    ITrackViewNode *GetNode(Class_ID cid) { return GetNode(FindItem(cid)); }
    std::string GetName(int i);
    void SetName(int i, const char *name);
    Class_ID GetItemClassID(int i);
    BOOL IsHidden() { return hidden ? TRUE : FALSE; }

    int NumRefs() override { return int(items.size()); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override;

private:
    struct Item {
        ReferenceTarget *target;
        std::string name;
        Class_ID cid;
        bool isNode;
    };
    void Purge();
    void Insert(ReferenceTarget *t, const char *name, Class_ID cid, int pos, bool isNode);
    std::vector<Item> items;
    bool hidden;
};

HOST_API ITrackViewNode *CreateITrackViewNode(BOOL hidden = FALSE);
