/*
 * Checks a block against a row table ended by type -1 and corrects its values in the same pass,
 * writing back just those that change. Nested tables are checked by recursion against the same
 * outer block, so their pids are looked up through it.
 */
#include "vantor/core/ParamBlockFit.h"

#include "vantor/core/Bits.h"

namespace {

template <class T>
T Clamped(T v, T lo, T hi) {
    if (lo > hi)
        return v;
    if (!(v >= lo))  // below, or not a number
        return lo;
    return v > hi ? hi : v;
}

}  // namespace

bool FitBlockToRows(ParameterBlock *block, const ParameterDesc *rows, RowIntHigh intHigh) {
    if (!block || !rows)
        return false;
    for (const ParameterDesc *row = rows; row->type != -1; ++row) {
        if (block->GetParameterType(row->pid, 0) != row->type)
            return false;
        if (row->type == PARAM_BLOCK) {
            if (!row->nested || !FitBlockToRows(block, row->nested, intHigh))
                return false;
            continue;
        }
        if (block->GetController(row->pid, 0))
            continue;
        if (row->type == PARAM_FLOAT) {
            float v = block->GetFloat(row->pid, 0, 0);
            // Float rows keep their limits encoded in integer fields, which itof decodes. With
            // limits 0 and 1, a NaN fails v >= 0 and becomes 0.
            float fitted = Clamped(v, itof(row->min), itof(row->max));
            if (!(fitted == v))
                block->SetValue(row->pid, 0, 0, fitted);
        } else if (row->type == PARAM_INT || row->type == PARAM_BOOL) {
            int v = block->GetInt(row->pid, 0, 0);
            int hi = intHigh ? intHigh(*row) : int(row->max);
            int fitted = Clamped(v, int(row->min), hi);
            if (fitted != v)
                block->SetValue(row->pid, 0, 0, fitted);
        }
    }
    return true;
}
