// The host's multi-material: a list of sub-materials (its references, in
// order; an entry may be empty). A point is shaded by the sub-material that
// the context's material number names, taken modulo the number of entries;
// an empty entry leaves the output as it is.
#pragma once

#include <vector>

#include "host/api.h"
#include "host/mtl.h"

#define MULTIMTL_CLASS_ID Class_ID(0x7E04, 0)

class HOST_API MultiMtl : public Mtl {
public:
    ~MultiMtl() override;
    Class_ID ClassID() override { return MULTIMTL_CLASS_ID; }
    std::string GetClassName() override { return "Multi/Sub-Object"; }
    RefTargetHandle Clone(RemapDir &remap) override;

    int NumRefs() override { return int(subs.size()); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle t) override;
    int NumSubs() override { return NumRefs(); }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    std::string SubAnimName(int i) override { return "Material #" + std::to_string(i + 1); }

    BOOL IsMultiMtl() override { return TRUE; }
    int NumSubMtls() override { return int(subs.size()); }
    Mtl *GetSubMtl(int i) override { return static_cast<Mtl *>(GetReference(i)); }
    // Grows or shrinks the list; entries that go are released. Without memory
    // for new entries the list stays as it was (NumSubMtls tells).
    void SetNumSubMtls(int n);
    void SetSubMtl(int i, Mtl *m);

    ULONG Requirements(int subMtlNum) override;
    void Shade(ShadeContext &sc) override;
    Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) override;

    IOResult Save(ISave *isave) override;

protected:
    bool LoadChunk(USHORT id, const std::vector<BYTE> &body) override;

private:
    // The entry of a material number: modulo the count, never negative; -1 when empty.
    int Entry(int mtlNum) const;
    std::vector<Mtl *> subs;
};

// A new multi/sub-object material with no name and no sub-materials.
HOST_API MultiMtl *NewDefaultMultiMtl();
