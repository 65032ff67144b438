/*
 * Builds a parameter block in a newer layout from an older block of one of three kinds and carries
 * its values over, renumbering parameter ids on the way. After a load, proc runs convert, which
 * reads the held block's version, picks a converter and calls the UpdateParameterBlock overload
 * for that kind of block. Each overload creates the new block, tells the old one's dependents
 * about it and then copies values, so dependents hear of the block before it is filled. PIDConvert
 * is the shared map: -2 from it means the number stays, -1 means the parameter has no place in the
 * new layout and is skipped.
 */
#include "vantor/core/ParamBlockConvert.h"

#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/control.h"
#include "host/hostparamblock.h"
#include "vantor/core/BitArray.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamBlockInternal.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"

// ---- Pid tables

PIDConvert::PIDConvert(int *pairs) : tables(reinterpret_cast<int **>(pairs)), list(nullptr), mode(0), rows(nullptr) {}
// Mode 1 is the two-level form: list holds (nested pid, new pid) pairs ended by -1, and tables[i]
// is the pair table for the parameters inside the block of pair i. In mode 0, tables is really one
// flat int list, cast here and cast back in GetNewPID.
PIDConvert::PIDConvert(int *list, int **tables) : tables(tables), list(list), mode(1), rows(nullptr) {}
PIDConvert::PIDConvert(int *list, int **tables, ParameterDesc *rows)
    : tables(tables), list(list), mode(1), rows(rows) {}
PIDConvert::PIDConvert(ParameterDesc *rows) : tables(nullptr), list(nullptr), mode(0), rows(rows) {}

namespace {

// Pairs are (old, new), ended by -1 in the old place. With {0, 5, 1, 7, -1}, pid 1 gives 7 and pid
// 2 gives -1. A first entry of -1 is an empty table, which drops every pid.
int Lookup(const int *pairs, int pid) {
    for (const int *p = pairs; p[0] != -1; p += 2)
        if (p[0] == pid)
            return p[1];
    return -1;
}

}  // namespace

// A missing table and a missing entry differ: without a table the answer is -2 and the pid is
// kept, while a table that doesn't list the pid answers -1 and the parameter is dropped.
int PIDConvert::GetNewPID(int pid) {
    if (mode == 0)
        return tables ? Lookup(reinterpret_cast<int *>(tables), pid) : -2;
    if (mode == 1)
        return list ? Lookup(list, pid) : -2;
    return -1;
}

// The position of the pair in list is the index into tables, so the two must stay in step: a pair
// added to list needs its table at the same place. The key is the old pid of the nested block, not
// the new one.
int *PIDConvert::GetPIDTable(int nestedPid) {
    if (mode != 1 || !list || !tables)
        return nullptr;
    for (int i = 0; list[2 * i] != -1; ++i)
        if (list[2 * i] == nestedPid)
            return tables[i];
    return nullptr;
}

int PIDConvert::GetNewPID(int nestedPid, int pid) {
    if (!tables || (mode == 1 && !list))
        return -2;
    if (mode != 1)
        return -1;
    int *table = GetPIDTable(nestedPid);
    return table ? Lookup(table, pid) : -1;
}

// Looks by the new pid, since rows describe the new layout. Rows of other types with the same pid
// are passed over, and the array must end with a row of type -1.
ParameterDesc *PIDConvert::GetParameterDesc(int pid) {
    if (!rows)
        return nullptr;
    for (ParameterDesc *r = rows; r->type != -1; ++r)
        if (r->type == PARAM_BLOCK && r->pid == pid)
            return r;
    return nullptr;
}

// ---- Copying a block into the current layout

namespace {

// The new pid of pid: -2 from the converter means unchanged; no converter, unchanged.
int MapPid(PIDConvert *convert, int pid) {
    if (!convert)
        return pid;
    int n = convert->GetNewPID(pid);
    // Here -1 passes through unchanged, so callers test for a negative result before using it.
    return n == -2 ? pid : n;
}

// Copies parameter (pid, index) of old into (newPid, index) of block at time 0.
void CopyParameter(ParameterBlock *old, ParameterBlock *block, int pid, int index, int newPid) {
    Interval valid = FOREVER;
    int oldType = old->GetParameterType(pid, index);
    int newType = block->GetParameterType(newPid, index);
    // A negative type means the new block has no parameter at this pid and index, so the old value
    // is dropped.
    if (newType < 0)
        return;
    // Controllers go first: reading the value at time 0 would keep one moment of an animation and
    // lose the rest.
    if (Control *c = old->GetController(pid, index)) {
        // Both blocks hold the controller until the old one goes.
        block->SetController(newPid, index, c, 0);
        return;
    }
    // A single value becomes a gradient by setting the same key at both ends, 0 and 1. Colours set
    // the colour keys, numbers set the alpha keys, and the other half of the gradient keeps what
    // the new block gave it.
    if (newType == PARAM_GRADIENT && oldType != PARAM_GRADIENT) {
        AColorGradient *g = block->GetAColorGradient(newPid, index, 0);
        if (!g)
            return;
        if (oldType == PARAM_COLOR || oldType == PARAM_ACOLOR) {
            Color c = old->GetColor(pid, index, 0);
            g->SetColor(0.0f, c);
            g->SetColor(1.0f, c);
        } else if (oldType == PARAM_FLOAT) {
            float f = old->GetFloat(pid, index, 0);
            g->SetAlpha(0.0f, f);
            g->SetAlpha(1.0f, f);
        } else if (oldType == PARAM_INT || oldType == PARAM_BOOL) {
            // The factor is about 1/255, so an integer of 255 gives an alpha of about 1.0 and 51
            // gives about 0.2.
            float a = float(old->GetInt(pid, index, 0)) * 0.003921569f;
            g->SetAlpha(0.0f, a);
            g->SetAlpha(1.0f, a);
        } else {
            return;
        }
        // The keys were written straight into the gradient and not through SetValue, so the block
        // is told of the change here.
        block->ParameterChanged(newPid);
        return;
    }
    // The choice goes by the old type, because that decides how the value has to be read. The new
    // type has served its purpose above.
    switch (oldType) {
        case PARAM_COLORTEXMAP: {
            ColorTexmapParameter tmp;
            if (old->GetValue(pid, index, 0, tmp, valid))
                block->SetValue(newPid, index, 0, &tmp);
            return;
        }
        case PARAM_TEXMAP: {
            TexmapParameter tmp;
            if (old->GetValue(pid, index, 0, tmp, valid))
                block->SetValue(newPid, index, 0, &tmp);
            return;
        }
        case PARAM_MATERIAL: {
            MaterialParameter tmp;
            if (old->GetValue(pid, index, 0, tmp, valid))
                block->SetValue(newPid, index, 0, &tmp);
            return;
        }
        // Nested blocks are handled by BlockCopy::Copy, which goes into them parameter by
        // parameter.
        case PARAM_BLOCK:
            return;
        case PARAM_GRADIENT: {
            // The untyped read hands out the gradient itself; the new one copies it.
            if (AColorGradient *g = old->GetAColorGradient(pid, index, 0))
                block->SetValue(newPid, index, 0, g);
            return;
        }
        case PARAM_STRING: {
            // The whole text, however long.
            ReferenceTarget *v = old->GetParameter(pid, index);
            if (v && v->ClassID() == STRINGPARAM_CLASS_ID)
                if (const char *text = static_cast<StringParameter *>(v)->GetText())
                    block->SetValue(newPid, index, 0, text);
            return;
        }
        case PARAM_FLAGS: {
            // Whole bit sets, not the pointer the untyped read hands out.
            BitArray2 bits;
            if (old->GetValue(pid, index, 0, &bits, valid))
                block->SetValue(newPid, index, 0, &bits);
            return;
        }
        default: {
            // One raw buffer serves the remaining types. The same type variable goes to the read
            // and the write, so the bytes are taken as what they were stored as. A type larger
            // than kParamValueBufferSize needs a case of its own above.
            alignas(8) unsigned char value[kParamValueBufferSize] = {};
            int type = oldType;
            if (old->GetValue(pid, index, 0, value, type, valid))
                block->SetValue(newPid, index, 0, value, type);
            return;
        }
    }
}

// Copies the parameters of one block into another, each once: a nested block
// with the nested block that takes its pid in the new layout (made from the
// converter's row when the layout lacks it), everything else by pid through
// the new block.
class BlockCopy {
public:
    explicit BlockCopy(void (*defaults)(ParameterBlock *) = nullptr) : defaults(defaults) {}

    // The old block announces a block made for it; the caller's defaults go
    // in before anything is copied.
    void Replaced(ParameterBlock *old, ParameterBlock *to) {
        old->NotifyDependents(FOREVER, PartID(to), REFMSG_BLOCK_REPLACED);
        if (defaults)
            defaults(to);
    }

    // Nested blocks are copied before the block's own parameters. The recursion records each node
    // it handles, so the later walk passes over them. If a nested block finds no counterpart, its
    // nodes stay unrecorded, and any that the walk lists are tried by pid against the outer block.
    void Copy(ParameterBlock *old, ParameterBlock *block, PIDConvert *convert) {
        int nested = old->NumOwnParameterBlocks();
        for (int i = 0; i < nested; ++i) {
            int index = 0;
            int pid = old->OwnParameterBlockNumToPID(i, &index);
            ParameterBlock *from = old->GetParameterBlock(pid, index);
            int newPid = MapPid(convert, pid);
            if (!from || newPid < 0)
                continue;
            ParameterBlock *to = block->GetParameterBlock(newPid, index);
            if (!to && convert)
                if (ParameterDesc *row = convert->GetParameterDesc(newPid)) {
                    // The row is copied so that the name can be set without writing into the
                    // shared table. The string must live until CreateParameter returns, because
                    // made.name points into it.
                    ParameterDesc made = *row;
                    std::string name = old->GetParameterName(pid, index);
                    made.name = name.c_str();
                    if (block->CreateParameter(made, -1)) {
                        to = block->GetParameterBlock(newPid, index);
                        if (to)
                            Replaced(old, to);
                    }
                }
            if (!to)
                continue;
            // This converter lives in the loop body because Nested may return its address, which
            // must hold through the recursive call. The cast picks the int pointer constructor; a
            // bare nullptr would be ambiguous with the ParameterDesc one.
            PIDConvert own(static_cast<int *>(nullptr));
            Copy(from, to, Nested(convert, pid, newPid, own));
        }
        auto copyOne = [&](int pid, int index) {
            ParameterNode *node = old->FindNode(pid, index);
            // A parameter of a nested block that was copied with its block is not copied again.
            if (!node || !copied.insert(node->self).second)
                return;
            // The node is recorded before its pid is mapped. A parameter that a nested table drops
            // therefore counts as done, and the outer walk doesn't bring it back under the outer
            // table.
            int newPid = MapPid(convert, pid);
            if (newPid < 0)
                return;
            CopyParameter(old, block, pid, index, newPid);
            // The static state and its group are not part of the value, so they are carried over
            // separately.
            if (old->IsStatic(pid, index))
                block->SetStatic(newPid, index, old->GetStaticGroup(pid, index), 1);
        };
        // The parameters listed in one walk; without the memory for the
        // list, by their numbers.
        std::vector<std::pair<int, int>> params;
        if (old->GetParamPIDs(params)) {
            for (const auto &param : params)
                copyOne(param.first, param.second);
        } else {
            for (int i = 0, n = old->NumParams(); i < n; ++i) {
                int index = 0;
                int pid = old->ParamNumToPID(i, &index);
                copyOne(pid, index);
            }
        }
    }

private:
    void (*defaults)(ParameterBlock *);

    // The converter of a nested block's own pids: a two-level converter
    // hands over the pair table of that nested block, a flat one itself.
    static PIDConvert *Nested(PIDConvert *convert, int pid, int newPid, PIDConvert &own) {
        if (!convert || convert->mode != 1)
            return convert;
        // The table is found by the old pid, but the row by the new one. The result is a flat
        // converter, so blocks nested deeper get it back unchanged from the test above. A null
        // table makes it answer -2, which keeps the numbers.
        own = PIDConvert(convert->GetPIDTable(pid));
        ParameterDesc *row = convert->GetParameterDesc(newPid);
        own.rows = row ? row->nested : nullptr;
        return &own;
    }

    // Nodes of the old block already handled, shared by all levels of one recursion. Each
    // conversion uses a fresh BlockCopy, so the set starts empty.
    std::unordered_set<ParameterNode *> copied;
};

// Copies the values of a host parameter block into block; value i goes to
// pid GetNewPID (i) (-2: i), a controller is shared.
void CopyHostBlock(IParamBlock *old, ParameterBlock *block, PIDConvert *convert) {
    int n = old->NumParams();
    for (int i = 0; i < n; ++i) {
        int newPid = MapPid(convert, i);
        if (newPid < 0)
            continue;
        // As in CopyParameter, a controller takes the place of the value, and no value is written
        // over it.
        if (Control *c = old->GetController(i)) {
            block->SetController(newPid, c, FALSE);
            continue;
        }
        switch (old->GetParameterType(i)) {
            case HOST_PARAM_FLOAT:
                block->SetValue(newPid, 0, old->GetFloat(i, 0));
                break;
            case HOST_PARAM_INT:
            case HOST_PARAM_BOOL:
                block->SetValue(newPid, 0, old->GetInt(i, 0));
                break;
            case HOST_PARAM_RGBA: {
                Color c = old->GetColor(i, 0);
                block->SetValue(newPid, 0, c);
                break;
            }
            case HOST_PARAM_POINT3: {
                Point3 p = old->GetPoint3(i, 0);
                block->SetValue(newPid, 0, p);
                break;
            }
            // Parameters of other types are not copied, so the new block keeps what it already
            // holds there.
            default:
                break;
        }
    }
}

// Copies a legacy block into block: its host block's values through the
// converter's table for the legacy block's pid, each nested legacy block
// into the nested block of its pid (and its place among consecutive
// references of that pid).
void CopyLegacyBlock(ParamBlock *old, ParameterBlock *block, PIDConvert *convert) {
    // Run counts neighbours with the same pid and serves as the index in the new block. References
    // with pids 4, 4, 7, 4 give runs 0, 1, 0, 0. The host block, an empty slot or a foreign object
    // sets lastPid to -1 and so breaks a run.
    int lastPid = -1, run = 0;
    for (int i = 0; i < old->NumRefs(); ++i) {
        ReferenceTarget *r = old->GetReference(i);
        if (i == old->hostIndex) {
            lastPid = -1;
            if (r && r->ClassID() == HOSTPARAMBLOCK_CLASS_ID) {
                // A flat converter has no table per block, so GetPIDTable gives null and the host
                // values keep their numbers.
                PIDConvert table(convert ? convert->GetPIDTable(old->pid) : nullptr);
                CopyHostBlock(static_cast<HostParamBlock *>(r), block, convert ? &table : nullptr);
            }
            continue;
        }
        if (!r || r->ClassID() != OLDPARAMBLOCK_CLASS_ID) {
            lastPid = -1;
            continue;
        }
        ParamBlock *nested = static_cast<ParamBlock *>(r);
        run = nested->pid == lastPid ? run + 1 : 0;
        lastPid = nested->pid;
        int newPid = MapPid(convert, nested->pid);
        if (newPid < 0)
            continue;
        ParameterBlock *to = block->GetParameterBlock(newPid, run);
        if (!to && convert)
            if (ParameterDesc *row = convert->GetParameterDesc(newPid)) {
                ParameterDesc made = *row;
                made.name = i < old->refNames.Count() ? old->refNames[i] : nullptr;
                if (block->CreateParameter(made, -1)) {
                    to = block->GetParameterBlock(newPid, run);
                    if (to)
                        old->NotifyDependents(FOREVER, PartID(to), REFMSG_BLOCK_REPLACED);
                }
            }
        // The same converter goes down, unlike in BlockCopy, because each legacy block looks up
        // its own table by its own pid.
        if (to)
            CopyLegacyBlock(nested, to, convert);
    }
}

}  // namespace

ParameterBlock *UpdateParameterBlock(ParameterBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                     PIDConvert *convert) {
    return paramblock::UpdateWithDefaults(old, pid, rows, version, convert, nullptr);
}

namespace paramblock {

// Three results are possible: null for a missing or foreign block or a failed creation, old itself
// when it is already at this version or newer, or a new block. A caller must compare the result
// with old before treating it as a replacement.
ParameterBlock *UpdateWithDefaults(ParameterBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                   PIDConvert *convert, void (*defaults)(ParameterBlock *)) {
    if (!old || old->ClassID() != PARAMETERBLOCK_CLASS_ID)
        return nullptr;
    if (old->GetVersion() >= version)
        return old;
    ParameterBlock *block = CreateParameterBlock(pid, rows, int(version));
    if (!block)
        return nullptr;
    BlockCopy copy(defaults);
    // This must come before Copy, since defaults run afterwards would overwrite the copied values.
    copy.Replaced(old, block);
    copy.Copy(old, block, convert);
    return block;
}

}  // namespace paramblock

// Unlike the ParameterBlock overload, this one doesn't compare versions: a host block is a
// different kind of object, so it is rebuilt whatever its version.
ParameterBlock *UpdateParameterBlock(IParamBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                     PIDConvert *convert) {
    if (!old || old->ClassID() != HOSTPARAMBLOCK_CLASS_ID)
        return nullptr;
    ParameterBlock *block = CreateParameterBlock(pid, rows, int(version));
    if (!block)
        return nullptr;
    old->NotifyDependents(FOREVER, PartID(block), REFMSG_BLOCK_REPLACED);
    CopyHostBlock(old, block, convert);
    return block;
}

// Here too the version isn't compared. The top block's own pid selects the table for its host
// values inside CopyLegacyBlock.
ParameterBlock *UpdateParameterBlock(ParamBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                     PIDConvert *convert) {
    if (!old || old->ClassID() != OLDPARAMBLOCK_CLASS_ID)
        return nullptr;
    ParameterBlock *block = CreateParameterBlock(pid, rows, int(version));
    if (!block)
        return nullptr;
    old->NotifyDependents(FOREVER, PartID(block), REFMSG_BLOCK_REPLACED);
    CopyLegacyBlock(old, block, convert);
    return block;
}

// ---- The post-load conversion

ParameterBlockPLCB::ParameterBlockPLCB(ParamBlockVersion *versions, int newPid, ParameterDesc *rows,
                                       ULONG currentVersion, ReferenceTarget *owner, int refIndex)
    : versions(versions),
      newPid(newPid),
      rows(rows),
      currentVersion(currentVersion),
      owner(owner),
      refIndex(refIndex) {}

// The callback disposes of itself once done, so it must be heap allocated and must not be used
// after proc.
void ParameterBlockPLCB::proc(ILoad *iload) {
    convert(iload);
    DeleteThis();
}

// Returns what the owner holds when the work is finished: the new block, or the old one if nothing
// was replaced. It returns null without an owner or a held reference, and an object of an unknown
// class comes back untouched. It may be called with a null iload.
ReferenceTarget *ParameterBlockPLCB::convert(ILoad *iload) {
    ReferenceTarget *held = owner ? owner->GetReference(refIndex) : nullptr;
    if (!held)
        return nullptr;
    Class_ID cid = held->ClassID();
    int version;
    if (cid == OLDPARAMBLOCK_CLASS_ID)
        version = static_cast<ParamBlock *>(held)->version;
    else if (cid == HOSTPARAMBLOCK_CLASS_ID && held->SuperClassID() == PARAMETER_BLOCK_CLASS_ID)
        version = int(static_cast<IParamBlock *>(held)->GetVersion());
    else if (cid == PARAMETERBLOCK_CLASS_ID)
        version = int(static_cast<ParameterBlock *>(held)->GetVersion());
    else
        return held;

    // The casts choose the overload, so they must agree with the class id tests above.
    auto build = [&](PIDConvert *c) -> ParameterBlock * {
        if (cid == OLDPARAMBLOCK_CLASS_ID)
            return UpdateParameterBlock(static_cast<ParamBlock *>(held), newPid, rows, currentVersion, c);
        if (cid == HOSTPARAMBLOCK_CLASS_ID)
            return UpdateParameterBlock(static_cast<IParamBlock *>(held), newPid, rows, currentVersion, c);
        return UpdateParameterBlock(static_cast<ParameterBlock *>(held), newPid, rows, currentVersion, c);
    };
    auto replace = [&](ParameterBlock *block) {
        // A block that is already current is never replaced by itself.
        if (!block || static_cast<ReferenceTarget *>(static_cast<IParamBlock *>(block)) == held)
            return;
        if (iload)
            iload->SetObsolete();
        // After this the old block may be gone, so the code below asks the owner for its reference
        // again and doesn't return held.
        owner->ReplaceReference(refIndex, block);
    };
    // The first row with exactly this version wins, and its result is final: if the build fails,
    // the old block stays and the plain copy below isn't tried.
    if (versions)
        for (ParamBlockVersion *v = versions; v->version != -1; ++v)
            if (v->version == version) {
                replace(build(v->convert));
                return owner->GetReference(refIndex);
            }
    // With no matching row, an older block is copied with its pids unchanged. For a current
    // version of 5 and rows for 1 and 2, version 2 uses its converter, version 3 is copied by
    // equal pids, and version 5 is left alone.
    if (ULONG(version) < currentVersion)
        replace(build(nullptr));
    return owner->GetReference(refIndex);
}
