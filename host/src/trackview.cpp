/*
 * Keeps an ordered list of named references, each tagged with a class ID and marked as a node or a
 * controller. Additions pass through Insert, which makes the reference before placing the item.
 * Lookups and edits by index purge dead items first, so an index a caller kept may shift once a
 * target dies.
 */
#include "host/trackview.h"

#include <new>

#include "room.h"

// Runs here, while items still exists and virtual calls still reach this class's SetReference.
ITrackViewNode::~ITrackViewNode() {
    DeleteAllRefsFromMe();
}

// Items whose target was deleted are dropped before any other work, so that
// positions count live items only.
void ITrackViewNode::Purge() {
    // Walks backwards, so an erase shifts only items already checked.
    for (size_t i = items.size(); i-- > 0;)
        if (!items[i].target)
            items.erase(items.begin() + i);
}

void ITrackViewNode::Insert(ReferenceTarget *t, const char *name, Class_ID cid, int pos, bool isNode) {
    Purge();
    if (!t)
        return;
    // A position out of range appends: with three items, both -1 and 7 give 3.
    int at = pos < 0 || pos > int(items.size()) ? int(items.size()) : pos;
    // The new reference is made at the end, then moved into place; the room
    // made first serves both, so neither needs memory.
    Item fresh{nullptr, std::string(), cid, isNode};
    if (!RoomForOne(items) || !AssignText(fresh.name, name))
        return;
    items.push_back(std::move(fresh));
    // The slot must exist before this call, which fills its target through SetReference; on
    // failure the empty slot is taken off again.
    if (MakeRefByID(FOREVER, int(items.size()) - 1, t) != REF_SUCCEED) {
        items.pop_back();
        return;
    }
    Item item = std::move(items.back());
    items.pop_back();
    items.insert(items.begin() + at, std::move(item));
}

void ITrackViewNode::AddNode(ITrackViewNode *node, const char *name, Class_ID cid, int pos) {
    Insert(node, name, cid, pos, true);
}

void ITrackViewNode::AddController(ReferenceTarget *c, const char *name, Class_ID cid, int pos) {
    Insert(c, name, cid, pos, false);
}

int ITrackViewNode::FindItem(Class_ID cid) {
    Purge();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].target && items[i].cid == cid)
            return int(i);
    return -1;
}

void ITrackViewNode::RemoveItem(int i) {
    Purge();
    if (i < 0 || i >= int(items.size()))
        return;
    // Must precede the erase: afterwards i would name the next item, and that one would lose its
    // reference.
    DeleteReference(i);
    items.erase(items.begin() + i);
}

void ITrackViewNode::RemoveItem(Class_ID cid) {
    // Removes the first match only; without one, FindItem gives -1, which the index version
    // ignores.
    RemoveItem(FindItem(cid));
}

ReferenceTarget *ITrackViewNode::GetController(int i) {
    Purge();
    return i >= 0 && i < int(items.size()) && !items[i].isNode ? items[i].target : nullptr;
}

ITrackViewNode *ITrackViewNode::GetNode(int i) {
    Purge();
    // The isNode check makes the cast valid, since only AddNode passes true to Insert.
    return i >= 0 && i < int(items.size()) && items[i].isNode ? static_cast<ITrackViewNode *>(items[i].target)
                                                              : nullptr;
}

std::string ITrackViewNode::GetName(int i) {
    Purge();
    std::string name;
    if (i >= 0 && i < int(items.size()))
        AssignText(name, items[i].name.c_str());  // empty without memory
    return name;
}

void ITrackViewNode::SetName(int i, const char *name) {
    Purge();
    std::string now;
    if (i >= 0 && i < int(items.size()) && AssignText(now, name))
        items[i].name.swap(now);  // without memory for it the old name stays
}

Class_ID ITrackViewNode::GetItemClassID(int i) {
    Purge();
    return i >= 0 && i < int(items.size()) ? items[i].cid : Class_ID();
}

// No Purge here: Insert's new slot is still null while its reference is being made and would be
// erased.
RefTargetHandle ITrackViewNode::GetReference(int i) {
    return i >= 0 && i < int(items.size()) ? items[i].target : nullptr;
}

void ITrackViewNode::SetReference(int i, RefTargetHandle rtarg) {
    if (i >= 0 && i < int(items.size()))
        items[i].target = rtarg;
}

RefResult ITrackViewNode::NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                           RefMessage message) {
    return REF_SUCCEED;
}

ITrackViewNode *CreateITrackViewNode(BOOL hidden) {
    return new (std::nothrow) ITrackViewNode(hidden);
}
