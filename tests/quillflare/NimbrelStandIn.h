// A stand-in for the other product's helper class, registered in the host's
// class directory while a NimbrelStandIn lives: a helper whose look is a
// parameter block (reference 0) with the parameter ids the conversion
// writes, and whose reference 1 is a node. It can also be registered as a
// class that the host cannot make.
#pragma once

#include <vector>

#include "host/classdesc.h"
#include "host/helperobj.h"
#include "quillflare/FlareIds.h"
#include "vantor/core/Bits.h"
#include "vantor/core/ParamBlock2.h"

class NimbrelHelper : public HelperObject {
public:
    NimbrelHelper();
    ~NimbrelHelper() override { DeleteAllRefsFromMe(); }
    Class_ID ClassID() override { return NIMBREL_HELPER_CLASS_ID; }
    std::string GetClassName() override { return "Nimbrel"; }
    void DeleteThis() override { delete this; }
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < 2 ? refs[i] : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i >= 0 && i < 2)
            refs[i] = r;
    }
    ObjectState Eval(TimeValue t) override { return ObjectState(this); }
    ParameterBlock *Look() { return static_cast<ParameterBlock *>(refs[0]); }

    RefTargetHandle refs[2] = {nullptr, nullptr};
};

class NimbrelStandIn : public ClassDesc {
public:
    explicit NimbrelStandIn(bool makes = true) : makes(makes) { GetClassDirectory().AddClass(this); }
    ~NimbrelStandIn() override {
        std::vector<ClassDesc *> keep;
        for (ClassDesc *cd : GetClassDirectory().AllClasses())
            if (cd != this)
                keep.push_back(cd);
        GetClassDirectory().Clear();
        for (ClassDesc *cd : keep)
            GetClassDirectory().AddClass(cd);
    }
    int IsPublic() override { return 0; }
    void *Create(int) override {
        if (!makes)
            return nullptr;
        auto *h = new NimbrelHelper;
        made.push_back(h);
        return h;
    }
    const char *ClassName() override { return "Nimbrel"; }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    Class_ID ClassID() override { return NIMBREL_HELPER_CLASS_ID; }
    const char *Category() override { return "Nimbrel"; }

    bool makes;
    std::vector<NimbrelHelper *> made;
};

// The target's look: one flat block holding every pid the conversion writes.
inline ParameterDesc *NimbrelLookRows() {
    static const int ints[] = {39, 54, 64, 63, 11, 87, 66, 6,  9,  36, 94, 98,  41,  49,  65,
                               45, 43, 50, 79, 92, 93, 32, 12, 26, 19, 72, 107, 108, 109, 113};
    static const int floats[] = {14, 69, 31, 88, 89, 3, 42, 53, 44, 51, 52, 20, 21, 22, 23, 106, 73, 74, 75, 76, 90};
    static const int gradients[] = {5, 33, 8, 35, 10, 38, 18, 7, 28, 56, 57, 58, 59};
    static std::vector<ParameterDesc> rows;
    if (rows.empty()) {
        for (int pid : ints)
            rows.push_back(ParameterDesc(1, pid, 1, "Int", -1000000, 1000000));
        for (int pid : floats)
            rows.push_back(ParameterDesc(0, pid, 1, "Float", ftoi(-1e30f), ftoi(1e30f)));
        for (int pid : gradients)
            rows.push_back(ParameterDesc(6, pid, 1, "Gradient", 0, 0));
        rows.push_back(ParameterDesc(3, 101, 1, "Point", 0, 0));
        rows.push_back(ParameterDesc(3, 102, 1, "Point", 0, 0));
        rows.push_back(ParameterDesc(8, 78, 1, "Colour", 0, 0));
        rows.push_back(ParameterDesc(-1, 0, 0, nullptr, 0, 0));
    }
    return rows.data();
}

inline NimbrelHelper::NimbrelHelper() {
    if (ParameterBlock *b = CreateParameterBlock(0, NimbrelLookRows(), 1))
        MakeRefByID(FOREVER, 0, b);
}
