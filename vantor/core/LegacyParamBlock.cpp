/*
 * Restores, writes, clones and queries a block kept in parallel tables: refs with refNames, and
 * paramNames with dims. Load fills them from one of three chunk layouts through the bounded Fields
 * reader, while Save writes the newest layout through PutName. NotifyRefChanged then looks names
 * and dimensions up in those tables for the reference at hostIndex. The block owns its name
 * strings, so the name tables are emptied through FreeNames, which both the destructor and Load
 * use.
 */
#include "vantor/core/LegacyParamBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/chunkfields.h"
#include "vantor/core/ParamBlockDims.h"
#include "vantor/core/ParamBlockInternal.h"

using namespace chunkfields;

namespace {

const USHORT kOldestChunk = 1000;
const USHORT kOldChunk = 1001;
const USHORT kChunk = 1002;
// Part of the file layout: writing, reading and the size check in Load all depend on it, so
// another value would make existing files unreadable.
const ULONG kNameField = 64;

// A name in its 64-byte field: at most 63 characters and the zero, the rest zeros.
bool PutName(ISave *isave, const char *name) {
    char field[kNameField] = {};
    // A null name leaves the field all zeros, which Fields::Name reads back as an empty text.
    if (name)
        std::strncpy(field, name, kNameField - 1);
    return Put(isave, field, kNameField);
}

// The open chunk's fields, never read past its end, with the 64-byte name fields.
class Fields : public ChunkFields {
public:
    using ChunkFields::ChunkFields;
    // A malloc'ed copy of the text of a name field (always terminated); false when the field is not there.
    bool Name(char *&out) {
        char field[kNameField];
        if (!Bytes(field, kNameField))
            return false;
        field[kNameField - 1] = 0;
        // A failed copy also answers false, so running out of memory ends the load like a field
        // that is cut short.
        out = CopyText(field);
        return out != nullptr;
    }
};

class OldParameterBlockClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    // The pointer is converted to ReferenceTarget before it becomes void, so it must be cast back
    // to that same type.
    void *Create(int loading) override { return static_cast<ReferenceTarget *>(new (std::nothrow) ParamBlock); }
    const char *ClassName() override { return "ParamBlock"; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return OLDPARAMBLOCK_CLASS_ID; }
    const char *Category() override { return "Default"; }
};

OldParameterBlockClassDesc oldBlockDesc;

}  // namespace

ClassDesc *GetOldParameterBlockClassDesc() {
    return &oldBlockDesc;
}

ParamBlock::ParamBlock() {}

ParamBlock::~ParamBlock() {
    // References go first, while the refs table and this class's overrides still exist; in the
    // base destructor both would be gone.
    DeleteAllRefsFromMe();
    FreeNames();
}

void ParamBlock::FreeNames() {
    for (int i = 0; i < refNames.Count(); ++i)
        std::free(refNames[i]);
    for (int i = 0; i < paramNames.Count(); ++i)
        std::free(paramNames[i]);
    // Dropping the counts keeps the freed pointers from being freed again when Load or the
    // destructor calls this a second time.
    refNames.ZeroCount();
    paramNames.ZeroCount();
}

ParamDimension *ParamBlock::Dimension(int k) {
    // Saved blocks store positions in this table, so its order is part of the file format: 2 is
    // stdAngleDim, and both -1 and 16 fall back to defaultDim.
    ParamDimension *const table[] = {
        defaultDim,       stdWorldDim,    stdAngleDim,    stdColorDim,    stdColor255Dim, stdPercentDim,
        stdNormalizedDim, stdSegmentsDim, stdTimeDim,     qnvDefaultDim,  qnvBoolDim,     qnvDefaultDim1,
        qnvDefaultDim2,   qnvDefaultDim3, qnvDefaultDim4, qnvDefaultDim5,
    };
    return k >= 0 && k < int(sizeof(table) / sizeof(table[0])) ? table[k] : defaultDim;
}

std::string ParamBlock::SubAnimName(int i) {
    return i >= 0 && i < refNames.Count() && refNames[i] ? refNames[i] : "";
}

void ParamBlock::SetReference(int i, RefTargetHandle t) {
    if (i < 0)
        return;
    // Storing reference 4 in a table of two makes five slots. refNames is only ever grown here, so
    // names already loaded for higher slots are kept.
    if (i >= refs.Count()) {
        refs.SetCount(i + 1);
        if (refNames.Count() < i + 1)
            refNames.SetCount(i + 1);
    }
    refs[i] = t;
}

RefResult ParamBlock::NotifyRefChanged(Interval, RefTargetHandle target, PartID &part, RefMessage message) {
    // Load takes hostIndex from the file without comparing it with the reference count, so its
    // range is tested here before refs is indexed.
    bool fromHost = target && hostIndex >= 0 && hostIndex < refs.Count() && refs[hostIndex] == target;
    if (message == REFMSG_GET_PARAM_NAME) {
        // For these two messages part carries a pointer to the request. One from another
        // reference, or with an index outside the table, still gets REF_STOP but is left unfilled.
        GetParamName *request = reinterpret_cast<GetParamName *>(part);
        if (fromHost && request && request->index >= 0 && request->index < paramNames.Count())
            request->name = paramNames[request->index] ? paramNames[request->index] : "";
        return REF_STOP;
    }
    if (message == REFMSG_GET_PARAM_DIM) {
        GetParamDim *request = reinterpret_cast<GetParamDim *>(part);
        if (fromHost && request && request->index >= 0 && request->index < dims.Count())
            request->dim = Dimension(dims[request->index]);
        return REF_STOP;
    }
    return REF_SUCCEED;
}

RefTargetHandle ParamBlock::Clone(RemapDir &remap) {
    ParamBlock *b = new (std::nothrow) ParamBlock;
    if (!b)
        return nullptr;
    b->hostIndex = hostIndex;
    b->pid = pid;
    b->version = version;
    b->dims = dims;
    b->refNames.SetCount(refNames.Count());
    // Names are copied rather than shared because each block frees its own.
    for (int i = 0; i < refNames.Count(); ++i)
        b->refNames[i] = CopyText(refNames[i]);
    b->paramNames.SetCount(paramNames.Count());
    for (int i = 0; i < paramNames.Count(); ++i)
        b->paramNames[i] = CopyText(paramNames[i]);
    b->refs.SetCount(refs.Count());
    for (int i = 0; i < refs.Count(); ++i)
        if (refs[i])
            b->ReplaceReference(i, remap.CloneRef(refs[i]));
    remap.AddEntry(this, b);
    return b;
}

IOResult ParamBlock::Save(ISave *isave) {
    isave->BeginChunk(kChunk);
    bool ok = PutI32(isave, version) && PutI32(isave, pid) && PutI32(isave, refs.Count()) &&
              PutI32(isave, paramNames.Count()) && PutI32(isave, hostIndex);
    // The loops run to the counts just written, and a shorter refNames or dims is padded with
    // empty names or zeros, so the size matches what Load computes. With 2 references and 3
    // parameters that is 20 + 2*64 + 3*68 = 352 bytes.
    for (int i = 0; ok && i < refs.Count(); ++i)
        ok = PutName(isave, i < refNames.Count() ? refNames[i] : nullptr);
    for (int i = 0; ok && i < paramNames.Count(); ++i)
        ok = PutName(isave, paramNames[i]);
    for (int i = 0; ok && i < paramNames.Count(); ++i)
        ok = PutI32(isave, i < dims.Count() ? dims[i] : 0);
    // Reached after a failed write too, so that BeginChunk is always matched.
    isave->EndChunk();
    return ok ? IO_OK : IO_ERROR;
}

IOResult ParamBlock::Load(ILoad *iload) {
    auto empty = [this] {
        DeleteAllRefsFromMe();
        refs.ZeroCount();
        FreeNames();
        dims.ZeroCount();
    };
    empty();
    return WalkChunks(iload, [&](USHORT id) {
        bool ok = true;
        if (id == kOldestChunk || id == kOldChunk || id == kChunk) {
            Fields in(iload);
            int32_t v = 0, host = -1, blockPid = pid;
            uint32_t r = 0, p = 0;
            BYTE unused[6];
            if (id == kOldestChunk)
                ok = in.Bytes(unused, 6);
            ok = ok && in.I32(v);
            // Layouts without a pid leave blockPid at the block's present value.
            if (ok && id == kChunk)
                ok = in.I32(blockPid);
            ok = ok && in.U32(r) && in.U32(p) && in.I32(host);
            // What the counts promise must lie in the chunk before anything is made for them.
            uint64_t need = uint64_t(r) * kNameField + uint64_t(p) * (kNameField + 4);
            // The oldest layout adds 12 bytes per parameter when there is a host, and a last int32
            // that is counted but not read. With 3 parameters and a host this adds 40.
            if (id == kOldestChunk)
                need += (host >= 0 ? uint64_t(p) * 12 : 0) + 4;
            ok = ok && need <= in.Left();
            if (ok) {
                // Clears what an earlier block chunk of the same load filled in, but only once
                // this chunk's counts have passed the check.
                empty();
                // 1002 is what Save writes: it keeps the version it was written with, or
                // a block saved before its conversion would come back as version 3 and
                // be converted from the wrong layout.
                if (id != kOldChunk)
                    version = v;
                if (id == kOldestChunk) {
                    // v serves as scratch here, so version must already have been taken from it.
                    for (uint32_t i = 0; ok && i < (host >= 0 ? p : 0); ++i)
                        ok = in.I32(v) && in.I32(v) && in.I32(v);
                }
                pid = blockPid;
                hostIndex = host;
                refs.SetCount(int(r));
                refNames.SetCount(int(r));
                paramNames.SetCount(int(p));
                dims.SetCount(int(p));
                // Placeholders until the scene's own references take their places.
                for (int i = 0; ok && i < int(r); ++i) {
                    ParamBlock *placeholder = new (std::nothrow) ParamBlock;
                    if (placeholder)
                        MakeRefByID(FOREVER, i, placeholder);
                }
                for (int i = 0; ok && i < int(r); ++i)
                    ok = in.Name(refNames[i]);
                for (int i = 0; ok && i < int(p); ++i)
                    ok = in.Name(paramNames[i]);
                for (int i = 0; ok && i < int(p); ++i)
                    ok = in.I32(dims[i]);
            }
        }
        return ok;
    });
}
