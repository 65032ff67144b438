// A dependent for tests: references one target and records the messages and
// part ids it hears. When it goes, the target loses a dependent and, unless its
// AutoDelete says otherwise, deletes itself: such a target is made on the heap.
#pragma once

#include <vector>

#include "host/ref.h"

class Watcher : public ReferenceMaker {
public:
    explicit Watcher(ReferenceTarget *t) { ReplaceReference(0, t); }
    ~Watcher() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return target; }
    void SetReference(int i, RefTargetHandle t) override { target = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        heard.push_back(message);
        parts.push_back(part);
        return REF_SUCCEED;
    }
    int Heard(RefMessage m) const {
        int n = 0;
        for (RefMessage h : heard)
            n += h == m;
        return n;
    }
    std::vector<RefMessage> heard;
    std::vector<PartID> parts;
    ReferenceTarget *target = nullptr;
};
