/*
 * Holds a list of sub-materials as references and hands shading, diffuse colour and requirements
 * on to the entry a material number picks, wrapping numbers that run past the list. The list must
 * have its length before references are set, because SetReference ignores an index outside it;
 * Clone and LoadChunk therefore go through SetNumSubMtls first.
 */
#include "host/multimtl.h"

#include <new>

#include "host/chunkfields.h"
#include "host/shade.h"

namespace {

// Chunk 0x4030: the number of entries (their references follow the record).
const USHORT MULTIMTL_COUNT_CHUNK = 0x4030;
// More entries than any scene holds: a larger count is a damaged file.
const uint32_t MAX_SUBMTLS = 1000;

}  // namespace

MultiMtl *NewDefaultMultiMtl() {
    return new (std::nothrow) MultiMtl;
}

MultiMtl::~MultiMtl() {
    DeleteAllRefsFromMe();
}

RefTargetHandle MultiMtl::Clone(RemapDir &remap) {
    MultiMtl *m = new (std::nothrow) MultiMtl;
    if (!m)
        return nullptr;
    m->SetName(GetName().c_str());
    m->SetNumSubMtls(NumSubMtls());
    // Empty slots are skipped and stay null, so each sub-material keeps its index in the clone.
    for (int i = 0; i < NumSubMtls(); ++i)
        if (subs[i])
            m->ReplaceReference(i, remap.CloneRef(subs[i]));
    return m;
}

RefTargetHandle MultiMtl::GetReference(int i) {
    return i >= 0 && i < int(subs.size()) ? subs[i] : nullptr;
}

void MultiMtl::SetReference(int i, RefTargetHandle t) {
    if (i < 0 || i >= int(subs.size()))
        return;
    subs[i] = dynamic_cast<Mtl *>(t);
    if (t && !subs[i])
        t->RemoveDependent(this);  // not a material (a damaged scene file)
}

void MultiMtl::SetNumSubMtls(int n) {
    if (n < 0)
        n = 0;
    if (size_t(n) > subs.size()) {
        try {
            subs.resize(size_t(n), nullptr);
        } catch (const std::bad_alloc &) {
            return;  // no memory for the entries: the count stays
        }
    }
    // Surplus entries are released while their slots still exist: once the list is cut,
    // GetReference gives null for them.
    for (int i = int(subs.size()) - 1; i >= n; --i)
        DeleteReference(i);
    subs.resize(size_t(n), nullptr);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

void MultiMtl::SetSubMtl(int i, Mtl *m) {
    if (i >= 0 && i < int(subs.size()))
        ReplaceReference(i, m);
}

int MultiMtl::Entry(int mtlNum) const {
    int n = int(subs.size());
    if (n == 0)
        return -1;
    // The remainder takes the sign of mtlNum: with 3 entries, 4 gives 1, while -1 gives -1 and
    // becomes 2.
    int i = mtlNum % n;
    return i < 0 ? i + n : i;
}

ULONG MultiMtl::Requirements(int subMtlNum) {
    ULONG req = 0;
    // A negative subMtlNum gathers the flags of all filled entries; any other number is wrapped by
    // Entry, as in shading.
    for (int i = 0; i < int(subs.size()); ++i)
        if (subs[i] && (subMtlNum < 0 || i == Entry(subMtlNum)))
            req |= subs[i]->Requirements(-1);
    return req;
}

void MultiMtl::Shade(ShadeContext &sc) {
    int i = Entry(sc.mtlNum);
    // With no entries, or an empty slot, sc is left as it came.
    if (i >= 0 && subs[i])
        subs[i]->Shade(sc);
}

Color MultiMtl::GetDiffuse(int mtlNum, BOOL backFace) {
    int i = Entry(mtlNum);
    return i >= 0 && subs[i] ? subs[i]->GetDiffuse(mtlNum, backFace) : Mtl::GetDiffuse(mtlNum, backFace);
}

IOResult MultiMtl::Save(ISave *isave) {
    IOResult res = Mtl::Save(isave);
    return res == IO_OK ? chunkfields::FieldWriter().U32(uint32_t(subs.size())).Chunk(isave, MULTIMTL_COUNT_CHUNK)
                        : res;
}

bool MultiMtl::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    if (id != MULTIMTL_COUNT_CHUNK)
        return Mtl::LoadChunk(id, body);
    chunkfields::FieldReader r(body);
    uint32_t n = r.U32();
    // The limit is checked before the count is cast to int and the list is sized by it.
    if (!r.Whole() || n > MAX_SUBMTLS)
        return false;
    SetNumSubMtls(int(n));
    return true;
}
