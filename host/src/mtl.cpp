/*
 * Keeps an object's name, tells its dependents when the name changes, and stores it as the text of
 * a single chunk.
 */
#include "host/mtl.h"

#include "host/chunkfields.h"

namespace {

const USHORT MTLBASE_NAME_CHUNK = 0x4000;

}  // namespace

void MtlBase::SetName(const char *newName) {
    // Null counts as an empty name. The copy is made before name changes, so newName may point
    // into name itself.
    std::string next = newName ? newName : "";
    if (next == name)
        return;
    name = next;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
}

IOResult MtlBase::Save(ISave *isave) {
    return chunkfields::FieldWriter().Text(name).Chunk(isave, MTLBASE_NAME_CHUNK);
}

IOResult MtlBase::Load(ILoad *iload) {
    return chunkfields::ForEachChunk(iload,
                                     [this](USHORT id, const std::vector<BYTE> &body) { return LoadChunk(id, body); });
}

bool MtlBase::LoadChunk(USHORT id, const std::vector<BYTE> &body) {
    if (id == MTLBASE_NAME_CHUNK)
        name.assign(body.begin(), body.end());
    return true;
}
