// Object-graph files (IObjSave and IObjLoad) of the rich graph.
#include "FuzzScene.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/ObjFile.h"

namespace {

// What IObjSave writes of root.
Bytes GraphFile(ReferenceTarget *root, const char *name) {
    std::string path = FuzzTempPath(name);
    IOResult res;
    {
        // The scope ends the saver's life before FileBytes opens the same path; a failed save
        // yields empty Bytes.
        IObjSave save;
        res = save.Save(root, &path[0]);
        save.Close();
    }
    return res == IO_OK ? FileBytes(path) : Bytes();
}

// Two variants of the rich graph plus a lone controller with one key: GraphRecordOrders asserts
// exactly three seeds. They share one path, so each is read back before the next save.
std::vector<Bytes> GraphSeeds() {
    std::vector<Bytes> seeds;
    for (int variant = 0; variant < 2; ++variant) {
        ReferenceTarget *root = RichGraph(variant);
        seeds.push_back(GraphFile(root, "graph_seed.qob"));
        root->DeleteMe();
    }
    BoolControl *single = new BoolControl;
    single->AddNewKey(5, 0);
    seeds.push_back(GraphFile(single, "graph_seed.qob"));
    single->DeleteMe();
    return seeds;
}

FuzzAttempt GraphAttempt(const Bytes &input) {
    RegisterFuzzClasses();
    FuzzAttempt a;
    std::string path = FuzzTempPath("graph_in.qob");
    PutFileBytes(path, input);
    // A failed load says so in a message box, answered quickly (QuickBoxes.h).
    ReferenceTarget *root;
    {
        IObjLoad load;
        load.SetFlags(0);
        // Declared after load, so destroyed before it: the clock's span takes in Load and Close,
        // but not the loader's construction or destruction.
        FuzzLoadClock clock(a);
        root = load.Load(&path[0]);
        load.Close();
    }
    a.loaded = root != nullptr;
    if (root) {
        a.fault = ReadGraph(root);
        // Saved even when ReadGraph reports a fault, and before DeleteMe, since the save walks
        // root.
        a.saved = GraphFile(root, "graph_out.qob");
        root->DeleteMe();
    }
    return a;
}

}  // namespace

FUZZ_READER(ObjectGraph, 300, GraphSeeds, GraphAttempt);
