#include "vantor/core/ParamBlockConvert.h"

#include <new>
#include <vector>

#include "vantor/core/BitArray.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamMapValues.h"

// ---- Pid tables

PIDConvert::PIDConvert(int *pairs) : tables(reinterpret_cast<int **>(pairs)), list(nullptr), mode(0), rows(nullptr) {}
PIDConvert::PIDConvert(int *list, int **tables) : tables(tables), list(list), mode(1), rows(nullptr) {}
PIDConvert::PIDConvert(int *list, int **tables, ParameterDesc *rows)
    : tables(tables), list(list), mode(1), rows(rows) {}
PIDConvert::PIDConvert(ParameterDesc *rows) : tables(nullptr), list(nullptr), mode(0), rows(rows) {}

namespace {

int Lookup(const int *pairs, int pid) {
    for (const int *p = pairs; p[0] != -1; p += 2)
        if (p[0] == pid)
            return p[1];
    return -1;
}

}  // namespace

int PIDConvert::GetNewPID(int pid) {
    if (mode == 0)
        return tables ? Lookup(reinterpret_cast<int *>(tables), pid) : -2;
    if (mode == 1)
        return list ? Lookup(list, pid) : -2;
    return -1;
}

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

// Copies parameter (pid, index) of old into (newPid, index) of block at time 0.
void CopyParameter(ParameterBlock *old, ParameterBlock *block, int pid, int index, int newPid) {
    Interval valid = FOREVER;
    int oldType = old->GetParameterType(pid, index);
    int newType = block->GetParameterType(newPid, index);
    if (newType < 0)
        return;
    if (Control *c = old->GetController(pid, index)) {
        block->SetController(newPid, index, c, 0);
        return;
    }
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
            float a = float(old->GetInt(pid, index, 0)) * 0.003921569f;
            g->SetAlpha(0.0f, a);
            g->SetAlpha(1.0f, a);
        } else {
            return;
        }
        block->ParameterChanged(newPid);
        return;
    }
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
        case PARAM_BLOCK:
            return;
        case PARAM_STRING: {
            // The untyped read of a text fills a caller's buffer; the write takes the text.
            std::vector<char> text(4096, 0);
            ParamTextBuffer buf = {text.data(), int(text.size())};
            int type = PARAM_STRING;
            if (old->GetValue(pid, index, 0, &buf, type, valid))
                block->SetValue(newPid, index, 0, text.data());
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
            alignas(8) unsigned char value[kParamValueBufferSize] = {};
            int type = oldType;
            if (old->GetValue(pid, index, 0, value, type, valid))
                block->SetValue(newPid, index, 0, value, type);
            return;
        }
    }
}

}  // namespace

ParameterBlock *UpdateParameterBlock(ParameterBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                     PIDConvert *convert) {
    if (!old || old->ClassID() != PARAMETERBLOCK_CLASS_ID)
        return nullptr;
    if (old->GetVersion() >= version)
        return old;
    ParameterBlock *block = CreateParameterBlock(pid, rows, int(version));
    if (!block)
        return nullptr;
    old->NotifyDependents(FOREVER, PartID(block), REFMSG_BLOCK_REPLACED);
    int n = old->NumParams();
    for (int i = 0; i < n; ++i) {
        int index = 0;
        int oldPid = old->ParamNumToPID(i, &index);
        // A nested block's own parameters come with the nested block, not one by one.
        if (old->GetParameterParent(oldPid, index) != old)
            continue;
        int newPid = oldPid;
        if (convert) {
            newPid = convert->GetNewPID(oldPid);
            if (newPid == -2)
                newPid = oldPid;
        }
        if (newPid < 0)
            continue;
        CopyParameter(old, block, oldPid, index, newPid);
        if (old->IsStatic(oldPid, index))
            block->SetStatic(newPid, index, old->GetStaticGroup(oldPid, index), 1);
    }
    return block;
}

// ---- The post-load conversion

ParameterBlockPLCB::ParameterBlockPLCB(ParamBlockVersion *versions, int newPid, ParameterDesc *rows,
                                       ULONG currentVersion, ReferenceTarget *owner, int refIndex)
    : versions(versions), newPid(newPid), rows(rows), currentVersion(currentVersion), owner(owner),
      refIndex(refIndex) {}

void ParameterBlockPLCB::proc(ILoad *iload) {
    convert(iload);
    DeleteThis();
}

ReferenceTarget *ParameterBlockPLCB::convert(ILoad *iload) {
    ReferenceTarget *held = owner ? owner->GetReference(refIndex) : nullptr;
    if (!held || held->ClassID() != PARAMETERBLOCK_CLASS_ID)
        return held;
    ParameterBlock *old = static_cast<ParameterBlock *>(held);
    int version = int(old->GetVersion());
    auto replace = [&](ParameterBlock *block) {
        // A block that is already current is never replaced by itself.
        if (!block || block == old)
            return;
        if (iload)
            iload->SetObsolete();
        owner->ReplaceReference(refIndex, block);
    };
    if (versions)
        for (ParamBlockVersion *v = versions; v->version != -1; ++v)
            if (v->version == version) {
                ParameterBlock *block = UpdateParameterBlock(old, newPid, rows, currentVersion, v->convert);
                replace(block);
                return owner->GetReference(refIndex);
            }
    if (ULONG(version) < currentVersion)
        replace(UpdateParameterBlock(old, newPid, rows, currentVersion, nullptr));
    return owner->GetReference(refIndex);
}
