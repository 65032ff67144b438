/*
 * Each scan stores what it looks for and its mode in members, which the recursive walk reads while
 * it appends matches to the one result table, so a new scan replaces the previous result.
 */
#include "vantor/core/ScanTree.h"

#include "host/debug.h"

namespace {

// The place the index check reports itself as.
const int kIndexAssertLine = 40;
const char *const kIndexAssertFile = "ScanTree";

}  // namespace

int ScanTree::ScanByClassID(INode *root, Class_ID id) {
    nodes.ZeroCount();
    classID = id;
    mode = kByClassID;
    Scan(root);
    return 1;
}

int ScanTree::ScanBySClassID(INode *root, SClass_ID sid) {
    nodes.ZeroCount();
    superClassID = sid;
    mode = kBySuperClassID;
    Scan(root);
    return 1;
}

int ScanTree::Count() {
    return nodes.Count();
}

void ScanTree::SetCount(int n) {
    nodes.SetCount(n);
}

INode *ScanTree::operator[](int i) {
    if (i < 0 || i >= nodes.Count()) {
        assert1(kIndexAssertLine, kIndexAssertFile);
        return nullptr;
    }
    return nodes[i];
}

// The node is dereferenced at once, so the root given to a scan must not be null.
void ScanTree::Scan(INode *node) {
    // A node without an object is not collected, but its children are still searched.
    if (Object *object = node->GetObjectRef()) {
        bool match = mode == kBySuperClassID ? object->SuperClassID() == superClassID : object->ClassID() == classID;
        if (match)
            nodes.Append(1, &node);
    }
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        Scan(node->GetChildNode(i));
}
