// The two faces of a parameter block that host code and parameter maps use.
//
// IParamArray is a plain list of numbered values: what a rollup's controls
// read and write. IParamBlock is the block as a reference target: typed
// values at a time, their controllers, and the numbering of its parameters
// among its references and its sub-anims. A parameter number given to either
// face names one parameter of the block; answers are 1 for done and 0 for
// not, -1 for "no such number".
#pragma once

#include "host/api.h"
#include "host/control.h"
#include "host/maths.h"
#include "host/ref.h"

class IParamBlock;

class HOST_API IParamArray {
public:
    virtual ~IParamArray();
    virtual BOOL SetValue(int i, TimeValue t, float v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, int v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, Point3 &v) = 0;
    virtual BOOL GetValue(int i, TimeValue t, float &v, Interval &ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, int &v, Interval &ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, Point3 &v, Interval &ivalid) = 0;
    // The block behind the array, null when there is none.
    virtual IParamBlock *GetParamBlock() { return nullptr; }
    // Non-zero when parameter i has a key at t.
    virtual BOOL KeyFrameAtTime(int i, TimeValue t) { return FALSE; }
};

class HOST_API IParamBlock : public ReferenceTarget {
public:
    ~IParamBlock() override;
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK_CLASS_ID; }

    // The super class of the controller that can animate sub-anim anim.
    virtual SClass_ID GetAnimParamControlType(int anim) = 0;
    // The type code of parameter i.
    virtual int GetParameterType(int i) = 0;

    virtual BOOL SetValue(int i, TimeValue t, float v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, int v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, Point3 &v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, Color &v) = 0;
    virtual BOOL GetValue(int i, TimeValue t, float &v, Interval &ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, int &v, Interval &ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, Point3 &v, Interval &ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, Color &v, Interval &ivalid) = 0;
    virtual Color GetColor(int i, TimeValue t = 0) = 0;
    virtual Point3 GetPoint3(int i, TimeValue t = 0) = 0;
    virtual int GetInt(int i, TimeValue t = 0) = 0;
    virtual float GetFloat(int i, TimeValue t = 0) = 0;

    // The layout version the block was made for.
    virtual DWORD GetVersion() = 0;
    virtual int NumParams() = 0;

    virtual void RemoveController(int i) = 0;
    virtual Control *GetController(int i) = 0;
    virtual void SetController(int i, Control *c, BOOL preserveAnim = TRUE) = 0;
    virtual void SwapControllers(int j, int k) = 0;

    // Parameter i's reference number and sub-anim number, and the parameter of sub-anim number anim.
    virtual int GetRefNum(int paramNum) = 0;
    virtual int GetAnimNum(int paramNum) = 0;
    virtual int AnimNumToParamNum(int animNum) = 0;

    // Scales parameter i by f.
    virtual void RescaleParam(int paramNum, float f) = 0;
    // The parameter of the latest change announcement.
    virtual int LastNotifyParamNum() = 0;
};
