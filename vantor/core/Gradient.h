// AColorGradient: a colour gradient and an independent alpha gradient over a
// float range (0 to 1 unless a file says otherwise).
//
// Each part is a key list (GradientKeyList.h, whose rules of ids, insertion,
// interpolation and moves it keeps) over the gradient's range: a gradient
// without alpha keys fades from 1 to 0.
//
// The mode bits say what is used: 1 alpha, 2 colour, 4 alpha at most 1,
// 8 colour components at most 1 (values never go below 0). A part whose mode
// bit or list flag is clear answers white or alpha 1.0, and every key
// operation on it answers 0 and changes nothing; so does an operation on a
// position outside the range or on a key id that no key has.
//
// Chunks: 0x3F9 header (int32 version, float start, float end, uint32 mode,
// int32 colour list on, int32 alpha list on), then one 0x3FA per colour key
// (float position, int32 type, int32 id, float in and out tangents, float r,
// g, b, float multiplier) and one 0x3FB per alpha key (the same with one
// float alpha). Data of versions below 17 has no mode, below 18 no
// multipliers, below 19 no list flags. A gradient is always saved as the
// current version, so what an old file lacked is written from now on.
#pragma once

#include "host/keyedcolors.h"
#include "host/maths.h"
#include "vantor/core/GradientKeyList.h"
#include "vantor/core/Parameter.h"
#include "vantor/core/api.h"

#define GRADIENT_CLASS_ID Class_ID(0x646104B5, 0x532264CE)
#define GRADIENT_SUPER_CLASS_ID 0x900F

// The version that a new gradient holds and every gradient is saved as.
constexpr int kGradientVersion = 19;

enum GradientMode : unsigned {
    GRADIENT_ALPHA = 1,
    GRADIENT_COLOR = 2,
    GRADIENT_CLAMP_ALPHA = 4,
    GRADIENT_CLAMP_COLOR = 8,
    GRADIENT_DEFAULT_MODE = GRADIENT_ALPHA | GRADIENT_COLOR | GRADIENT_CLAMP_ALPHA,
};

// What a gradient of mode makes of a value: components and alpha not below
// 0, nor above 1 when the mode clamps them.
inline Color ClampGradientColor(Color c, unsigned mode) {
    for (int i = 0; i < 3; ++i) {
        if (c[i] < 0.0f)
            c[i] = 0.0f;
        if ((mode & GRADIENT_CLAMP_COLOR) && c[i] > 1.0f)
            c[i] = 1.0f;
    }
    return c;
}
inline float ClampGradientAlpha(float a, unsigned mode) {
    if ((mode & GRADIENT_CLAMP_ALPHA) && a > 1.0f)
        a = 1.0f;
    return a < 0.0f ? 0.0f : a;
}

class VANTOR_API AColorGradient : public Parameter, public GradientKeys, public IKeyedColors {
public:
    AColorGradient();
    explicit AColorGradient(unsigned mode);
    ~AColorGradient() override;

    // The host keys a gradient through IKeyedColors (I_KEYEDCOLORS).
    void *GetInterface(ULONG id) override;
    int SetColorAt(float x, const Color &c) override { return SetColor(x, c); }
    int SetAlphaAt(float x, float a) override { return SetAlpha(x, a); }

    int SetMode(unsigned mode);
    unsigned GetMode() const { return mode; }
    GradientList *GetColorList() { return &colorList; }
    GradientList *GetAlphaList() { return &alphaList; }
    float GetStart() const { return start; }
    float GetEnd() const { return end; }
    int GetVersion() const { return version; }

    // Evaluation.
    Color GetColor(float x);
    float GetAlpha(float x);
    AColor GetAColor(float x);
    Color GetColor(int id);
    float GetAlpha(int id);

    // Keys by position.
    GradientColorNode *CreateColorKey(float x);
    GradientAlphaNode *CreateAlphaKey(float x);
    int SetColor(float x, Color c);
    int SetAlpha(float x, float a);
    // Both halves or neither: when the alpha half fails, the colour half is undone.
    int SetAColor(float x, AColor c);
    int DeleteColorKey(float x);
    int DeleteAlphaKey(float x);

    // Keys by id.
    int SetColorKey(int id, Color c);
    int SetAlphaKey(int id, float a);
    int SetAColorKey(int id, AColor c);
    int SetColorKeyTan(int id, float tan[2]);
    int GetColorKeyTan(int id, float tan[2]);
    int SetAlphaKeyTan(int id, float tan[2]);
    int GetAlphaKeyTan(int id, float tan[2]);
    int SetColorKeyType(int id, int type);
    int SetAlphaKeyType(int id, int type);
    int GetColorKeyType(int id, int &type);
    int GetAlphaKeyType(int id, int &type);
    // 1 when the key kept its place in the order, 2 when it moved past another key.
    int MoveColorKey(int id, float x);
    int MoveAlphaKey(int id, float x);
    int MoveColorKey(GradientColorNode *key, float x);
    int MoveAlphaKey(GradientAlphaNode *key, float x);
    int DeleteColorKey(int id);
    int DeleteAlphaKey(int id);

    // Whole lists.
    void DeleteColorKeys();
    void DeleteAlphaKeys();
    void DeleteColorKey(GradientColorNode *key);
    void DeleteAlphaKey(GradientAlphaNode *key);
    // Mirrors every key of the part about 0.5 (position becomes 1 - position).
    void FlipColorGradient();
    void FlipAlphaGradient();
    // Copies the keys and list settings of the given lists into the parts this
    // gradient's mode has; a null list is skipped.
    int CloneData(GradientList *color, GradientList *alpha);

    // Searches: FindKeys, FindKeyID, FindKey, FindKeyBeforeX, FindKeyBehindX,
    // FindNextKey and FindPrevKey are the key lists' (GradientKeys). Keys at
    // or below x, and at or above x:
    int NumColorKeysBeforeX(float x);
    int NumAlphaKeysBeforeX(float x);
    int NumColorKeysBehindX(float x);
    int NumAlphaKeysBehindX(float x);

    // Parameter. Type 6 only: the value is another gradient, which receives
    // (GetValue) or gives (SetValue) mode, range, keys and list settings.
    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override {}
    Parameter *Clone() override;
    Control *CreateController() override { return nullptr; }
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    using Parameter::Clone;
    using Parameter::Load;
    using Parameter::Save;

    // The host's controller face carries no gradient.
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) override {}
    void SetValue(TimeValue t, void *val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override {}

    Class_ID ClassID() override { return GRADIENT_CLASS_ID; }
    SClass_ID SuperClassID() override { return GRADIENT_SUPER_CLASS_ID; }
    std::string GetClassName() override { return "ColorGradient"; }

    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

private:
    Color ClampColor(Color c) const { return ClampGradientColor(c, mode); }
    float ClampAlpha(float a) const { return ClampGradientAlpha(a, mode); }
    bool InRange(float x) const { return start <= x && x <= end; }
    int MoveKey(GradientList *list, GradientNode *key, float x);
    IOResult LoadChunks(AppLoad *iload);

    GradientList colorList;
    GradientList alphaList;
    float start = 0.0f;
    float end = 1.0f;
    int version = kGradientVersion;
    unsigned mode = GRADIENT_DEFAULT_MODE;
};
