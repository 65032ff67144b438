/*
 * Implements the plain value objects: numbers, colours, points, text and bit sets. A caller passes
 * a type code and an untyped buffer; GetValue and SetValue convert between that buffer and the
 * stored form, and return 0 for a type the kind does not convert. The time and the validity
 * interval are not used, as these objects hold one constant value. The vector kinds gather their
 * members in an array for shared helpers and copy it back only after an accepted write. Numbers
 * and text are loaded into temporaries and taken over once the whole load succeeded.
 */
#include "vantor/core/ParamValues.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "host/classdesc.h"
#include "host/text.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/ValueChunks.h"
#include "vantor/core/ValueWords.h"

using lefields::Get;
using lefields::Put;
using namespace valuewords;

namespace {

// Bit (index % 32) of a 32-bit word, set or read through a request.
void SetWordBit(uint32_t &word, const ParamBitRequest &req) {
    // Only the low five bits of the index count, so the shift stays within 0 to 31: index 35 means
    // bit 3 and -1 means bit 31.
    uint32_t mask = 1u << (uint32_t(req.index) & 31);
    word = req.on ? (word | mask) : (word & ~mask);
}
int32_t WordBit(uint32_t word, int32_t index) {
    return (word >> (uint32_t(index) & 31)) & 1;
}

// The float component a bit request names: (index & 0x7F) / 32, null past the last one.
float *Component(float *components, int count, int32_t index) {
    // Index 40 gives component 1, where the word functions then pick bit 8, and 130 wraps round to
    // bit 2 of component 0. With three components, 96 to 127 name none.
    int c = int((uint32_t(index) & 0x7F) / 32);
    return c < count ? components + c : nullptr;
}

// Sets or reads a bit of a component's bit pattern; 0 when the component does not exist.
int ComponentBit(float *components, int count, void *value, bool set) {
    ParamBitRequest req;
    // The buffer is untyped, so the request is copied in and, on a read, copied back whole with on
    // filled in.
    std::memcpy(&req, value, sizeof(req));
    float *c = Component(components, count, req.index);
    if (!c)
        return 0;
    if (set) {
        // The bit belongs to the float's pattern, not to its numeric value: setting bit 31 of 1.0
        // (0x3F800000) gives 0xBF800000, which is -1.0.
        uint32_t word = lefields::FloatBits(*c);
        SetWordBit(word, req);
        *c = lefields::FloatFromBits(word);
    } else {
        req.on = WordBit(lefields::FloatBits(*c), req.index);
        std::memcpy(value, &req, sizeof(req));
    }
    return 1;
}

// The colour and point kinds: a scalar form (read as one float, written from
// one) for 0 1 4, and count components for 2 3 8 12. A fourth component goes
// only with type 2 to and from a kind that has four.
int GetVector(float scalar, const float *components, int count, int type, void *value) {
    switch (type) {
        case PARAM_FLOAT:
            PutFloat(value, 0, scalar);
            return 1;
        case PARAM_INT:
        case PARAM_BOOL:
            PutInt(value, 0, TruncateToInt(scalar));
            return 1;
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR: {
            // A kind with three components writes three floats even for PARAM_ACOLOR and leaves
            // the caller's fourth alone.
            int n = type == PARAM_ACOLOR && count == 4 ? 4 : 3;
            for (int i = 0; i < n; ++i)
                PutFloat(value, i, components[i]);
            return 1;
        }
        case PARAM_FLAGS: {
            float c[4];
            // ComponentBit wants a writable array, so it gets a copy. The copy has room for four,
            // which limits count.
            std::memcpy(c, components, sizeof(float) * count);
            return ComponentBit(c, count, value, false);
        }
        default:
            return 0;
    }
}

// The scalar of a write of type 0 1 4; false for the other types.
bool ScalarOf(int type, const void *value, float &scalar) {
    switch (type) {
        case PARAM_FLOAT:
            scalar = FloatAt(value, 0);
            return true;
        case PARAM_INT:
        case PARAM_BOOL:
            scalar = float(IntAt(value, 0));
            return true;
        default:
            // scalar is left unset here, so callers may use it only after a true result.
            return false;
    }
}

// The components of a write of type 2 3 8 12; 0 for the other types.
int SetComponents(float *components, int count, int type, void *value) {
    switch (type) {
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR: {
            // PARAM_POINT3 or PARAM_COLOR written to a kind with four components leaves the fourth
            // as it was.
            int n = type == PARAM_ACOLOR && count == 4 ? 4 : 3;
            for (int i = 0; i < n; ++i)
                components[i] = FloatAt(value, i);
            return 1;
        }
        case PARAM_FLAGS:
            return ComponentBit(components, count, value, true);
        default:
            return 0;
    }
}

// A chunk of floats (up to four), written one by one from where they are. The
// floats of the last chunk are handed to take once the whole level was read,
// so a failed load leaves the value as it was.
IOResult SaveFloats(AppSave *s, USHORT id, std::initializer_list<const float *> fields) {
    return valuechunks::SaveChunk(s, id, [&](AppSave *s) {
        for (const float *f : fields)
            if (!Put(s, *f))
                return false;
        return true;
    });
}
template <class F>
IOResult LoadFloats(AppLoad *l, USHORT id, int n, F take) {
    // Room for four floats, so n must not exceed 4.
    float staged[4];
    bool got = false;
    IOResult res = valuechunks::LoadChunks(l, id, [&](AppLoad *l) {
        // Each chunk is read whole into c first, so one that ends early cannot leave staged half
        // overwritten.
        float c[4];
        for (int i = 0; i < n; ++i)
            if (!Get(l, c[i]))
                return false;
        std::copy(c, c + n, staged);
        got = true;
        return true;
    });
    // staged holds nothing until a chunk was read. Without the test on got, a level that lacks the
    // chunk would hand over unset floats.
    if (res == IO_OK && got)
        take(staged);
    return res;
}

// Stretches the distance of v from origin: v = 6 with origin 2 and scale 0.5 gives 2 + 0.5 * 4 =
// 4. With a dim, v is converted first but origin is used as it comes, so it must already be in
// dim's units.
float Scaled(float v, float origin, float scale, ParamDimension *dim) {
    if (!dim)
        return origin + scale * (v - origin);
    return dim->UnConvert(origin + scale * (dim->Convert(v) - origin));
}

float Largest(float r, float g, float b) {
    return r > g ? (r > b ? r : b) : (g > b ? g : b);
}

std::string Format(const char *format, ...) {
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs a copy taken beforehand.
    va_copy(again, args);
    // This pass only measures. For "%d" with 42 it gives n = 2, and the second pass writes three
    // characters, the last being the terminator that the string already has room for at s[n].
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&s[0], size_t(n) + 1, format, again);
    va_end(again);
    return s;
}

// The float's bits 0..30 into bits 32k..32k+30 of the set, and back.
void PutWord(BitArray2 &bits, int k, uint32_t word) {
    // Bit 32k + 31 of the set is not touched. The set must be large enough already, which is why
    // SetValue sizes it before calling this.
    for (int i = 0; i < 31; ++i)
        bits.Set(32 * k + i, int((word >> i) & 1));
}
uint32_t GetWord(const BitArray2 &bits, int k) {
    // Bit 31 of the result stays 0, so the word read as an int is never negative.
    uint32_t word = 0;
    for (int i = 0; i < 31; ++i)
        word |= uint32_t(bits[32 * k + i] ? 1 : 0) << i;
    return word;
}

}  // namespace

// ---- FloatParameter

int FloatParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    switch (type) {
        case PARAM_FLOAT:
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR:
            // The colour and point types get the first float only; the rest of the caller's buffer
            // keeps what it held.
            PutFloat(v, 0, value);
            return 1;
        case PARAM_INT:
        case PARAM_BOOL:
            PutInt(v, 0, TruncateToInt(value));
            return 1;
        case PARAM_FLAGS: {
            ParamBitRequest req;
            std::memcpy(&req, v, sizeof(req));
            req.on = WordBit(lefields::FloatBits(value), req.index);
            std::memcpy(v, &req, sizeof(req));
            return 1;
        }
        default:
            return 0;
    }
}

int FloatParameter::SetValue(int type, TimeValue t, void *v) {
    switch (type) {
        case PARAM_FLOAT:
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR:
            value = FloatAt(v, 0);
            return 1;
        case PARAM_INT:
        case PARAM_BOOL:
            // A float holds integers exactly only up to 2 to the power 24, so 16777217 is stored
            // as 16777216.
            value = float(IntAt(v, 0));
            return 1;
        case PARAM_FLAGS: {
            ParamBitRequest req;
            std::memcpy(&req, v, sizeof(req));
            uint32_t word = lefields::FloatBits(value);
            SetWordBit(word, req);
            value = lefields::FloatFromBits(word);
            return 1;
        }
        default:
            return 0;
    }
}

void FloatParameter::ScaleValue(float origin, float scale, ParamDimension *dim) {
    value = Scaled(value, origin, scale, dim);
}

Parameter *FloatParameter::Clone() {
    auto *p = new (std::nothrow) FloatParameter();
    if (p)
        p->value = value;
    return p;
}

Control *FloatParameter::CreateController() {
    return NewDefaultFloatController();
}

IOResult FloatParameter::Save(AppSave *s) {
    return SaveFloats(s, 0x2010, {&value});
}

IOResult FloatParameter::Load(AppLoad *l) {
    return LoadFloats(l, 0x2010, 1, [&](const float *c) { value = c[0]; });
}

int FloatParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                               DWORD flags) {
    std::string text = Format("%f", value);
    // The zeros are cut inside the string's own buffer, which leaves its size() unchanged. The
    // text must therefore be passed on as c_str(), which ends at the terminator.
    StripTrailingZeros(&text[0]);
    PaintText(hdc, rcTrack, 4 - scroll, text.c_str());
    return 1;
}

// ---- IntParameter and BoolParameter

int IntParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    switch (type) {
        case PARAM_FLOAT:
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR:
            // As with a float value, just one float is written for the colour and point types, and
            // large ints may be rounded.
            PutFloat(v, 0, float(value));
            return 1;
        case PARAM_INT:
        case PARAM_BOOL:
            PutInt(v, 0, value);
            return 1;
        case PARAM_FLAGS: {
            ParamBitRequest req;
            std::memcpy(&req, v, sizeof(req));
            req.on = WordBit(uint32_t(value), req.index);
            std::memcpy(v, &req, sizeof(req));
            return 1;
        }
        default:
            return 0;
    }
}

int IntParameter::SetValue(int type, TimeValue t, void *v) {
    switch (type) {
        case PARAM_FLOAT:
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR:
            value = TruncateToInt(FloatAt(v, 0));
            return 1;
        case PARAM_INT:
        case PARAM_BOOL:
            value = IntAt(v, 0);
            return 1;
        case PARAM_FLAGS: {
            ParamBitRequest req;
            std::memcpy(&req, v, sizeof(req));
            // Handled as unsigned so that bit 31, the sign, can be set like the others: on a value
            // of 0 it gives -2147483648.
            uint32_t word = uint32_t(value);
            SetWordBit(word, req);
            value = int32_t(word);
            return 1;
        }
        default:
            return 0;
    }
}

void IntParameter::ScaleValue(float origin, float scale, ParamDimension *dim) {
    // Worked out as a float and cut back to an int: 7 scaled by 0.5 about 0 gives 3.5 and stores
    // 3, so repeated scaling loses fractions.
    value = TruncateToInt(Scaled(float(value), origin, scale, dim));
}

Parameter *IntParameter::Clone() {
    auto *p = new (std::nothrow) IntParameter();
    if (p)
        p->value = value;
    return p;
}

Control *IntParameter::CreateController() {
    return static_cast<Control *>(CreateInstance(CTRL_FLOAT_CLASS_ID, LININTERP_FLOAT_CLASS_ID));
}

IOResult IntParameter::Save(AppSave *s) {
    // The id comes from the object's chunkID and is not a constant as in the float kinds; Load
    // must use the same one.
    return valuechunks::SaveChunk(s, chunkID, [&](AppSave *s) { return Put(s, value); });
}

IOResult IntParameter::Load(AppLoad *l) {
    // Starts as the present value, so a level without the chunk changes nothing.
    int32_t staged = value;
    IOResult res = valuechunks::LoadChunks(l, chunkID, [&](AppLoad *l) { return Get(l, staged); });
    if (res == IO_OK)
        value = staged;
    return res;
}

int IntParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                             DWORD flags) {
    PaintText(hdc, rcTrack, 4 - scroll, Format("%d", value).c_str());
    return 1;
}

Parameter *BoolParameter::Clone() {
    // A BoolParameter is made here so that the copy keeps the TRUE and FALSE painting and the
    // controller kind defined below.
    auto *p = new (std::nothrow) BoolParameter();
    if (p)
        p->value = value;
    return p;
}

Control *BoolParameter::CreateController() {
    return static_cast<Control *>(CreateInstance(CTRL_FLOAT_CLASS_ID, BOOLCONTROL_CLASS_ID));
}

int BoolParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                              DWORD flags) {
    // A value of 5 shows as TRUE, 0 and -1 as FALSE.
    PaintText(hdc, rcTrack, 4 - scroll, value > 0 ? "TRUE" : "FALSE");
    return 1;
}

// ---- AColorParameter

int AColorParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    // The order in the array sets the bit numbering: indices 0 to 31 reach r and 96 to 127 reach
    // a. Alpha is also the scalar, so a read as one float returns a.
    float c[4] = {r, g, b, a};
    return GetVector(a, c, 4, type, v);
}

int AColorParameter::SetValue(int type, TimeValue t, void *v) {
    float scalar;
    if (ScalarOf(type, v, scalar)) {
        // A single number sets alpha only and leaves the colour as it was.
        a = scalar;
        return 1;
    }
    float c[4] = {r, g, b, a};
    // Works on a copy of the members, which take the result only when the type was accepted and,
    // for a bit request, the component exists.
    int done = SetComponents(c, 4, type, v);
    if (done)
        r = c[0], g = c[1], b = c[2], a = c[3];
    return done;
}

void AColorParameter::ScaleValue(float origin, float scale, ParamDimension *dim) {
    r = Scaled(r, origin, scale, dim), g = Scaled(g, origin, scale, dim);
    b = Scaled(b, origin, scale, dim), a = Scaled(a, origin, scale, dim);
}

Parameter *AColorParameter::Clone() {
    auto *p = new (std::nothrow) AColorParameter();
    if (p)
        p->r = r, p->g = g, p->b = b, p->a = a;
    return p;
}

Control *AColorParameter::CreateController() {
    return NewDefaultColorController();
}

IOResult AColorParameter::Save(AppSave *s) {
    return SaveFloats(s, 0x2012, {&r, &g, &b, &a});
}

IOResult AColorParameter::Load(AppLoad *l) {
    return LoadFloats(l, 0x2012, 4, [&](const float *c) { r = c[0], g = c[1], b = c[2], a = c[3]; });
}

int AColorParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                                DWORD flags) {
    int right = PaintSwatch(hdc, rcTrack, scroll, r, g, b);
    // Components are shown times 255 with the fraction dropped and without clamping: 0.5 shows as
    // 127 and 2.0 as 510.
    PaintText(hdc, rcTrack, right + 4,
              Format("R: %d, G: %d, B: %d, A: %d", TruncateToInt(r * 255.0f), TruncateToInt(g * 255.0f),
                     TruncateToInt(b * 255.0f), TruncateToInt(a * 255.0f))
                  .c_str());
    return 1;
}

// ---- Point3Parameter

int Point3Parameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    float c[3] = {x, y, z};
    // x serves as the scalar, so a read as one float returns x, just as a write of one number sets
    // x alone.
    return GetVector(x, c, 3, type, v);
}

int Point3Parameter::SetValue(int type, TimeValue t, void *v) {
    float scalar;
    if (ScalarOf(type, v, scalar)) {
        x = scalar;
        return 1;
    }
    float c[3] = {x, y, z};
    int done = SetComponents(c, 3, type, v);
    if (done)
        x = c[0], y = c[1], z = c[2];
    return done;
}

void Point3Parameter::ScaleValue(float origin, float scale, ParamDimension *dim) {
    x = Scaled(x, origin, scale, dim), y = Scaled(y, origin, scale, dim), z = Scaled(z, origin, scale, dim);
}

Parameter *Point3Parameter::Clone() {
    auto *p = new (std::nothrow) Point3Parameter();
    if (p)
        p->x = x, p->y = y, p->z = z;
    return p;
}

Control *Point3Parameter::CreateController() {
    return NewDefaultPoint3Controller();
}

IOResult Point3Parameter::Save(AppSave *s) {
    return SaveFloats(s, 0x2013, {&x, &y, &z});
}

IOResult Point3Parameter::Load(AppLoad *l) {
    return LoadFloats(l, 0x2013, 3, [&](const float *c) { x = c[0], y = c[1], z = c[2]; });
}

int Point3Parameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                                DWORD flags) {
    PaintText(hdc, rcTrack, 4 - scroll, Format("X: %.1f, Y: %.1f, Z: %.1f", x, y, z).c_str());
    return 1;
}

// ---- ColorParameter

int ColorParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    float c[3] = {r, g, b};
    // The largest component is the scalar. A grey written from one number reads back as that
    // number, while 0.2, 0.7, 0.5 reads as 0.7.
    return GetVector(Largest(r, g, b), c, 3, type, v);
}

int ColorParameter::SetValue(int type, TimeValue t, void *v) {
    float scalar;
    if (ScalarOf(type, v, scalar)) {
        r = g = b = scalar;
        return 1;
    }
    float c[3] = {r, g, b};
    int done = SetComponents(c, 3, type, v);
    // A refused type returns 0 with r, g and b unchanged.
    if (done)
        r = c[0], g = c[1], b = c[2];
    return done;
}

void ColorParameter::ScaleValue(float origin, float scale, ParamDimension *dim) {
    r = Scaled(r, origin, scale, dim), g = Scaled(g, origin, scale, dim), b = Scaled(b, origin, scale, dim);
}

Parameter *ColorParameter::Clone() {
    auto *p = new (std::nothrow) ColorParameter();
    if (p)
        p->r = r, p->g = g, p->b = b;
    return p;
}

Control *ColorParameter::CreateController() {
    return NewDefaultColorController();
}

IOResult ColorParameter::Save(AppSave *s) {
    return SaveFloats(s, 0x2016, {&r, &g, &b});
}

IOResult ColorParameter::Load(AppLoad *l) {
    return LoadFloats(l, 0x2016, 3, [&](const float *c) { r = c[0], g = c[1], b = c[2]; });
}

int ColorParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                               DWORD flags) {
    int right = PaintSwatch(hdc, rcTrack, scroll, r, g, b);
    PaintText(
        hdc, rcTrack, right + 4,
        Format("R: %d, G: %d, B: %d", TruncateToInt(r * 255.0f), TruncateToInt(g * 255.0f), TruncateToInt(b * 255.0f))
            .c_str());
    return 1;
}

// ---- StringParameter

StringParameter::~StringParameter() {
    // text is memory from malloc that this object owns, or null, which free accepts.
    std::free(text);
}

// Takes over ownership. newText must be null or come from malloc, and must not be the present
// text, which is freed first.
void StringParameter::TakeText(char *newText) {
    std::free(text);
    text = newText;
}

namespace {
char *HeapText(const std::string &s) {
    // The extra byte is for the terminator, which is copied along with the text. The result is
    // null when memory runs out.
    char *t = static_cast<char *>(std::malloc(s.size() + 1));
    if (t)
        std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}
}  // namespace

int StringParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    // An object without text answers 0 and leaves the caller's buffer as it was, instead of giving
    // an empty string.
    if (type != PARAM_STRING || !text || !v)
        return 0;
    ParamTextBuffer buf;
    std::memcpy(&buf, v, sizeof(buf));
    if (!buf.text || buf.size <= 0)
        return 0;
    // Text that is too long is cut: "hello" into a size of 4 gives "hel" and the terminator. The
    // size was checked above, so size - 1 cannot wrap.
    size_t n = std::strlen(text);
    if (n > size_t(buf.size) - 1)
        n = size_t(buf.size) - 1;
    std::memcpy(buf.text, text, n);
    buf.text[n] = '\0';
    return 1;
}

int StringParameter::SetValue(int type, TimeValue t, void *v) {
    switch (type) {
        case PARAM_FLOAT:
            // Unlike in FloatParameter::PaintTrack, the zeros stay: 1.5 becomes "1.500000".
            TakeText(HeapText(Format("%f", FloatAt(v, 0))));
            return 1;
        case PARAM_INT:
            TakeText(HeapText(Format("%d", IntAt(v, 0))));
            return 1;
        case PARAM_ACOLOR:
            TakeText(HeapText(
                Format("R: %f, G: %f, B: %f, A: %f", FloatAt(v, 0), FloatAt(v, 1), FloatAt(v, 2), FloatAt(v, 3))));
            return 1;
        case PARAM_POINT3:
            TakeText(HeapText(Format("X: %f, Y: %f, Z: %f", FloatAt(v, 0), FloatAt(v, 1), FloatAt(v, 2))));
            return 1;
        case PARAM_BOOL:
            TakeText(HeapText(IntAt(v, 0) ? "TRUE" : "FALSE"));
            return 1;
        case PARAM_COLOR:
            TakeText(HeapText(Format("R: %f, G: %f, B: %f", FloatAt(v, 0), FloatAt(v, 1), FloatAt(v, 2))));
            return 1;
        case PARAM_STRING:
            // The copy is made before TakeText frees the old text, so v may point to this object's
            // own text. Null clears the text.
            TakeText(v ? HeapText(static_cast<const char *>(v)) : nullptr);
            return 1;
        default:
            return 0;
    }
}

Parameter *StringParameter::Clone() {
    auto *p = new (std::nothrow) StringParameter();
    // Each object frees its own text, so the copy needs a buffer of its own.
    if (p && text)
        p->text = HeapText(text);
    return p;
}

IOResult StringParameter::Save(AppSave *s) {
    // No text means no chunk, and loading a level without one leaves the loading object's text as
    // it is.
    if (!text)
        return IO_OK;
    // The count includes the terminator: "abc" gives 4, and with the version word and n itself the
    // chunk holds 4 + 4 + 4 = 12 bytes.
    uint32_t n = uint32_t(std::strlen(text) + 1);
    return valuechunks::SaveChunk(s, 0x2015, [&](AppSave *s) {
        ULONG written = 0;
        return Put(s, n) && s->Write(text, n, &written) == IO_OK && written == n;
    });
}

IOResult StringParameter::Load(AppLoad *l) {
    // The text of the last chunk is taken over once the whole level was read.
    char *staged = nullptr;
    bool got = false;
    IOResult res = valuechunks::LoadChunks(l, 0x2015, [&](AppLoad *l) {
        uint32_t n = 0;
        if (!Get(l, n))
            return false;
        if (n == 0)
            return true;
        // The text lies inside its chunk, after the version word and n.
        ULONG length = l->CurChunkLength();
        // Testing length first keeps the unsigned subtraction from wrapping. A chunk of 12 bytes
        // leaves 4 for the text, so n = 4 passes and n = 5 fails.
        if (length < 8 || n > length - 8)
            return false;
        // One byte more than n, so that the text is terminated even if the bytes read do not end
        // in a zero.
        char *t = static_cast<char *>(std::malloc(size_t(n) + 1));
        if (t) {
            ULONG read = 0;
            if (l->Read(t, n, &read) != IO_OK || read != n) {
                std::free(t);
                return false;
            }
            t[n] = '\0';
        }
        // A further chunk replaces the text of an earlier one, which must be freed here.
        std::free(staged);
        staged = t;
        got = true;
        return true;
    });
    // staged either passes to the object or is freed. After a failure, or when no text was read,
    // the old text stays.
    if (res == IO_OK && got)
        TakeText(staged);
    else
        std::free(staged);
    return res;
}

int StringParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                                DWORD flags) {
    if (text)
        PaintText(hdc, rcTrack, 4 - scroll, text);
    return 1;
}

// ---- FlagsParameter

int FlagsParameter::GetValue(int type, TimeValue t, void *v, Interval &valid) {
    switch (type) {
        case PARAM_FLOAT:
            // The bits are taken as a float's pattern, not converted as a number: a set with just
            // bits 23 to 29 on reads as 1.0.
            PutFloat(v, 0, lefields::FloatFromBits(GetWord(bits, 0)));
            return 1;
        case PARAM_INT:
        case PARAM_BOOL:
            PutInt(v, 0, int32_t(GetWord(bits, 0)));
            return 1;
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR: {
            int words = type == PARAM_ACOLOR ? 4 : 3;
            for (int k = 0; k < words; ++k)
                PutFloat(v, k, lefields::FloatFromBits(GetWord(bits, k)));
            return 1;
        }
        case PARAM_FLAGS: {
            ParamBitRequest req;
            std::memcpy(&req, v, sizeof(req));
            // The index counts through the whole set and is not wrapped at 32 as in the numeric
            // kinds.
            req.on = bits[req.index];
            std::memcpy(v, &req, sizeof(req));
            return 1;
        }
        default:
            return 0;
    }
}

int FlagsParameter::SetValue(int type, TimeValue t, void *v) {
    switch (type) {
        case PARAM_FLOAT:
        case PARAM_INT:
        case PARAM_BOOL:
            // A float comes here too because its 32 bits are stored as they are, which is the form
            // GetValue turns back into a float. The set is sized first so that PutWord has its
            // places.
            bits.SetSize(32);
            PutWord(bits, 0, uint32_t(IntAt(v, 0)));
            return 1;
        case PARAM_ACOLOR:
        case PARAM_POINT3:
        case PARAM_COLOR: {
            int words = type == PARAM_ACOLOR ? 4 : 3;
            // The set ends up with 128 bits for PARAM_ACOLOR and 96 for the other two, whatever
            // size it had before.
            bits.SetSize(32 * words);
            for (int k = 0; k < words; ++k)
                PutWord(bits, k, uint32_t(IntAt(v, k)));
            return 1;
        }
        case PARAM_FLAGS: {
            ParamBitRequest req;
            std::memcpy(&req, v, sizeof(req));
            bits.Set(req.index, req.on);
            return 1;
        }
        default:
            return 0;
    }
}

Parameter *FlagsParameter::Clone() {
    auto *p = new (std::nothrow) FlagsParameter();
    if (p)
        p->bits = bits;
    return p;
}

IOResult FlagsParameter::Save(AppSave *s) {
    // The wrapper notes failed writes, so they are reported as IO_ERROR whatever bits.Save itself
    // returns.
    valuechunks::CheckedSave checked(s);
    IOResult res = bits.Save(&checked);
    return checked.Failed() ? IO_ERROR : res;
}

IOResult FlagsParameter::Load(AppLoad *l) {
    return bits.Load(l);
}

int FlagsParameter::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                               DWORD flags) {
    // Limits the painted text: a set of 300 bits shows 256 digits, bit 0 first, and then three
    // dots.
    int n = bits.GetSize() < 256 ? bits.GetSize() : 256;
    std::string text;
    for (int i = 0; i < n; ++i)
        text += bits[i] ? '1' : '0';
    if (bits.GetSize() > 256)
        text += "...";
    PaintText(hdc, rcTrack, 4 - scroll, text.c_str());
    return 1;
}
