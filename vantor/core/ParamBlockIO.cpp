// The block's scene-file chunks.
//
//   0x2001 header: uint32 format, int32 version, int32 pid, int32 bypass tree
//          view, uint32 owner Class_ID words a and b (format 35 on), int32
//          visible (format 36 on).
//   0x2002 one per own parameter, in bucket order: int32 pid, type,
//          animatable, controlled, order (33 on), static (33 on), static group
//          (35 on), uint32 flags (37 on), int32 reference number (-1: value held
//          directly), float32 min, max, uint32 name length n (counting its
//          zero, 0 for none), n bytes, uint32 value length m, m bytes of the
//          value object's own chunk written into a memory stream.
//
// Blocks of formats below 38 may hold values that need a reference without
// their wrapper, and texture-map parameters without value; a post-load pass
// repairs them once the scene's references are restored.
//
// Every length read from a chunk is checked against what the chunk still
// holds: a bad chunk ends the load with IO_ERROR and never reads past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "host/chunkfields.h"
#include "host/debug.h"
#include "vantor/core/Bits.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamBlockInternal.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/core/StaticGroups.h"

using namespace chunkfields;
using namespace paramblock;

namespace {

const USHORT kHeaderChunk = 0x2001;
const USHORT kParameterChunk = 0x2002;
const uint32_t kFormat = 38;

// A limit of a parameter that is no float, stored as a float: truncated
// toward zero and held within the int range. The widest int limits come back
// as floats of 2^31 in size, which no int holds.
int32_t IntLimit(float f) {
    return SaturateToInt(f);
}

// The repair of a block written before format 38. It runs before every
// other post-load callback: the conversions to a newer layout read the
// values it wraps.
class OldFormatFixup : public PostLoadCallback {
public:
    explicit OldFormatFixup(ParameterBlock *block) : block(block) {}
    int Priority() override { return 0; }
    void proc(ILoad *iload) override {
        if (Repair())
            iload->SetObsolete();
        delete this;
    }

private:
    // Wraps what an old file left unwrapped; true when anything changed.
    bool Repair() {
        Tab<ParameterNode *> own;
        block->GetOwnParameterNodes(own);
        bool changed = false;
        for (int i = 0; i < own.Count(); ++i) {
            ParameterNode *n = own[i];
            // An earlier step may have dropped a reference (a static group
            // takes a value in its members' place): the number handed to
            // the host is read after the numbers are brought up to date.
            block->NumberReferences();
            if (n->value && n->refNum >= 0 && !AsWrapper(n->value)) {
                // A value referenced without its wrapper: the block wraps it.
                block->SetReference(n->refNum, n->value);
                changed = true;
            } else if (!n->value && n->type == PARAM_TEXMAP) {
                TexmapParameter *map = new (std::nothrow) TexmapParameter;
                if (!map) {
                    assert1(__LINE__, "ParamBlock2");
                    continue;
                }
                block->SetParameter(n, map, 1, 1);
                if (!n->value) {
                    map->DeleteThis();
                    continue;
                }
                changed = true;
            }
        }
        return changed;
    }

    ParameterBlock *block;
};

// The end of the load's reference restoring: from here on the block's owner
// class follows its owner again.
class ReleaseOwnerClass : public PostLoadCallback {
public:
    explicit ReleaseOwnerClass(ParameterBlock *block) : block(block) {}
    int Priority() override { return 0; }
    void proc(ILoad *iload) override {
        ReleaseFileOwnerClass(block);
        delete this;
    }

private:
    ParameterBlock *block;
};

// The end of a good load: the static parameters of the load's blocks go into
// their groups, the file's values becoming the values their classes share.
// The first of the load's callbacks to run releases those of every block the
// load read, together (a group set once for them all, not once a block); it
// runs after the repairs and owner classes of every block (priority 0).
class ReleaseStatics : public PostLoadCallback {
public:
    explicit ReleaseStatics(uint64_t from) : from(from) {}
    int Priority() override { return 1; }
    void proc(ILoad *iload) override {
        StaticGroupTable::ReleaseLoaded(iload, from);
        delete this;
    }

private:
    uint64_t from;  // the serial of the block's first held parameter
};

}  // namespace

IOResult ParameterBlock::Save(ISave *isave) {
    NumberReferences();
    isave->BeginChunk(kHeaderChunk);
    bool ok = PutI32(isave, int32_t(kFormat)) && PutI32(isave, version) && PutI32(isave, pid) &&
              PutI32(isave, bypassTreeView) && PutI32(isave, int32_t(ownerClassID.PartA())) &&
              PutI32(isave, int32_t(ownerClassID.PartB())) && PutI32(isave, visible);
    isave->EndChunk();
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); ok && n; n = NextNode(n)) {
            if (n->owner != this)
                continue;
            float lo = 0.0f, hi = 0.0f;
            if (n->dim)
                n->dim->GetMinMax(lo, hi);
            uint32_t nameLength = n->name ? uint32_t(std::strlen(n->name) + 1) : 0;
            isave->BeginChunk(kParameterChunk);
            ok = PutI32(isave, n->pid) && PutI32(isave, n->type) && PutI32(isave, n->animatable) &&
                 PutI32(isave, n->controlled) && PutI32(isave, n->order) && PutI32(isave, n->isStatic) &&
                 PutI32(isave, n->staticGroup) && PutI32(isave, int32_t(n->flags)) && PutI32(isave, n->refNum) &&
                 PutF32(isave, lo) && PutF32(isave, hi) && PutI32(isave, int32_t(nameLength)) &&
                 (!nameLength || Put(isave, n->name, nameLength));
            AppSave *mem = ok ? NewAppSave(1000) : nullptr;
            if (ok && !mem)
                ok = false;
            if (ok) {
                Parameter *p = n->refNum == -1 ? AsValue(n->value) : nullptr;
                if (p && p->Save(mem) != IO_OK)
                    ok = false;
                ULONG m = mem->NBytesWritten();
                ok = ok && PutI32(isave, int32_t(m)) && (!m || Put(isave, mem->BufferPtr(), m));
                mem->DeleteThis();
            }
            isave->EndChunk();
        }
    return ok ? IO_OK : IO_ERROR;
}

IOResult ParameterBlock::Load(ILoad *iload) {
    auto clear = [this] {
        RemoveAllNodes();
        nextRefNum = 0;
        numberingStale = false;
    };
    clear();

    bool holdsStatics = false;
    uint64_t firstHeld = 0;
    auto HoldStatic = [this, &holdsStatics, &firstHeld, iload](ParameterNode *n, int group, bool fileValue) {
        MarkStatic(n, group);
        uint64_t serial = StaticGroupTable::Hold(n, fileValue, iload);
        if (serial && !firstHeld)
            firstHeld = serial;
        holdsStatics = true;
    };

    // A record of a kind held through a reference (a nested block, a colour
    // with map, a material) written without number had no value when it was
    // saved. It gets its value object once every number of the file is
    // known: made at once it would take a number that a later record of the
    // file names as its own.
    std::vector<std::pair<ParameterNode *, ParameterDesc>> unnumbered;

    // One 0x2002 chunk; false for a bad one.
    auto loadParameter = [this, &HoldStatic, &unnumbered](ChunkFields &in, uint32_t format) -> bool {
        ParameterDesc row;
        int32_t order = -1, isStatic = 0, group = 0, controlled = 0, refNum = -1;
        uint32_t flags = 0, nameLength = 0, valueLength = 0;
        float lo = 0.0f, hi = 0.0f;
        if (!in.I32(row.pid) || !in.I32(row.type) || !in.I32(row.animatable) || !in.I32(controlled))
            return false;
        if (format >= 33 && !(in.I32(order) && in.I32(isStatic)))
            return false;
        if (format >= 35 && !in.I32(group))
            return false;
        if (format >= 37 && !in.U32(flags))
            return false;
        if (!in.I32(refNum) || !in.F32(lo) || !in.F32(hi) || !in.U32(nameLength))
            return false;
        // The static word is a switch the save writes as 0 or 1: any other
        // number is a damaged record, not a parameter shared by its class.
        if (row.pid < 0 || row.type < 0 || row.type > PARAM_FLAGS || refNum < -1 || refNum == 0x7FFFFFFF ||
            (isStatic != 0 && isStatic != 1) || nameLength > in.Left())
            return false;
        char *name = nullptr;
        if (nameLength) {
            name = static_cast<char *>(std::malloc(nameLength));
            if (!name)
                return false;
            if (!in.Bytes(name, nameLength)) {
                std::free(name);
                return false;
            }
            name[nameLength - 1] = 0;
        }
        bool ok = in.U32(valueLength) && valueLength <= in.Left();
        BYTE *data = nullptr;
        if (ok && valueLength) {
            data = static_cast<BYTE *>(std::malloc(valueLength));
            ok = data && in.Bytes(data, valueLength);
        }
        if (ok) {
            // Switches, whatever number the file holds for them (a wrapper
            // answers its sub-animation count with them).
            row.animatable = row.animatable != 0;
            row.isStatic = isStatic;
            row.staticGroup = group;
            row.flags = flags;
            row.name = name;
            if (row.type == PARAM_FLOAT) {
                row.min = ftoi(lo);
                row.max = ftoi(hi);
            } else {
                row.min = IntLimit(lo);
                row.max = IntLimit(hi);
            }
            // A static parameter is held back from its group until the load
            // is accepted (StaticGroups.h): the file's value is read into a
            // value of its own, never into the one the class shares.
            ParameterDesc unshared = row;
            unshared.isStatic = 0;
            bool heldByReference =
                row.type == PARAM_BLOCK || row.type == PARAM_COLORTEXMAP || row.type == PARAM_MATERIAL;
            if (refNum < 0 && heldByReference) {
                WidenValueSize(ValueBytes(row.type));
                ParameterNode *n = NewNode(nullptr, unshared, order);
                if (n) {
                    ParameterDesc later = unshared;
                    later.name = nullptr;
                    try {
                        unnumbered.emplace_back(n, later);
                    } catch (const std::bad_alloc &) {
                        ok = false;
                    }
                    if (ok && row.isStatic)
                        HoldStatic(n, row.staticGroup, false);
                }
            } else if (refNum < 0) {
                ParameterNode *n = NewParameter(unshared, false, order);
                bool read = false;
                if (n && valueLength) {
                    Parameter *p = AsValue(n->value);
                    AppLoad *mem = p ? NewAppLoad(data, valueLength) : nullptr;
                    if (mem) {
                        ok = p->Load(mem) == IO_OK;
                        read = ok;
                        mem->DeleteThis();
                    }
                }
                if (n && row.isStatic)
                    HoldStatic(n, row.staticGroup, read);
            } else {
                if (nextRefNum < refNum + 1)
                    nextRefNum = refNum + 1;
                // The value comes with the block's reference of that number.
                ParameterNode *n = NewNode(nullptr, unshared, order);
                if (n) {
                    n->refNum = refNum;
                    refNodesKept = false;  // indexed once the numbers are checked
                    n->controlled = controlled;
                    if (row.isStatic)
                        HoldStatic(n, row.staticGroup, true);
                }
                WidenValueSize(4);
            }
        }
        std::free(data);
        std::free(name);
        return ok;
    };

    // A bad file leaves an empty block, never one that answers for what it
    // could not read.
    auto read = [&]() -> IOResult {
        uint32_t format = kFormat;
        bool headerRead = false, parametersRead = false;
        IOResult res = WalkChunks(iload, [&](USHORT id) {
            ChunkFields in(iload);
            bool ok = true;
            switch (id) {
                case kHeaderChunk: {
                    // One header, before the parameters: they are read in its
                    // format and keyed to its owner class (static groups).
                    if (headerRead || parametersRead) {
                        ok = false;
                        break;
                    }
                    headerRead = true;
                    int32_t v = 0, p = 0, bypass = 0, vis = 1;
                    uint32_t a = 0, bword = 0;
                    ok = in.U32(format) && in.I32(v) && in.I32(p) && in.I32(bypass);
                    if (ok && format >= 35)
                        ok = in.U32(a) && in.U32(bword);
                    if (ok && format >= 36)
                        ok = in.I32(vis);
                    if (ok) {
                        version = v;
                        pid = p;
                        bypassTreeView = bypass;
                        ownerClassID = Class_ID(a, bword);
                        visible = vis != 0;
                    }
                    break;
                }
                case kParameterChunk:
                    parametersRead = true;
                    ok = loadParameter(in, format);
                    break;
                default:
                    break;
            }
            return ok;
        });
        if (res != IO_OK)
            return res;
        // Each reference number names one reference of the block, and a block has
        // no more references than parameters of its own: a number past that, or
        // one named twice, is a damaged chunk (and would make the block answer
        // for references it cannot have).
        int own = 0;
        for (ListHeader &b : buckets)
            for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
                own += n->owner == this;
        std::vector<bool> taken(size_t(own), false);
        for (ListHeader &b : buckets)
            for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n)) {
                if (n->owner != this || n->refNum < 0)
                    continue;
                if (n->refNum >= own || taken[size_t(n->refNum)])
                    return IO_ERROR;
                taken[size_t(n->refNum)] = true;
            }
        RebuildRefIndex();
        for (const auto &later : unnumbered) {
            ReferenceTarget *value = NewValueOfType(later.second, false);
            if (!value)
                continue;
            SetParameter(later.first, value, 1, 0);
            if (!later.first->value)
                value->DeleteThis();
        }
        // A file that names no owner class (before format 35) leaves it to
        // the makers that reference the block.
        if (format >= 35) {
            if (auto *release = new (std::nothrow) ReleaseOwnerClass(this)) {
                KeepFileOwnerClass(this);
                iload->RegisterPostLoadCallback(release);
            }
        }
        if (format < kFormat) {
            OldFormatFixup *fix = new (std::nothrow) OldFormatFixup(this);
            if (!fix)
                assert1(__LINE__, "ParamBlock2");
            else
                iload->RegisterPostLoadCallback(fix);
        }
        // After the repair: the statics share what it wrapped.
        if (holdsStatics) {
            if (auto *release = new (std::nothrow) ReleaseStatics(firstHeld))
                iload->RegisterPostLoadCallback(release);
            else
                StaticGroupTable::ReleaseHeld(this);
        }
        return IO_OK;
    };
    IOResult res = read();
    if (res != IO_OK)
        clear();
    return res;
}
