// Scene files of the host with the rich graph on a node, a child node and a
// node without an object.
#include "FuzzScene.h"
#include "host/inode.h"
#include "host/interface.h"

namespace {

// The scene every attempt starts from, which a failed load must keep.
void CurrentScene() {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    ip->CreateObjectNode(NewCarrier())->SetName("current");
}

std::vector<Bytes> SceneSeeds() {
    std::vector<Bytes> seeds;
    Interface *ip = GetCOREInterface();
    for (int variant = 0; variant < 2; ++variant) {
        ip->ResetScene();
        INode *top = ip->CreateObjectNode(static_cast<Object *>(RichGraph(variant)));
        top->SetName("Emitter");
        INode *child = ip->CreateObjectNode(NewCarrier());
        child->SetName("Child");
        top->AttachChild(child);
        ip->SetTime(160 * variant);
        seeds.push_back(SaveSceneFile());
        // The same with the host's own objects around it.
        AddHostScene(ip, top, variant);
        seeds.push_back(SaveSceneFile());
    }
    ip->ResetScene();
    seeds.push_back(SaveSceneFile());
    ip->ResetScene();
    return seeds;
}

// The nodes by name, depth first.
std::string NodeNames(INode *n) {
    std::string out = std::string(n->GetName()) + "(";
    for (int i = 0; i < n->NumberOfChildren(); ++i)
        out += NodeNames(n->GetChildNode(i));
    return out + ")";
}

}  // namespace

Bytes SaveSceneFile() {
    Bytes b;
    return GetCOREInterface()->SaveToMemory(b, "fuzz.qsc") ? b : Bytes();
}

FuzzAttempt SceneFileAttempt(const Bytes &input) {
    RegisterFuzzClasses();
    Interface *ip = GetCOREInterface();
    CurrentScene();
    std::string before = NodeNames(ip->GetRootNode());
    FuzzAttempt a;
    {
        FuzzLoadClock clock(a);
        a.loaded = ip->LoadFromMemory(input, "fuzz.qsc") != FALSE;
    }
    if (!a.loaded) {
        if (NodeNames(ip->GetRootNode()) != before)
            a.fault = "a failed load changed the scene";
    } else {
        a.fault = ReadGraph(ip->GetRootNode());
        a.saved = SaveSceneFile();
    }
    ip->ResetScene();
    return a;
}

FUZZ_READER(SceneFile, 1000, SceneSeeds, SceneFileAttempt);
