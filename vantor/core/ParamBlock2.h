// ParameterBlock: the parameter container of every object of the system.
//
// A plug-in declares its parameters in a static array of ParameterDesc rows
// (a row of type -1 ends it) and calls CreateParameterBlock. The block holds
// one ParameterNode per parameter, keyed by pid and by an index among the
// parameters of one pid, in 20 buckets (pid modulo 20). Each node carries its
// value object:
//   - plain values: a value object of the library (FloatParameter ...
//     FlagsParameter, AColorGradient), owned by the block;
//   - maps, materials, nested blocks and controllers: held through a
//     RefTargetParameter wrapper that the block references under the node's
//     reference number; reads look through the wrapper.
// A nested block's nodes are copied into its parent (and on up), so a
// parameter of a nested block is found from every ancestor by its pid; the
// copies share the copied node's value and follow it through messages.
//
// Every operation has a form with pid and index and one with pid alone
// (index 0). Missing parameters answer 0, null or -1, never a message; a
// negative pid finds nothing. Lookups, typed reads and typed writes of plain
// values allocate nothing. Reads may come from render threads; everything
// else runs on the user-interface thread. Nothing is locked.
//
// Changes are announced to the block's dependents: a value change with
// REFMSG_CHANGE and the pid as part, a changed record with REFMSG_ITEM_CHANGED
// and the node's address, the sub-anim structure with
// REFMSG_SUBANIM_STRUCTURE_CHANGED, a new parameter with
// REFMSG_PARAMETER_ADDED and the node's address.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>
#include <string>

#include "host/classdesc.h"
#include "host/iparamb.h"
#include "host/maths.h"
#include "host/mtl.h"
#include "host/tab.h"
#include "vantor/core/BitArray.h"
#include "vantor/core/List.h"
#include "vantor/core/ParamBlockDims.h"
#include "vantor/core/Parameter.h"
#include "vantor/core/api.h"

class AColorGradient;
class ColorTexmapParameter;
class MaterialParameter;
class TexmapParameter;
class TexmapAccess;
class ColorTexmapAccess;
class MaterialAccess;
class AColorGradientAccess;
class ParameterBlockAccess;
class ParameterBlock;
class RefTargetParameter;

#define PARAMETERBLOCK_CLASS_ID Class_ID(0x49F77915, 0x1E3E43E8)

// Messages of the library's blocks (besides the host's).
#define REFMSG_PARAMETER_ADDED RefMessage(0x10901)  // part: the new node
#define REFMSG_BLOCK_REPLACED RefMessage(0x10902)   // part: the new block

// The largest value any type code carries in an untyped buffer, in bytes
// (a colour with alpha, or a pointer handed out for types 6, 7 and 12).
constexpr int kParamValueBufferSize = 16;

// Flag bits of a row and a node.
#define PARAMDESC_WORLD_DISTANCE 0x1  // scaled by RescaleWorldUnits

struct VANTOR_API ParameterDesc {
    int32_t type;
    int32_t pid;
    int32_t animatable;
    int32_t isStatic;
    const char *name;
    // Limits: float bit patterns (ftoi) in a float row, integers otherwise.
    // A nested-block row's max is the nested block's version.
    int32_t min;
    int32_t max;
    ParameterDesc *nested;
    int32_t staticGroup;
    uint32_t flags;

    ParameterDesc();
    ParameterDesc(int type, int pid, int animatable, const char *name, int32_t min, int32_t max,
                  ParameterDesc *nested = nullptr);
    ParameterDesc(int type, int pid, int animatable, int isStatic, int staticGroup, uint32_t flags, const char *name,
                  int32_t min, int32_t max, ParameterDesc *nested = nullptr);
};

// The block's record of one parameter.
struct ParameterNode {
    ListNode link;
    ParameterNode *self;  // itself; a copy in an ancestor block points at the node it copies
    int32_t pid;
    // Its place among its pid's records in the block that holds it; that
    // block's IndexOf gives its index (the place less the empty slots before
    // the first record, PidRecords).
    int32_t place;
    int32_t type;
    int32_t animatable;
    int32_t subAnimIndex;  // -1 when not a sub-anim
    int32_t order;
    int32_t refNum;  // -1 when the value is held directly
    int32_t controlled;
    int32_t isStatic;
    int32_t staticGroup;
    uint32_t flags;
    char *name;
    ParameterBlockDimension *dim;
    ReferenceTarget *value;
    ParameterBlock *owner;
};

class VANTOR_API ParameterBlock : public IParamBlock, public IParamArray {
public:
    ParameterBlock();
    // A null rows pointer gives an empty block.
    ParameterBlock(int pid, ParameterDesc *rows, int version);
    ~ParameterBlock() override;

    // ---- Identity and structure
    Class_ID ClassID() override { return PARAMETERBLOCK_CLASS_ID; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    std::string GetClassName() override { return "Parameter-Block"; }

    int GetPid() const { return pid; }
    DWORD GetVersion() override { return DWORD(version); }
    int GetLargestValueSize() const { return largestValueSize; }
    Class_ID GetOwnerClassID() const { return ownerClassID; }
    ReferenceMaker *GetOwner() const { return owner; }

    int GetNumberOfSamePids(int pid);
    // The value object, looked through its wrapper (a value class of the
    // library, a controller, a nested block); null when missing.
    ReferenceTarget *GetParameter(int pid, int index = 0);
    // The block that owns the parameter (this one or a nested one).
    ParameterBlock *GetParameterParent(int pid, int index = 0);
    int GetParameterType(int pid) override { return GetParameterType(pid, 0); }
    int GetParameterType(int pid, int index);
    int IsAnimatable(int pid, int index = 0);
    int SetAnimatable(int pid, int index, int on);
    int SetAnimatable(int pid, int on) { return SetAnimatable(pid, 0, on); }
    std::string GetParameterName(int pid, int index = 0);
    int SetParameterName(int pid, int index, const char *name);
    int SetParameterName(int pid, const char *name) { return SetParameterName(pid, 0, name); }
    // The clamp dimension of a parameter; null when missing.
    ParameterBlockDimension *GetParameterDimension(int pid, int index = 0);

    int IsStatic(int pid, int index = 0);
    int GetStaticGroup(int pid, int index = 0);
    int SetStatic(int pid, int index, int group, int on);
    int SetStatic(int pid, int index, int on) { return SetStatic(pid, index, 0, on); }
    int SetAllParamStatic(int on);

    int IsVisible() const { return visible; }
    int SetVisible(int flag);

    int NumParams() override;
    int ParamNumToPID(int i, int *index = nullptr);
    // The pid and index of every parameter, in the order of ParamNumToPID's
    // numbers, in one walk (a loop over the numbers walks the block for each);
    // false when memory runs out.
    bool GetParamPIDs(std::vector<std::pair<int, int>> &out);
    int NumOwnParameterBlocks();
    int OwnParameterBlockNumToPID(int i, int *index = nullptr);

    int CreateParameter(ParameterDesc row, int order = -1);
    int AddParameter(ReferenceTarget *value, int pid, const char *name, int animatable, float min, float max,
                     ULONG flags = 0, int order = -1);
    int CloneParameter(int pid, int index, int order, const char *name, ParameterBlock *target = nullptr);
    int DestroyParameter(int pid, int index = 0);

    // ---- Writes (1 done, 0 not)
    int SetValue(int pid, int index, TimeValue t, float v);
    BOOL SetValue(int pid, TimeValue t, float v) override { return SetValue(pid, 0, t, v); }
    int SetValue(int pid, int index, TimeValue t, int v);
    BOOL SetValue(int pid, TimeValue t, int v) override { return SetValue(pid, 0, t, v); }
    int SetValue(int pid, int index, TimeValue t, const Point3 &v);
    BOOL SetValue(int pid, TimeValue t, Point3 &v) override {
        return SetValue(pid, 0, t, static_cast<const Point3 &>(v));
    }
    int SetValue(int pid, int index, TimeValue t, const Color &v);
    BOOL SetValue(int pid, TimeValue t, Color &v) override {
        return SetValue(pid, 0, t, static_cast<const Color &>(v));
    }
    int SetValue(int pid, int index, TimeValue t, const char *text);
    int SetValue(int pid, TimeValue t, const char *text) { return SetValue(pid, 0, t, text); }
    // One bit of a flags parameter.
    int SetValue(int pid, int index, TimeValue t, int bit, bool on);
    int SetValue(int pid, TimeValue t, int bit, bool on) { return SetValue(pid, 0, t, bit, on); }
    // An untyped value in the representation of type: codes 5, 7, 10, 11 and
    // 12 go to the object writes below, the others through the value object
    // (type 9 takes the text itself, a char*).
    int SetValue(int pid, int index, TimeValue t, void *value, int type);
    int SetValue(int pid, TimeValue t, void *value, int type) { return SetValue(pid, 0, t, value, type); }
    int SetValue(int pid, int index, TimeValue t, AColorGradient *g);
    int SetValue(int pid, TimeValue t, AColorGradient *g) { return SetValue(pid, 0, t, g); }
    int SetValue(int pid, int index, TimeValue t, ColorTexmapParameter *p);
    int SetValue(int pid, TimeValue t, ColorTexmapParameter *p) { return SetValue(pid, 0, t, p); }
    int SetValue(int pid, int index, TimeValue t, TexmapParameter *p);
    int SetValue(int pid, TimeValue t, TexmapParameter *p) { return SetValue(pid, 0, t, p); }
    int SetValue(int pid, int index, TimeValue t, MaterialParameter *p);
    int SetValue(int pid, TimeValue t, MaterialParameter *p) { return SetValue(pid, 0, t, p); }
    int SetValue(int pid, int index, TimeValue t, Texmap *map);
    int SetValue(int pid, TimeValue t, Texmap *map) { return SetValue(pid, 0, t, map); }
    int SetValue(int pid, int index, TimeValue t, Mtl *mtl);
    int SetValue(int pid, TimeValue t, Mtl *mtl) { return SetValue(pid, 0, t, mtl); }
    int SetValue(int pid, int index, TimeValue t, const BitArray2 *bits);
    int SetValue(int pid, TimeValue t, const BitArray2 *bits) { return SetValue(pid, 0, t, bits); }
    int SetValue(int pid, int index, TimeValue t, const BitArray2 &bits) { return SetValue(pid, index, t, &bits); }
    int SetValue(int pid, TimeValue t, const BitArray2 &bits) { return SetValue(pid, 0, t, &bits); }
    // Replaces the nested block of a type-7 parameter; the old one is kept when the new one cannot be added.
    int SetValue(int pid, int index, TimeValue t, ParameterBlock *block);
    int SetValue(int pid, TimeValue t, ParameterBlock *block) { return SetValue(pid, 0, t, block); }
    int SetParameterBlock(int pid, int index, ParameterBlock *block) { return SetValue(pid, index, 0, block); }
    int SetParameterBlock(int pid, ParameterBlock *block) { return SetValue(pid, 0, 0, block); }

    // ---- Reads (1 done, 0 not; valid is narrowed by whoever answers)
    int GetValue(int pid, int index, TimeValue t, float &v, Interval &valid);
    BOOL GetValue(int pid, TimeValue t, float &v, Interval &valid) override { return GetValue(pid, 0, t, v, valid); }
    int GetValue(int pid, int index, TimeValue t, int &v, Interval &valid);
    BOOL GetValue(int pid, TimeValue t, int &v, Interval &valid) override { return GetValue(pid, 0, t, v, valid); }
    int GetValue(int pid, int index, TimeValue t, Point3 &v, Interval &valid);
    BOOL GetValue(int pid, TimeValue t, Point3 &v, Interval &valid) override { return GetValue(pid, 0, t, v, valid); }
    int GetValue(int pid, int index, TimeValue t, Color &v, Interval &valid);
    BOOL GetValue(int pid, TimeValue t, Color &v, Interval &valid) override { return GetValue(pid, 0, t, v, valid); }
    // The text of a string parameter, copied as far as size bytes hold (always terminated).
    int GetValue(int pid, int index, TimeValue t, char *text, int size, Interval &valid);
    int GetValue(int pid, TimeValue t, char *text, int size, Interval &valid) {
        return GetValue(pid, 0, t, text, size, valid);
    }
    // One bit of a flags parameter.
    int GetValue(int pid, int index, TimeValue t, int bit, bool &on, Interval &valid);
    int GetValue(int pid, TimeValue t, int bit, bool &on, Interval &valid) {
        return GetValue(pid, 0, t, bit, on, valid);
    }
    // Untyped: the value in the representation of the node's type code, which
    // is written to type. value must hold kParamValueBufferSize bytes; types
    // 6 and 7 hand out the object's pointer (answer 1), type 12 a pointer to
    // the flags' bit set (answer 0); type 9 fills the ParamTextBuffer value
    // points at; types 5, 10 and 11 fill the value object of their class that
    // value points at.
    int GetValue(int pid, int index, TimeValue t, void *value, int &type, Interval &valid);
    int GetValue(int pid, TimeValue t, void *value, int &type, Interval &valid) {
        return GetValue(pid, 0, t, value, type, valid);
    }
    int GetValue(int pid, int index, TimeValue t, AColorGradient *g, Interval &valid);
    int GetValue(int pid, TimeValue t, AColorGradient *g, Interval &valid) { return GetValue(pid, 0, t, g, valid); }
    int GetValue(int pid, int index, TimeValue t, AColorGradient **g, Interval &valid);
    int GetValue(int pid, TimeValue t, AColorGradient **g, Interval &valid) { return GetValue(pid, 0, t, g, valid); }
    int GetValue(int pid, int index, TimeValue t, ParameterBlock **b, Interval &valid);
    int GetValue(int pid, TimeValue t, ParameterBlock **b, Interval &valid) { return GetValue(pid, 0, t, b, valid); }
    int GetValue(int pid, int index, TimeValue t, Texmap **map, Interval &valid);
    int GetValue(int pid, TimeValue t, Texmap **map, Interval &valid) { return GetValue(pid, 0, t, map, valid); }
    int GetValue(int pid, int index, TimeValue t, Mtl **mtl, Interval &valid);
    int GetValue(int pid, TimeValue t, Mtl **mtl, Interval &valid) { return GetValue(pid, 0, t, mtl, valid); }
    int GetValue(int pid, int index, TimeValue t, TexmapParameter &p, Interval &valid);
    int GetValue(int pid, TimeValue t, TexmapParameter &p, Interval &valid) { return GetValue(pid, 0, t, p, valid); }
    int GetValue(int pid, int index, TimeValue t, ColorTexmapParameter &p, Interval &valid);
    int GetValue(int pid, TimeValue t, ColorTexmapParameter &p, Interval &valid) {
        return GetValue(pid, 0, t, p, valid);
    }
    int GetValue(int pid, int index, TimeValue t, MaterialParameter &p, Interval &valid);
    int GetValue(int pid, TimeValue t, MaterialParameter &p, Interval &valid) { return GetValue(pid, 0, t, p, valid); }
    int GetValue(int pid, int index, TimeValue t, BitArray2 *bits, Interval &valid);
    int GetValue(int pid, TimeValue t, BitArray2 *bits, Interval &valid) { return GetValue(pid, 0, t, bits, valid); }
    int GetValue(int pid, int index, TimeValue t, BitArray2 &bits, Interval &valid) {
        return GetValue(pid, index, t, &bits, valid);
    }
    int GetValue(int pid, TimeValue t, BitArray2 &bits, Interval &valid) { return GetValue(pid, 0, t, &bits, valid); }
    // Snapshots: fill the caller's, or make a new one that the caller deletes.
    int GetValue(int pid, int index, TimeValue t, TexmapAccess *a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, ColorTexmapAccess *a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, MaterialAccess *a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, AColorGradientAccess *a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, ParameterBlockAccess *a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, TexmapAccess **a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, ColorTexmapAccess **a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, MaterialAccess **a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, AColorGradientAccess **a, Interval &valid);
    int GetValue(int pid, int index, TimeValue t, ParameterBlockAccess **a, Interval &valid);
    template <class A>
    int GetValue(int pid, TimeValue t, A *a, Interval &valid) {
        return GetValue(pid, 0, t, a, valid);
    }
    // The parameter's map evaluated at point p (derivative dp, zero when not given).
    int GetValue(int pid, int index, TimeValue t, Point3 &p, Point3 &dp, Color &c, Interval &valid);
    int GetValue(int pid, TimeValue t, Point3 &p, Point3 &dp, Color &c, Interval &valid) {
        return GetValue(pid, 0, t, p, dp, c, valid);
    }
    int GetValue(int pid, int index, TimeValue t, Point3 &p, Color &c, Interval &valid);
    int GetValue(int pid, TimeValue t, Point3 &p, Color &c, Interval &valid) {
        return GetValue(pid, 0, t, p, c, valid);
    }
    int GetValue(int pid, int index, TimeValue t, Point3 &p, Point3 &dp, float &v, Interval &valid);
    int GetValue(int pid, TimeValue t, Point3 &p, Point3 &dp, float &v, Interval &valid) {
        return GetValue(pid, 0, t, p, dp, v, valid);
    }
    int GetValue(int pid, int index, TimeValue t, Point3 &p, float &v, Interval &valid);
    int GetValue(int pid, TimeValue t, Point3 &p, float &v, Interval &valid) {
        return GetValue(pid, 0, t, p, v, valid);
    }

    // ---- Convenience getters (a missing parameter gives a value of no meaning, or null)
    Color GetColor(int pid, int index, TimeValue t);
    Color GetColor(int pid, TimeValue t = 0) override { return GetColor(pid, 0, t); }
    Point3 GetPoint3(int pid, int index, TimeValue t);
    Point3 GetPoint3(int pid, TimeValue t = 0) override { return GetPoint3(pid, 0, t); }
    int GetInt(int pid, int index, TimeValue t);
    int GetInt(int pid, TimeValue t = 0) override { return GetInt(pid, 0, t); }
    float GetFloat(int pid, int index, TimeValue t);
    float GetFloat(int pid, TimeValue t = 0) override { return GetFloat(pid, 0, t); }
    Texmap *GetTexmap(int pid, int index, TimeValue t);
    Texmap *GetTexmap(int pid, TimeValue t = 0) { return GetTexmap(pid, 0, t); }
    Mtl *GetMaterial(int pid, int index, TimeValue t);
    Mtl *GetMaterial(int pid, TimeValue t = 0) { return GetMaterial(pid, 0, t); }
    AColorGradient *GetAColorGradient(int pid, int index, TimeValue t);
    AColorGradient *GetAColorGradient(int pid, TimeValue t = 0) { return GetAColorGradient(pid, 0, t); }
    ParameterBlock *GetParameterBlock(int pid, int index = 0);
    bool GetFlag(int pid, int index, TimeValue t, int bit);
    bool GetFlag(int pid, TimeValue t, int bit) { return GetFlag(pid, 0, t, bit); }
    TexmapAccess *GetTexmapAccess(int pid, int index, TimeValue t);
    TexmapAccess *GetTexmapAccess(int pid, TimeValue t = 0) { return GetTexmapAccess(pid, 0, t); }
    ColorTexmapAccess *GetColorTexmapAccess(int pid, int index, TimeValue t);
    ColorTexmapAccess *GetColorTexmapAccess(int pid, TimeValue t = 0) { return GetColorTexmapAccess(pid, 0, t); }
    MaterialAccess *GetMaterialAccess(int pid, int index, TimeValue t);
    MaterialAccess *GetMaterialAccess(int pid, TimeValue t = 0) { return GetMaterialAccess(pid, 0, t); }
    AColorGradientAccess *GetAColorGradientAccess(int pid, int index, TimeValue t);
    AColorGradientAccess *GetAColorGradientAccess(int pid, TimeValue t = 0) {
        return GetAColorGradientAccess(pid, 0, t);
    }
    ParameterBlockAccess *GetParameterBlockAccess(int pid, int index = 0);

    // ---- Controllers
    Control *GetController(int pid, int index);
    Control *GetController(int pid) override { return GetController(pid, 0); }
    void SetController(int pid, int index, Control *c, int preserve);
    void SetController(int pid, Control *c, BOOL preserve = TRUE) override { SetController(pid, 0, c, preserve); }
    void RemoveController(int pid, int index);
    void RemoveController(int pid) override { RemoveController(pid, 0); }
    void SwapControllers(int i, int j) override {}
    BOOL AssignController(Animatable *control, int subAnim) override;
    int KeyFrameAtTime(int pid, int index, TimeValue t);
    BOOL KeyFrameAtTime(int pid, TimeValue t) override { return KeyFrameAtTime(pid, 0, t); }
    SClass_ID GetAnimParamControlType(int anim) override;

    // ---- Change announcement
    int ParameterChanged(int pid);
    int ParameterChanged(void *value);
    int LastNotifyParamNum() override { return lastNotifiedPid; }

    // ---- Host faces
    IParamBlock *GetParamBlock() override { return this; }
    int GetRefNum(int pid, int index);
    int GetRefNum(int pid) override { return GetRefNum(pid, 0); }
    int GetAnimNum(int pid, int index);
    int GetAnimNum(int pid) override { return GetAnimNum(pid, 0); }
    int AnimNumToParamNum(int anim) override;
    void RescaleParam(int pid, float f) override { ScaleParameter(pid, 0, 0.0f, f, 0); }

    // ---- Reference graph
    int NumSubs() override;
    Animatable *SubAnim(int i) override;
    std::string SubAnimName(int i) override;
    int SubNumToRefNum(int i) override;
    ParamDimension *GetParamDimension(int i) override;
    BOOL BypassTreeView() override;
    void SetByPassTreeView(int flag);
    int HasSubElements(int type = 0) override;
    BOOL CanCopyAnim() override { return FALSE; }
    BOOL CanCopySubTrack(int i, Interval iv, DWORD flags) override;
    BOOL CanPasteSubTrack(int i, TrackClipObject *clip, Interval iv, DWORD flags) override;
    TrackClipObject *CopySubTrack(int i, Interval iv, DWORD flags) override;
    void PasteSubTrack(int i, TrackClipObject *clip, Interval iv, DWORD flags) override;

    int NumRefs() override;
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    void RefAdded(RefMakerHandle maker) override;
    void RefDeleted() override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue t) override;
    void Update(TimeValue t, Interval &valid);

    void RescaleWorldUnits(float f) override;
    void ScaleParameter(int pid, float origin, float scale, DWORD flags) {
        ScaleParameter(pid, 0, origin, scale, flags);
    }
    void ScaleParameter(int pid, int index, float origin, float scale, DWORD flags);

    // Writes a text dump of the block (and its nested blocks) to a new file at
    // path; nothing when the file cannot be made.
    void Print(const char *path);

    // Scene-file chunks (written and read elsewhere).
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

    // ---- Inside the library
    // Gives node (of this block or, through its owner, of a nested one) the
    // value object value, wrapping and referencing it when it must be held
    // through a reference.
    void SetParameter(ParameterNode *node, ReferenceTarget *value, int deleteOld, int shareStatic);
    ParameterNode *FindNode(int pid, int index);
    // The index of a record this block holds, and its sub-anim number (-1 for none).
    int IndexOf(const ParameterNode *node) const;
    int SubIndexOf(ParameterNode *node);
    // The block's own records of parameters (nested blocks aside), in bucket order.
    void GetOwnParameterNodes(Tab<ParameterNode *> &out);
    // The node of this block's buckets that holds value (copies included); null when none.
    ParameterNode *FindNodeOfValue(ReferenceTarget *value);
    // Records pid as the last notified pid and announces its change.
    void AnnounceChange(int pid);

    // What a value object is, for the rules of holding it.
    static bool IsLibraryValue(ReferenceTarget *v);
    static bool IsForeignController(ReferenceTarget *v);
    static bool HeldByReference(ReferenceTarget *v);
    // A wrapper's held object; anything else as it is.
    static ReferenceTarget *LookThrough(ReferenceTarget *v);
    // The wrapper w of node holds what it holds now: the node learns whether
    // it is controlled, and a held value learns its node. A load may restore
    // a wrapper's held object after the block filed the wrapper.
    void TakeHeld(ParameterNode *node, RefTargetParameter *w);
    // Gives the records the numbers a drop of a reference left them to (see
    // numberingStale); whatever reads a record's reference number as a
    // number calls it first.
    void NumberReferences();

private:
    friend class StaticGroupTable;
    void Init(int pid, int version);
    ParameterNode *MakeNode(const ParameterDesc &row, float lo, float hi, int order);
    ParameterNode *NewNode(ReferenceTarget *value, const ParameterDesc &row, int order);
    // A record for row, appended, holding a new value of its type (a map row
    // gets a value object only with texmapValue); the largest value size
    // grows to the type's. Null, with nothing kept, when the record cannot be
    // made.
    ParameterNode *NewParameter(const ParameterDesc &row, bool texmapValue, int order);
    void WidenValueSize(int bytes);
    void LearnNode(ReferenceTarget *value, ParameterNode *node);
    int NextOrderKey(int order);
    int TakeRefNum();
    void RenumberReferences();
    void LeaveNumberingStale();
    // The indexes of the records (below); each falls back to a walk of the
    // buckets when it could not be kept (out of memory, a damaged file).
    void IndexRef(ParameterNode *node);
    void UnindexRef(ParameterNode *node);
    void RebuildRefIndex();
    int CountPid(int pid);
    void IndexPid(ParameterNode *node);
    // Takes node out of its pid's index and moves the later records of the
    // pid down one index; false when the index cannot tell (it is then dropped).
    bool UnindexPid(ParameterNode *node, Tab<ParameterNode *> &moved);
    // Marks an own record static in group (it joins no group here), and its
    // pid's index as holding statics.
    void MarkStatic(ParameterNode *node, int group);
    void DropPidIndex();
    // Removes the copies of the given records (as many of each as counted) from this block.
    void RemoveCopies(const std::unordered_map<ParameterNode *, int> &copies);
    void RemoveAllNodes();
    void RemoveNode(ParameterNode *node, int unlink, int cleanAncestors);
    void RemoveNodeCopies(ParameterNode *node);
    void RemoveCopiesOf(ParameterBlock *nested);
    void CopyNestedNodes(ParameterBlock *nested);
    ParameterNode *AppendCopy(ParameterNode *from);
    void AppendNode(ParameterNode *node);
    bool HoldsNode(ParameterNode *node);
    void InsertSub(ParameterNode *node);
    void RemoveSub(ParameterNode *node);
    // Closes the gaps that removals left in the sub-anim table and sorts what
    // came out of order; each reader of a sub-anim number calls it first.
    void TidySubs();
    int SubCount() const;
    // The pid of a record (null: -1) and, when index is given, its index.
    int PidOf(const ParameterNode *node, int *index) const;
    ReferenceTarget *WrapTexmap(ReferenceTarget *value);
    RefTargetParameter *NewWrapper(ParameterNode *node);
    void Reference(ParameterNode *node, RefTargetParameter *w, ReferenceTarget *value);
    void FileWrapper(ParameterNode *node, RefTargetParameter *w, int shareStatic);
    // Deletes the library value a wrapper holds when this block alone holds the wrapper.
    void DeleteOwnedHeld(RefTargetParameter *w);
    void AnnounceNode(ParameterNode *node);
    void AnnounceStructure();
    void AnnounceNodeChange(ParameterNode *node);
    ParameterNode *FindByRef(int refNum);
    ParameterNode *FindOwnNodeOfValue(ReferenceTarget *value);
    // The nested block that sent a message whose part names one of its records; null otherwise.
    ParameterBlock *NestedSender(ReferenceTarget *target, PartID part);
    bool HasDependentThrough(ReferenceMaker *maker);
    ParameterNode *FindCopy(int pid, ParameterNode *self);
    ParameterNode *SubNode(int i);
    ParameterBlock *OwnerBlock();
    void SetOwnerClassID(Class_ID cid);
    int SetAnimatableNode(ParameterNode *node, int on);
    int SetStaticNode(ParameterNode *node, int group, int on);
    void SetControllerNode(ParameterNode *node, Control *c, int preserve);
    void RemoveControllerNode(ParameterNode *node);
    int WritePlain(ParameterNode *node, TimeValue t, int type, const void *value, size_t bytes);
    // Reads a plain value of type at t into buf, four words the caller fills with
    // its defaults: through the node's controller (controlled is then set, and buf
    // holds the controller's floats) or from its value object.
    int ReadPlain(ParameterNode *node, TimeValue t, int type, float buf[4], bool &controlled, Interval &valid);
    int ReadUntyped(ParameterNode *node, TimeValue t, void *value, int &type, Interval &valid);
    Control *ControllerOf(ParameterNode *node);
    // The node of (pid, index) when its type is type1 or type2 (-1: any), with its value object.
    ParameterNode *ValueNode(int pid, int index, int type1, int type2, Parameter *&value);
    int WriteObject(int pid, int index, TimeValue t, int type1, int type2, int code, void *value);
    int EvalMap(int pid, int index, TimeValue t, Point3 &p, Point3 &dp, Color *c, float *v, Interval &valid);
    void PrintTo(void *file);
    void RenderWalk(TimeValue t, int what, Interval *valid);

    ListHeader buckets[20];
    // The sub-anims in the order of their order keys. A removal leaves a null
    // slot (subGaps counts them) and a sub-anim of a lower key than the last
    // is appended all the same (subsUnsorted) until a sub-anim number is
    // read, so that adding or removing many in any order takes n log n.
    Tab<ParameterNode *> subAnims;
    int32_t subGaps = 0;
    bool subsUnsorted = false;
    int32_t version = 38;
    int32_t pid = 0;
    int32_t lastNotifiedPid = -1;
    int32_t bypassTreeView = 1;
    int32_t largestValueSize = 0;
    int32_t nextRefNum = 0;
    Class_ID ownerClassID = Class_ID(0, 0);
    ReferenceMaker *owner = nullptr;
    int32_t visible = 1;
    // While SetParameter itself makes or drops a reference, SetReference only stores.
    ParameterNode *attaching = nullptr;
    // A drop of a reference leaves the numbers of the later references as
    // they are (numberingStale), and the next reader of a number renumbers
    // them all at once, so that dropping references one by one is linear.
    // While the host drops the reference of dropping, the block answers in
    // the numbers it gave the host.
    bool numberingStale = false;
    ParameterNode *dropping = nullptr;

    // Indexes, so that a block of many records (a file may hold thousands of
    // one pid) is loaded, repaired and deleted in time that grows with its
    // size: the records of each pid (own and copied) in the order of their
    // indexes (PidRecords), the own record of each reference number
    // (refNodes[r], null for a free number) with the lowest number below
    // which all are taken, and the largest order key.
    struct PidRecords {
        // slots[first + i] has index i. The first record's removal leaves its
        // slot empty, so the records after it move down an index untouched;
        // the empty slots are given back once they are over half the slots.
        std::vector<ParameterNode *> slots;
        size_t first = 0;
        // An own record of the pid was static once: a removal before it then
        // moves its group's key (the key holds the index).
        bool mayHoldStatics = false;
        size_t Count() const { return slots.size() - first; }
    };
    std::unordered_map<int32_t, PidRecords> pidNodes;
    bool pidNodesKept = true;
    std::vector<ParameterNode *> refNodes;
    bool refNodesKept = true;
    int32_t refNodesFull = 0;
    int32_t largestOrder = -1;
    bool largestOrderKept = true;
    // The records in the buckets, own and copied: no reference number a
    // block keeps reaches it.
    int32_t nodeCount = 0;
    // While every record goes (deletion, a load's start): the reference
    // numbers of the records still there are left as they are.
    bool removingAll = false;
};

// A block built from rows; null when memory runs out.
VANTOR_API ParameterBlock *CreateParameterBlock(int pid, ParameterDesc *rows, int version);
VANTOR_API void DestroyParameterBlock(ParameterBlock *block);

// The two descriptors of the block class: under the reference-target super
// class, and under the host's parameter-block super class.
VANTOR_API ClassDesc *GetParameterBlockRefClassDesc();
VANTOR_API ClassDesc *GetParameterBlockClassDesc();
