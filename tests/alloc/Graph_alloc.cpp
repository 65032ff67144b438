// The host's reference graph: references made, replaced and refused (a loop),
// pins, a hold with its undo, and references dropped. Every step's dump names
// each node's references and dependents, its pin and the undo steps.
#include "AllocSweep.h"
#include "host/hold.h"
#include "host/ref.h"

namespace {

// A target that references up to two others and never deletes itself.
class GraphNode : public ReferenceTarget {
public:
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return refs[i]; }
    void SetReference(int i, RefTargetHandle t) override { refs[i] = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override { return REF_SUCCEED; }
    int AutoDelete() override { return REF_STOP; }
    RefTargetHandle refs[2] = {nullptr, nullptr};
};

struct Graph {
    GraphNode nodes[4];
    int Index(RefTargetHandle t) {
        for (int i = 0; i < 4; ++i)
            if (t == &nodes[i])
                return i;
        return t ? 9 : -1;
    }
    std::string Dump() {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            GraphNode &n = nodes[i];
            out += std::to_string(i) + ": refs " + std::to_string(Index(n.refs[0])) + " " +
                   std::to_string(Index(n.refs[1])) + ", " + std::to_string(n.NumDependents()) + " dependents";
            for (ReferenceMaker *d : n.GetDependents())
                out += " " + std::to_string(Index(static_cast<RefTargetHandle>(d)));
            out += n.IsPinned() ? ", pinned" : "";
            out += "; ";
        }
        return out + "undo " + std::to_string(theHold.UndoSteps()) + ", redo " + std::to_string(theHold.RedoSteps());
    }
};

}  // namespace

ALLOC_SCENARIO(ReferenceGraph) {
    Graph g;
    theHold.Reset();
    auto dump = [&] { return g.Dump(); };
    auto edit = [&](const std::string &name, const std::function<bool()> &e) { run.Edit(name, e, dump); };
    GraphNode *n = g.nodes;
    edit("make a reference", [&] { return n[0].ReplaceReference(0, &n[1]) == REF_SUCCEED; });
    edit("make another to the same", [&] { return n[2].ReplaceReference(0, &n[1]) == REF_SUCCEED; });
    edit("make a second of one maker", [&] { return n[0].ReplaceReference(1, &n[3]) == REF_SUCCEED; });
    edit("replace a reference", [&] { return n[2].ReplaceReference(0, &n[3]) == REF_SUCCEED; });
    // A reference that would close a loop is refused, and nothing changes.
    edit("refuse a loop", [&] { return n[1].ReplaceReference(0, &n[0]) != REF_SUCCEED && !n[1].refs[0]; });
    TargetPins pins;
    edit("pin a target", [&] { return pins.Pin(&n[3]); });
    edit("drop a pinned target's references",
         [&] { return n[0].DeleteReference(1) == REF_SUCCEED && n[2].DeleteReference(0) == REF_SUCCEED; });
    edit("unpin", [&] {
        pins.UnpinAll();
        return !n[3].IsPinned();
    });
    edit("replace under a hold", [&] {
        theHold.Begin();
        bool ok = n[0].ReplaceReference(0, &n[2]) == REF_SUCCEED;
        theHold.Accept("Replace");
        return ok;
    });
    // What the undo and the redo put back is in the dump.
    edit("undo it", [&] {
        theHold.Undo();
        return true;
    });
    edit("redo it", [&] {
        theHold.Redo();
        return true;
    });
    edit("drop every reference", [&] {
        for (GraphNode &m : g.nodes)
            m.DeleteAllRefsFromMe();
        return n[2].NumDependents() == 0;
    });
    theHold.Reset();
}
