// The plain value classes: numbers, colours, points, switches, texts and bit
// sets held by a parameter block without a controller.
//
// Conversions, by the type code a caller asks for ("first float" is the
// first 32-bit word of the caller's value read or written as a float; float
// to int truncates toward zero):
//   Float        0 2 3 8 the float itself, 1 4 an int, 12 a bit of the float's bit pattern
//   Int, Bool    0 2 3 8 a float, 1 4 the int, 12 a bit of the int
//   AColor       0 1 4 alpha, 2 r g b a, 3 8 r g b, 12 a bit of a component
//   Color        0 1 4 r = g = b (read: the largest), 2 3 8 r g b, 12 a bit of a component
//   Point3       0 1 4 x, 2 3 8 x y z, 12 a bit of a component
//   Flags        0 1 4 bits 0..30 of a word, 2 four words, 3 8 three words, 12 one bit
//   String       written from 0 1 2 3 4 8 as a text, 9 the text itself
// A bit request (type 12) on a colour or point names component index / 32
// (of its low 7 bits) and bit index % 32 of that component's bit pattern; an
// index past the last component is not served. A flags word k holds bits
// 32k to 32k + 30 of the set (bit 31 of each word stays clear).
//
// Value chunks: uint32 38, then the value (floats and int32s in the order
// above); a string writes uint32 n and n bytes of text with its terminating
// zero, and no chunk at all when it has no text; a bit set writes its own chunk.
#pragma once

#include "vantor/core/BitArray.h"
#include "vantor/core/Parameter.h"
#include "vantor/core/api.h"

#define FLOATPARAM_CLASS_ID Class_ID(0x07CB6D81, 0x7E8014D3)
#define INTPARAM_CLASS_ID Class_ID(0x339E1C6B, 0x38F574B7)
#define ACOLORPARAM_CLASS_ID Class_ID(0x7AE615FA, 0x6E533DBC)
#define POINT3PARAM_CLASS_ID Class_ID(0x56BF70E8, 0x0C266A6F)
#define BOOLPARAM_CLASS_ID Class_ID(0x4D296C98, 0x75B56B8C)
#define COLORPARAM_CLASS_ID Class_ID(0x6B764916, 0x1B1C6787)
#define STRINGPARAM_CLASS_ID Class_ID(0x57833BF6, 0x3AAA4894)
#define FLAGSPARAM_CLASS_ID Class_ID(0x37F6767D, 0x01F46E9D)

class VANTOR_API FloatParameter : public Parameter {
public:
    FloatParameter() { controlType = PARAM_FLOAT; }
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override;
    Parameter *Clone() override;
    Control *CreateController() override;
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::GetValue;
    using Parameter::Load;
    using Parameter::Save;
    using Parameter::SetValue;

    Class_ID ClassID() override { return FLOATPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    std::string GetClassName() override { return "Float-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    float value = 0.0f;
};

// Integers and switches share their conversions; they differ in identity,
// controller and painting.
class VANTOR_API IntParameter : public Parameter {
public:
    IntParameter() { controlType = PARAM_FLOAT; }
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override;
    Parameter *Clone() override;
    Control *CreateController() override;
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::GetValue;
    using Parameter::Load;
    using Parameter::Save;
    using Parameter::SetValue;

    Class_ID ClassID() override { return INTPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    std::string GetClassName() override { return "Integer-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    int32_t value = 0;

protected:
    USHORT chunkID = 0x2011;
};

class VANTOR_API BoolParameter : public IntParameter {
public:
    BoolParameter() { chunkID = 0x2014; }
    void ScaleValue(float origin, float scale, ParamDimension *dim) override {}
    Parameter *Clone() override;
    Control *CreateController() override;

    Class_ID ClassID() override { return BOOLPARAM_CLASS_ID; }
    std::string GetClassName() override { return "Bool-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;
};

class VANTOR_API AColorParameter : public Parameter {
public:
    AColorParameter() { controlType = PARAM_POINT3; }
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override;
    Parameter *Clone() override;
    Control *CreateController() override;
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::GetValue;
    using Parameter::Load;
    using Parameter::Save;
    using Parameter::SetValue;

    Class_ID ClassID() override { return ACOLORPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_POINT3_CLASS_ID; }
    std::string GetClassName() override { return "AColor-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

class VANTOR_API Point3Parameter : public Parameter {
public:
    Point3Parameter() { controlType = PARAM_POINT3; }
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override;
    Parameter *Clone() override;
    Control *CreateController() override;
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::GetValue;
    using Parameter::Load;
    using Parameter::Save;
    using Parameter::SetValue;

    Class_ID ClassID() override { return POINT3PARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_POINT3_CLASS_ID; }
    std::string GetClassName() override { return "Point3-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class VANTOR_API ColorParameter : public Parameter {
public:
    ColorParameter() { controlType = PARAM_POINT3; }
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override;
    Parameter *Clone() override;
    Control *CreateController() override;
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::GetValue;
    using Parameter::Load;
    using Parameter::Save;
    using Parameter::SetValue;

    Class_ID ClassID() override { return COLORPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_POINT3_CLASS_ID; }
    std::string GetClassName() override { return "Color-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    float r = 0.0f, g = 0.0f, b = 0.0f;
};

class VANTOR_API StringParameter : public Parameter {
public:
    ~StringParameter() override;
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override {}
    Parameter *Clone() override;
    Control *CreateController() override { return nullptr; }
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::GetValue;
    using Parameter::Load;
    using Parameter::Save;
    using Parameter::SetValue;

    Class_ID ClassID() override { return STRINGPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    std::string GetClassName() override { return "String-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    // The text, null when there is none.
    const char *GetText() const { return text; }

private:
    // Takes ownership of a heap text (null: no text), freeing the old one.
    void TakeText(char *newText);

    char *text = nullptr;
};

class VANTOR_API FlagsParameter : public Parameter {
public:
    // The controller face carries a ParamBitRequest, never a single float.
    FlagsParameter() { controlType = PARAM_FLAGS; }
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override {}
    Parameter *Clone() override;
    Control *CreateController() override { return nullptr; }
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::GetValue;
    using Parameter::Load;
    using Parameter::Save;
    using Parameter::SetValue;

    Class_ID ClassID() override { return FLAGSPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    std::string GetClassName() override { return "Flags-Parameter"; }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    BitArray2 bits;
};
