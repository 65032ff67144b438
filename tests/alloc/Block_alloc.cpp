// A parameter block made, edited (values, maps, statics on and off, copies of
// a parameter and of the block, controllers set and replaced) and deleted.
// Every step's result and the dump of what it was given is the block's text
// dump (ParameterBlock::Print).
#include <fstream>
#include <iterator>

#include "AllocSweep.h"
#include "host/control.h"
#include "support/temp_path.h"
#include "tests/vantor/core/ParamBlockFixture.h"

namespace {

const Class_ID kSweptOwner(0x5EE9, 0x0A11);

std::string Dump(ParameterBlock *b) {
    if (!b)
        return "(none)";
    std::string path = ProcessTempPath("alloc-block.txt");
    b->Print(path.c_str());
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

enum { PID_AMOUNT = 1, PID_COUNT = 2, PID_TINT = 3, PID_NAME = 4, PID_MAP = 5, PID_SHARED = 6, PID_SPIN = 7 };

struct SweptBlock {
    ParameterDesc rows[8] = {FloatRow(PID_AMOUNT, 1, "Amount", 0.0f, 10.0f),
                             Row(PARAM_INT, PID_COUNT, 1, "Count", 0, 100),
                             Row(PARAM_ACOLOR, PID_TINT, 0, "Tint"),
                             Row(PARAM_STRING, PID_NAME, 0, "Name"),
                             Row(PARAM_TEXMAP, PID_MAP, 0, "Map"),
                             StaticRow(PARAM_FLOAT, PID_SHARED, 2, "Shared"),
                             FloatRow(PID_SPIN, 1, "Spin"),
                             EndRow()};
    ParameterBlock *b = nullptr;
    Owner *owner = nullptr;

    // Made and held by an owner of a plug-in class.
    void Make(AllocRun &run) {
        run.Edit(
            "make the block", [&] { return (b = CreateParameterBlock(0, rows, 5)) != nullptr; },
            [&] { return Dump(b); });
        owner = new Owner(kSweptOwner);
        run.Op(
            "hold it",
            [&](std::string &out) {
                bool held = owner->ReplaceReference(0, b) == REF_SUCCEED && owner->held == b;
                out = Dump(b);
                return held;
            },
            [&] { return Dump(b); });
    }
    // An edit that answers whether it was done.
    void Edit(AllocRun &run, const char *name, const std::function<bool()> &edit) {
        run.Edit(name, edit, [&] { return Dump(b); });
    }
    void Delete(AllocRun &run) {
        run.Op("delete the block with its owner", [&](std::string &) {
            owner->DeleteAllRefsFromMe();
            bool gone = owner->held == nullptr;
            delete owner;
            owner = nullptr;
            return gone;
        });
    }
};

}  // namespace

ALLOC_SCENARIO(BlockValues) {
    SweptBlock s;
    s.Make(run);
    ParameterBlock *&b = s.b;
    s.Edit(run, "set a float", [&] { return b->SetValue(PID_AMOUNT, 0, 0, 2.5f) == 1; });
    s.Edit(run, "set an int", [&] { return b->SetValue(PID_COUNT, 0, 0, 42) == 1; });
    s.Edit(run, "set a colour", [&] { return b->SetValue(PID_TINT, 0, 0, Color(0.1f, 0.2f, 0.3f)) == 1; });
    s.Edit(run, "set a string", [&] { return b->SetValue(PID_NAME, 0, 0, "Velosity Axis") == 1; });
    s.Edit(run, "replace the string", [&] { return b->SetValue(PID_NAME, 0, 0, "Manuel Update On") == 1; });
    s.Edit(run, "add a parameter", [&] { return b->CreateParameter(FloatRow(PID_AMOUNT, 1, "More")) == 1; });
    s.Edit(run, "copy a parameter", [&] { return b->CloneParameter(PID_AMOUNT, 0, -1, "Copy") > 0; });
    s.Edit(run, "destroy a parameter", [&] { return b->DestroyParameter(PID_AMOUNT, 1) == 1; });
    s.Edit(run, "set the shared value", [&] { return b->SetValue(PID_SHARED, 0, 0, 3.0f) == 1; });
    s.Edit(run, "static off", [&] { return b->SetStatic(PID_SHARED, 0, 2, 0) == 1; });
    s.Edit(run, "set the own value", [&] { return b->SetValue(PID_SHARED, 0, 0, 4.0f) == 1; });
    s.Edit(run, "static on", [&] { return b->SetStatic(PID_SHARED, 0, 2, 1) == 1; });
    s.Delete(run);
}

ALLOC_SCENARIO(BlockMapsAndCopies) {
    SweptBlock s;
    s.Make(run);
    ParameterBlock *&b = s.b;
    PointMap *first = new PointMap("First"), *second = new PointMap("Second");
    s.Edit(run, "set a map", [&] { return b->SetValue(PID_MAP, 0, 0, static_cast<Texmap *>(first)) == 1; });
    s.Edit(run, "replace the map", [&] { return b->SetValue(PID_MAP, 0, 0, static_cast<Texmap *>(second)) == 1; });
    ParameterBlock *copy = nullptr;
    run.Edit(
        "copy the block", [&] { return (copy = static_cast<ParameterBlock *>(CloneRefHierarchy(b))) != nullptr; },
        [&] { return Dump(copy); });
    run.Op("delete the copy", [&](std::string &) {
        if (copy)
            DestroyParameterBlock(copy);
        copy = nullptr;
        return true;
    });
    s.Delete(run);
}

// Replacing a controller releases the old one, which deletes itself when its
// last dependent goes.
ALLOC_SCENARIO(BlockControllers) {
    SweptBlock s;
    s.Make(run);
    ParameterBlock *&b = s.b;
    Control *c1 = NewDefaultFloatController(), *c2 = NewDefaultFloatController();
    s.Edit(run, "set a controller", [&] {
        b->SetController(PID_SPIN, 0, c1, 1);
        return b->GetController(PID_SPIN, 0) == c1;
    });
    s.Edit(run, "key it", [&] { return b->SetValue(PID_SPIN, 0, 4800, 1.5f) == 1; });
    s.Edit(run, "replace the controller", [&] {
        b->SetController(PID_SPIN, 0, c2, 1);
        return b->GetController(PID_SPIN, 0) == c2;
    });
    s.Delete(run);
}
