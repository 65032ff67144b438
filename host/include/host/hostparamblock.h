// The host's own parameter block: a fixed list of numbered values, each a
// float, an integer, a colour, a point or a switch, any of them animated by a
// controller held as the block's reference of the same number.
//
// The block does not know the names and dimensions of its values: it asks
// its dependents (REFMSG_GET_PARAM_NAME, REFMSG_GET_PARAM_DIM), and the
// object that owns it answers.
//
// Scene-file chunks (little-endian):
//   0x0001 uint32 version, uint32 count
//   0x0002 one per value in number order: int32 type, int32 animatable,
//          float32 x, y, z (floats and colours and points), int32 integer
// The controllers are restored as the block's references.
#pragma once

#include <vector>

#include "host/api.h"
#include "host/iparamb.h"

#define HOSTPARAMBLOCK_CLASS_ID Class_ID(8, 0)

// Value types of the host block.
enum HostParamType {
    HOST_PARAM_FLOAT = 0,
    HOST_PARAM_INT = 1,
    HOST_PARAM_RGBA = 2,
    HOST_PARAM_POINT3 = 3,
    HOST_PARAM_BOOL = 4,
};

struct HostParamDesc {
    int type;
    int animatable;
};

class HOST_API HostParamBlock : public IParamBlock, public IParamArray {
public:
    // An empty block (a scene load fills it).
    HostParamBlock();
    HostParamBlock(const HostParamDesc *desc, int count, DWORD version);
    ~HostParamBlock() override;

    Class_ID ClassID() override { return HOSTPARAMBLOCK_CLASS_ID; }
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK_CLASS_ID; }
    std::string GetClassName() override { return "Host Parameter Block"; }

    int NumParams() override { return int(params.size()); }
    DWORD GetVersion() override { return version; }
    // A HostParamType, -1 for a number outside the block.
    int GetParameterType(int i) override;
    SClass_ID GetAnimParamControlType(int anim) override;

    BOOL SetValue(int i, TimeValue t, float v) override;
    BOOL SetValue(int i, TimeValue t, int v) override;
    BOOL SetValue(int i, TimeValue t, Point3 &v) override;
    BOOL SetValue(int i, TimeValue t, Color &v) override;
    BOOL GetValue(int i, TimeValue t, float &v, Interval &ivalid) override;
    BOOL GetValue(int i, TimeValue t, int &v, Interval &ivalid) override;
    BOOL GetValue(int i, TimeValue t, Point3 &v, Interval &ivalid) override;
    BOOL GetValue(int i, TimeValue t, Color &v, Interval &ivalid) override;
    Color GetColor(int i, TimeValue t = 0) override;
    Point3 GetPoint3(int i, TimeValue t = 0) override;
    int GetInt(int i, TimeValue t = 0) override;
    float GetFloat(int i, TimeValue t = 0) override;
    IParamBlock *GetParamBlock() override { return this; }

    Control *GetController(int i) override;
    void SetController(int i, Control *c, BOOL preserveAnim = TRUE) override;
    void RemoveController(int i) override;
    void SwapControllers(int j, int k) override;

    int GetRefNum(int paramNum) override { return Valid(paramNum) ? paramNum : -1; }
    int GetAnimNum(int paramNum) override { return Valid(paramNum) ? paramNum : -1; }
    int AnimNumToParamNum(int animNum) override { return Valid(animNum) ? animNum : -1; }
    void RescaleParam(int paramNum, float f) override;
    int LastNotifyParamNum() override { return lastNotified; }

    int NumRefs() override { return int(params.size()); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    int NumSubs() override { return int(params.size()); }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    // Asked of the dependents; empty when none answers.
    std::string SubAnimName(int i) override;
    // Asked of the dependents; the host's default dimension when none answers.
    ParamDimension *GetParamDimension(int i) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

private:
    struct Value {
        int32_t type = HOST_PARAM_FLOAT;
        int32_t animatable = 0;
        float v[3] = {0.0f, 0.0f, 0.0f};
        int32_t i = 0;
        Control *ctrl = nullptr;
    };
    bool Valid(int i) const { return i >= 0 && i < int(params.size()); }
    bool PointValued(int i) const;
    // Sets a stored value or the controller's, and announces the change.
    BOOL Write(int i, TimeValue t, const float *xyz, const int *n);
    BOOL Read(int i, TimeValue t, float *xyz, int *n, Interval &valid);

    std::vector<Value> params;
    DWORD version = 0;
    int lastNotified = -1;
};
