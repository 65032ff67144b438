/*
 * Implements the object that stands between a base object and the modifiers applied to it.
 * Evaluation takes the base object's state and passes it through the modifiers in list order.
 * Reference 0 is the base and reference i + 1 is modifier i, and mods must stay in step with that
 * numbering whenever modifiers are added, deleted or loaded. Loading has two stages: Load makes
 * empty slots from the saved count, and SetReference later fills them.
 */
#include "host/object.h"

#include <new>

#include "host/lefields.h"
#include "host/particle.h"
#include "hostclasses.h"

namespace {

const USHORT DERIVOB_COUNT_CHUNK = 0x0200;

class DerivedObject : public IDerivedObject {
public:
    explicit DerivedObject(Object *obj) {
        if (obj)
            ReferenceObject(obj);
    }
    // References are dropped here because virtual calls made from a base class destructor would no
    // longer reach this class's NumRefs and SetReference.
    ~DerivedObject() override { DeleteAllRefsFromMe(); }

    std::string GetClassName() override { return "Derived Object"; }
    Class_ID ClassID() override { return DERIVOB_CLASS_ID; }
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }

    Object *GetObjRef() override { return base; }
    void ReferenceObject(Object *obj) override { ReplaceReference(0, obj); }
    int NumModifiers() override { return int(mods.size()); }
    Modifier *GetModifier(int i) override { return i >= 0 && i < NumModifiers() ? mods[i] : nullptr; }
    void AddModifier(Modifier *mod) override {
        if (!mod)
            return;
        // The slot must exist first, since SetReference takes an index only up to NumModifiers().
        // With two modifiers listed, the push makes the size 3, and reference 3 then lands in
        // mods[2]. If the reference is refused, the slot is taken away again.
        mods.push_back(nullptr);
        if (ReplaceReference(int(mods.size()), mod) != REF_SUCCEED) {
            mods.pop_back();
            return;
        }
        NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    }
    void DeleteModifier(int i) override {
        if (i < 0 || i >= NumModifiers())
            return;
        // The reference goes before the slot does. After the erase, i + 1 would name the following
        // modifier.
        DeleteReference(i + 1);
        mods.erase(mods.begin() + i);
        NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    }

    ObjectState Eval(TimeValue t) override {
        // Without a base the modifiers work on a default state. Empty slots, such as those Load
        // makes, are skipped.
        ObjectState os = base ? base->Eval(t) : ObjectState();
        for (Modifier *m : mods)
            if (m)
                m->ModifyObject(t, os);
        return os;
    }
    // The base may itself be a derived object, so the call passes down until an object answers for
    // itself.
    Object *FindBaseObject() override { return base ? base->FindBaseObject() : nullptr; }
    // A particle system under modifiers (space warp bindings) is still one.
    void *GetInterface(ULONG id) override {
        if (id == I_PARTICLEOBJ && base)
            return base->GetInterface(id);
        return IDerivedObject::GetInterface(id);
    }
    Interval ObjectValidity(TimeValue t) override { return base ? base->ObjectValidity(t) : FOREVER; }

    int NumRefs() override { return 1 + NumModifiers(); }
    RefTargetHandle GetReference(int i) override {
        if (i == 0)
            return base;
        return GetModifier(i - 1);
    }
    void SetReference(int i, RefTargetHandle rtarg) override {
        // A target of the wrong kind (from a damaged scene file) is not taken.
        if (i == 0) {
            // The cast also gives null for a null target, which is how a reference is cleared.
            // Only a non-null target that was refused has its dependent link taken back.
            base = dynamic_cast<Object *>(rtarg);
            if (rtarg && !base)
                rtarg->RemoveDependent(this);
        } else if (i > 0 && i <= NumModifiers()) {
            mods[i - 1] = dynamic_cast<Modifier *>(rtarg);
            if (rtarg && !mods[i - 1])
                rtarg->RemoveDependent(this);
        }
    }
    int NumSubs() override { return NumRefs(); }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    std::string SubAnimName(int i) override {
        if (i == 0)
            return "Object";
        Modifier *m = GetModifier(i - 1);
        return m ? m->GetClassName() : "";
    }
    int SubNumToRefNum(int subNum) override { return subNum >= 0 && subNum < NumRefs() ? subNum : -1; }

    RefTargetHandle Clone(RemapDir &remap) override {
        DerivedObject *copy = new DerivedObject(nullptr);
        copy->ReplaceReference(0, remap.CloneRef(base));
        // AddModifier ignores null, so a modifier for which CloneRef gives no copy takes no slot
        // in the clone.
        for (Modifier *m : mods)
            copy->AddModifier(static_cast<Modifier *>(remap.CloneRef(m)));
        return copy;
    }

    // The modifier count comes first, so the references can be restored.
    IOResult Save(ISave *isave) override {
        BYTE bytes[4];
        // The count includes empty slots, so the saved reference numbers still match on loading.
        lefields::Encode(bytes, uint32_t(mods.size()));
        ULONG written;
        isave->BeginChunk(DERIVOB_COUNT_CHUNK);
        IOResult res = isave->Write(bytes, 4, &written);
        isave->EndChunk();
        return res;
    }
    IOResult Load(ILoad *iload) override {
        IOResult res;
        while ((res = iload->OpenChunk()) == IO_OK) {
            if (iload->CurChunkID() == DERIVOB_COUNT_CHUNK) {
                BYTE bytes[4];
                ULONG nread;
                res = iload->Read(bytes, 4, &nread);
                // A count is refused when slots already exist or when it exceeds 65535.
                unsigned long n = lefields::Decode<uint32_t>(bytes);
                // Each modifier needs a record of its own in the file.
                if (res == IO_OK && (!mods.empty() || n > 0xFFFF))
                    res = IO_ERROR;
                // Null slots make NumRefs() report 1 + n, and SetReference then accepts the
                // restored modifiers. A count of 3 opens references 1 to 3.
                if (res == IO_OK)
                    mods.assign(n, nullptr);
            }
            // The chunk is closed even after an error, and the earlier error is the one returned.
            IOResult closed = iload->CloseChunk();
            if (res != IO_OK)
                return res;
            if (closed != IO_OK)
                return closed;
        }
        // IO_END only means that no chunks are left, so it counts as success.
        return res == IO_END ? IO_OK : res;
    }

private:
    Object *base = nullptr;
    std::vector<Modifier *> mods;
};

}  // namespace

IDerivedObject *CreateDerivedObject(Object *obj) {
    return new (std::nothrow) DerivedObject(obj);
}

ReferenceTarget *CreateDerivedObjectForLoad() {
    return new (std::nothrow) DerivedObject(nullptr);
}
