/*
 * Carries a pair of class IDs, a block of raw bytes and a resizable list of references under a
 * class ID of its own. CreatePlaceholder fixes the super class it reports; the rest is filled in
 * through the IPlaceholder interface that GetInterface hands out. SetNumRefs has to size the list
 * before references go in, since SetReference ignores an index outside it.
 */
#include "host/placeholder.h"

#include <vector>

#include "host/ref.h"
#include "hostclasses.h"

namespace {

class Placeholder : public ReferenceTarget, public IPlaceholder {
public:
    explicit Placeholder(SClass_ID sid) : superClass(sid) {}
    ~Placeholder() override { DeleteAllRefsFromMe(); }

    std::string GetClassName() override { return "Missing Class"; }
    Class_ID ClassID() override { return PLACEHOLDER_CLASS_ID; }
    SClass_ID SuperClassID() override { return superClass; }
    void *GetInterface(ULONG id) override {
        if (id == I_PLACEHOLDER)
            return static_cast<IPlaceholder *>(this);
        return ReferenceTarget::GetInterface(id);
    }

    int NumRefs() override { return int(refs.size()); }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < NumRefs() ? refs[i] : nullptr; }
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i >= 0 && i < NumRefs())
            refs[i] = rtarg;
    }

    void SetMissingClass(SClass_ID sid, const Class_ID &cid) override {
        missingSuper = sid;
        missingClass = cid;
    }
    SClass_ID MissingSuperClassID() override { return missingSuper; }
    Class_ID MissingClassID() override { return missingClass; }
    void SetData(const BYTE *bytes, ULONG size) override {
        if (bytes)
            data.assign(bytes, bytes + size);
        else
            data.clear();
    }
    const BYTE *GetData() override { return data.empty() ? nullptr : data.data(); }
    ULONG GetDataSize() override { return ULONG(data.size()); }
    void SetNumRefs(int n) override {
        // Old references go while refs still has its old size, since DeleteAllRefsFromMe walks it;
        // resizing first would lose the pointers but leave this maker among their dependents.
        DeleteAllRefsFromMe();
        refs.assign(n > 0 ? size_t(n) : 0, nullptr);
    }

private:
    SClass_ID superClass;
    SClass_ID missingSuper = 0;
    Class_ID missingClass;
    std::vector<BYTE> data;
    std::vector<ReferenceTarget *> refs;
};

}  // namespace

ReferenceTarget *CreatePlaceholder(SClass_ID sid) {
    return new Placeholder(sid);
}
