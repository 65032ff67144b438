// A search of the scene tree by class: from a root node down, pre-order, it
// collects every node whose object reference has a given Class_ID or super
// class id.
#pragma once

#include "host/classid.h"
#include "host/inode.h"
#include "host/tab.h"
#include "vantor/core/api.h"

class VANTOR_API ScanTree {
public:
    // Built and freed inline, so each user compiles them.
    ScanTree() : classID(0xFFFFFFFF, 0xFFFFFFFF), superClassID(0), mode(0) {}
    ~ScanTree() {}  // the table frees its storage with it

    // Empties the result and collects the nodes whose object reference has Class_ID id; 1.
    int ScanByClassID(INode *root, Class_ID id);
    // Empties the result and collects the nodes whose object reference has super class id sid; 1.
    int ScanBySClassID(INode *root, SClass_ID sid);

    int Count();
    void SetCount(int n);
    // Node i of the result. An index outside it is reported through assert1
    // and answers null.
    INode *operator[](int i);

private:
    enum { kBySuperClassID = 1, kByClassID = 2 };
    void Scan(INode *node);

    Class_ID classID;
    SClass_ID superClassID;
    int mode;
    Tab<INode *> nodes;
};
