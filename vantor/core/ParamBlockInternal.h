// Helpers that the parameter block's sources share (not exported).
#pragma once

#include <vector>

#include "vantor/core/CopyText.h"
#include "vantor/core/ParamBlock2.h"

class RefTargetParameter;
class PIDConvert;

namespace paramblock {

// Bytes of a plain value of a type code (colour with alpha 16, point and colour
// 12, the rest 4); 0 for a code that is no type.
int ValueBytes(int type);

// Node records are made and freed only through these, so the library knows
// its live records (ParamNodeRecords.cpp).
ParameterNode *NewNodeRecord(const ParameterNode *from);
void FreeNodeRecord(ParameterNode *node);
bool IsLiveNode(ParameterNode *node);
// Every copy of a node in another block's buckets is listed by the node it
// copies, with that block: a node's copies follow it and go with it wherever
// they are, also where the messages that keep them up to date no longer reach
// (a nested block held by two blocks, or by one that let go). A copy is
// unlisted when its record is freed.
void ListCopy(ParameterBlock *holder, ParameterNode *copy);
// The copies of a live node in the order they were listed: the first, the
// one after copy (null at the end), and the block that holds a copy.
ParameterNode *FirstCopy(ParameterNode *node);
ParameterNode *NextCopy(ParameterNode *copy);
ParameterBlock *HolderOf(ParameterNode *copy);
// The index of a record, own or a copy, in the block that holds it.
int IndexInHolder(const ParameterNode *node);
// The fields a copy shares with the node it copies.
void FollowNode(ParameterNode *copy, const ParameterNode *from);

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
// Deletes a value the block or a static group owns, unless something still
// references it: a file can make any object a block's value, and what others
// hold goes when they let go of it, never under them.
void DeleteOwnedValue(ReferenceTarget *v);
// A block whose load is restoring its references keeps the owner class its
// file names (the parameters were read keyed to it): the order in which a
// load restores references is not the order in which they were made, and the
// class is saved with the block. Kept from the block's load until the load's
// callbacks run.
void KeepFileOwnerClass(ParameterBlock *block);
bool KeepsFileOwnerClass(ParameterBlock *block);
void ReleaseFileOwnerClass(ParameterBlock *block);
// UpdateParameterBlock of a block, with defaults written into every block it
// makes (the new block and nested blocks made for it) before anything is
// copied, as an owner does on the announcement (ParamBlockConvert.h).
ParameterBlock *UpdateWithDefaults(ParameterBlock *old, int pid, ParameterDesc *rows, ULONG version,
                                   PIDConvert *convert, void (*defaults)(ParameterBlock *));
// Walks of a bucket: the first node, the node after n; null at the end.
ParameterNode *FirstNode(ListHeader *bucket);
ParameterNode *NextNode(ParameterNode *n);

}  // namespace paramblock
