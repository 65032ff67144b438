// Helpers that the parameter block's sources share (not exported).
#pragma once

#include "vantor/core/CopyText.h"
#include "vantor/core/ParamBlock2.h"

class RefTargetParameter;

namespace paramblock {

// Bytes of a plain value of a type code (colour with alpha 16, point and colour
// 12, the rest 4); 0 for a code that is no type.
int ValueBytes(int type);

// Node records are made and freed only through these, so the library knows its live records.
ParameterNode *NewNodeRecord(const ParameterNode *from);
void FreeNodeRecord(ParameterNode *node);
bool IsLiveNode(ParameterNode *node);

ParameterBlock *AsBlock(ReferenceTarget *t);
RefTargetParameter *AsWrapper(ReferenceTarget *t);
// t as one of the library's value objects, else null.
Parameter *AsValue(ReferenceTarget *t);
// The type code of a class that AddParameter takes; -1 for any other.
int TypeOfClass(const Class_ID &cid);
// A new value object for a row's type (a texture-map row gets one only with texmapValue).
ReferenceTarget *NewValueOfType(const ParameterDesc &row, bool texmapValue);
// A copy of a value: a plain value by its own Clone, a referenced one by the
// host clone through remap (no remapping when remap is null).
ReferenceTarget *CopyValue(ReferenceTarget *v, RemapDir *remap);
// Walks of a bucket: the first node, the node after n; null at the end.
ParameterNode *FirstNode(ListHeader *bucket);
ParameterNode *NextNode(ParameterNode *n);

}  // namespace paramblock
