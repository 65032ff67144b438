// The block class of the library's oldest scene files: "ParamBlock".
//
// A legacy block holds a host parameter block (its reference number is the
// host index) with the names and dimensions of that block's values, and
// nested legacy blocks as its other references, each with a name. It lives
// only between a scene load and the conversion that replaces it by a
// ParameterBlock (UpdateParameterBlock); it answers the host block's
// requests for names and dimensions meanwhile.
//
// Chunks (little-endian; a name is a 64-byte field holding a zero-terminated
// text of at most 63 characters):
//   1002 (written): int32 version, int32 pid, uint32 reference count r,
//        uint32 parameter count p, int32 host index, r reference names,
//        p parameter names, p int32 dimension indexes
//   1001: as 1002 without the pid
//   1000: 6 bytes not used, int32 version, uint32 r, uint32 p, int32 host
//        index, p records of three int32 not used (only when the host index
//        is 0 or more), r reference names, p parameter names, p int32
//        dimension indexes, one int32 not used
// Chunks 1000 and 1002 set the version; with 1001 it stays 3. Counts are
// checked against the chunk before anything is made of them.
#pragma once

#include <cstdint>

#include "host/classdesc.h"
#include "host/dimension.h"
#include "host/ref.h"
#include "host/tab.h"
#include "vantor/core/api.h"

#define OLDPARAMBLOCK_CLASS_ID Class_ID(0x5671719B, 0x064D1458)

class VANTOR_API ParamBlock : public ReferenceTarget {
public:
    ParamBlock();
    ~ParamBlock() override;

    Class_ID ClassID() override { return OLDPARAMBLOCK_CLASS_ID; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    std::string GetClassName() override { return "ParamBlock"; }

    int NumSubs() override { return refs.Count(); }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    // The name of reference i; empty outside the table.
    std::string SubAnimName(int i) override;
    int SubNumToRefNum(int i) override { return i; }
    BOOL BypassTreeView() override { return FALSE; }
    ParamDimension *GetParamDimension(int i) override { return defaultDim; }

    int NumRefs() override { return refs.Count(); }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < refs.Count() ? refs[i] : nullptr; }
    // Stores t; a number past the end grows the table (and its names) up to it.
    void SetReference(int i, RefTargetHandle t) override;
    // Answers the host block's name and dimension requests (REF_STOP).
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

    // The dimension of dimension index k (the host's default for an unknown one).
    static ParamDimension *Dimension(int k);

    // The host block's reference number, -1 when none.
    int32_t hostIndex = -1;
    int32_t pid = 0;
    int32_t version = 3;
    Tab<ReferenceTarget *> refs;
    Tab<char *> refNames;
    Tab<char *> paramNames;
    Tab<int32_t> dims;

private:
    void FreeNames();
};

VANTOR_API ClassDesc *GetOldParameterBlockClassDesc();
