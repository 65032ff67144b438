/*
 * Tests the parameter value classes through their common interface: reads and writes by type code,
 * and also cloning, scaling, controllers, owner announcements and track painting. Tables drive
 * most of the checks; Make() turns a class name into an object, and values travel as raw 32-bit
 * words, so floats and integers share one table and are compared bit for bit. Which codes a class
 * serves is tested apart from what the conversions yield. The owner tests install global hooks
 * that record calls in static lists, so their fixture must clear, install and remove them around
 * each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "support/chunk_bytes.h"
#include "TrackCanvas.h"
#include "vantor/core/Bits.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"

namespace {

// Four words are enough for the widest plain value, a colour with alpha. Narrower ones use the
// first words.
typedef std::array<uint32_t, 4> Words;
// Fills the words a read must not touch, so that writing past the end of the value shows up.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// The float's bit pattern, not its rounded value: F(2.0f) is 0x40000000, which has only bit 30
// set. The single-bit rows below rely on that.
uint32_t F(float f) {
    return uint32_t(ftoi(f));
}
uint32_t I(int32_t i) {
    return uint32_t(i);
}
constexpr uint32_t U = kUntouched;

struct Deleter {
    void operator()(Parameter *p) const { p->DeleteThis(); }
};
typedef std::unique_ptr<Parameter, Deleter> Owned;

// A name that is not listed gives a null pointer, so a new class in one of the tables needs a
// branch here too.
Owned Make(const std::string &name) {
    if (name == "Float")
        return Owned(new FloatParameter);
    if (name == "Int")
        return Owned(new IntParameter);
    if (name == "Bool")
        return Owned(new BoolParameter);
    if (name == "AColor")
        return Owned(new AColorParameter);
    if (name == "Point3")
        return Owned(new Point3Parameter);
    if (name == "Color")
        return Owned(new ColorParameter);
    if (name == "String")
        return Owned(new StringParameter);
    if (name == "Flags")
        return Owned(new FlagsParameter);
    if (name == "Texmap")
        return Owned(new TexmapParameter);
    if (name == "Material")
        return Owned(new MaterialParameter);
    if (name == "ColorTexmap")
        return Owned(new ColorTexmapParameter);
    if (name == "Gradient")
        return Owned(new AColorGradient);
    return nullptr;
}

// The type codes each class serves, for reads and writes alike.
struct Served {
    const char *name;
    std::vector<int> codes;
};
// A code missing from a row is a claim as well: the test expects it to be refused, with answer 0
// and nothing changed.
const Served kServed[] = {
    {"Float", {0, 1, 2, 3, 4, 8, 12}},
    {"Int", {0, 1, 2, 3, 4, 8, 12}},
    {"Bool", {0, 1, 2, 3, 4, 8, 12}},
    {"AColor", {0, 1, 2, 3, 4, 8, 12}},
    {"Point3", {0, 1, 2, 3, 4, 8, 12}},
    {"Color", {0, 1, 2, 3, 4, 8, 12}},
    {"Flags", {0, 1, 2, 3, 4, 8, 12}},
    {"String", {0, 1, 2, 3, 4, 8, 9}},  // reads: 9 only (below)
    {"Texmap", {1, 4, 5, 10}},
    {"Material", {1, 4, 11}},
    {"ColorTexmap", {0, 1, 2, 3, 4, 5, 8, 10}},
    {"Gradient", {6}},
};

// A request of the kind each code carries, kept alive for one call.
struct Request {
    Words words{};
    char text[32] = "text";
    // Points into the text of this same object, so a Request has to stay where it was made.
    ParamTextBuffer buffer{text, sizeof(text)};
    // Owns the object that For() hands out, which must live until the call under test is over.
    Owned other;
    // The codes for maps, materials and gradients expect a parameter object of that class. A
    // string is read into a sized buffer but written from plain text. All other codes, unknown
    // ones included, get the four zero words.
    void *For(int type, bool get) {
        switch (type) {
            case PARAM_TEXMAP:
                other = Make("Texmap");
                return other.get();
            case PARAM_COLORTEXMAP:
                other = Make("ColorTexmap");
                return other.get();
            case PARAM_MATERIAL:
                other = Make("Material");
                return other.get();
            case PARAM_GRADIENT:
                other = Make("Gradient");
                return other.get();
            case PARAM_STRING:
                return get ? static_cast<void *>(&buffer) : text;
            default:
                return words.data();
        }
    }
};

// The saved chunk serves as the value, so that all classes can be compared without knowing their
// fields.
Bytes Fingerprint(Parameter *p) {
    return SavedBy([&](AppSave *s) { return p->Save(s); });
}

// Gives an object a value that no write from a zeroed request leaves as it is.
void Fill(Parameter *p) {
    Words w = {F(0.25f), F(0.5f), F(0.75f), F(2.0f)};
    // Classes that do not serve this code refuse the write and keep their initial value, so the
    // answer is not checked.
    p->SetValue(PARAM_ACOLOR, 0, w.data());
    if (auto *s = dynamic_cast<StringParameter *>(p))
        s->SetValue(PARAM_STRING, 0, const_cast<char *>("before"));
}

}  // namespace

TEST(ParamValues, EveryClassServesExactlyItsTypeCodes) {
    for (const Served &row : kServed) {
        // Runs beyond the listed codes at both ends, so unknown numbers must be refused too.
        for (int type = -1; type <= 14; ++type) {
            for (bool get : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + (get ? " get " : " set ") + std::to_string(type));
                Owned p = Make(row.name);
                Fill(p.get());
                Bytes before = Fingerprint(p.get());
                Request req;
                bool served = std::find(row.codes.begin(), row.codes.end(), type) != row.codes.end();
                // The String row lists the codes for writing. Its reads serve only the string
                // code.
                if (row.name == std::string("String") && get)
                    served = type == PARAM_STRING;
                Interval valid = FOREVER;
                int answer =
                    get ? p->GetValue(type, 0, req.For(type, get), valid) : p->SetValue(type, 0, req.For(type, get));
                EXPECT_EQ(answer, served ? 1 : 0);
                // No object here has a controller, so no read may narrow the interval.
                EXPECT_EQ(valid, FOREVER);
                if (!served) {
                    EXPECT_EQ(Fingerprint(p.get()), before);
                    // A refused call must leave the caller's buffer alone as well as the object.
                    EXPECT_EQ(req.words, Words{});
                    EXPECT_STREQ(req.text, "text");
                }
            }
        }
    }
}

namespace {

// A write: the object starts from its zero value (or from start, written with
// the class's own code), takes in with type, and then reads back as out with
// the class's own code.
struct Conversion {
    const char *name;
    bool get;
    // For code 12 the words are a bit index and a state. Index / 32 picks the word and the rest
    // the bit: 40 is bit 8 of word 1, so a Point3 gets 0x100 in y. One-word classes use just the
    // low five bits: 33 sets bit 1 of an Int, giving 2.
    int type;
    Words in;
    // Floats turn into integers by dropping the fraction, so -3.7 becomes -3 and a Bool written
    // with 0.9 becomes 0. Read as one float, a Color gives its largest component, an AColor its
    // alpha and a Point3 its x.
    Words out;
    // 0 in the rows whose bit index lies past the last word, such as 96 for the three words of a
    // Color.
    int answer = 1;
    // Shows what a partial write keeps: a single float written to an AColor changes only the
    // alpha, so (0.1, 0.2, 0.3, 0.4) written with 0.5 ends as (0.1, 0.2, 0.3, 0.5).
    Words start = {};
};

// The code under which a class gives and takes its value unconverted. Only classes named in
// kConversions need one.
int OwnCode(const std::string &name) {
    if (name == "Float")
        return PARAM_FLOAT;
    if (name == "Int")
        return PARAM_INT;
    if (name == "Bool")
        return PARAM_BOOL;
    if (name == "AColor")
        return PARAM_ACOLOR;
    if (name == "Point3")
        return PARAM_POINT3;
    if (name == "Color")
        return PARAM_COLOR;
    return -1;
}

// How many words that code covers, which is how many are compared after a write.
int OwnWords(const std::string &name) {
    return name == "AColor" ? 4 : (name == "Point3" || name == "Color") ? 3 : 1;
}

// For a read, in is the object's value (its own code) and out what the
// caller's buffer holds afterwards (U: the word is left as it was).
const Conversion kConversions[] = {
    // Float
    {"Float", false, 0, {F(2.5f)}, {F(2.5f)}},
    {"Float", false, 8, {F(-1.25f), F(9)}, {F(-1.25f)}},
    {"Float", false, 1, {I(-7)}, {F(-7)}},
    {"Float", false, 4, {I(3)}, {F(3)}},
    {"Float", false, 12, {I(63), 1}, {0x80000000}},
    {"Float", false, 12, {I(30), 0}, {0}, 1, {F(2.0f)}},
    {"Float", true, 8, {F(1.5f)}, {F(1.5f), U, U, U}},
    {"Float", true, 1, {F(2.9f)}, {I(2), U, U, U}},
    {"Float", true, 4, {F(-2.9f)}, {I(-2), U, U, U}},
    {"Float", true, 12, {F(2.0f)}, {I(30), 1, U, U}},
    // Int and Bool
    {"Int", false, 0, {F(-3.7f)}, {I(-3)}},
    {"Int", false, 3, {F(7.9f), F(1)}, {I(7)}},
    {"Int", false, 1, {I(42)}, {I(42)}},
    {"Int", false, 12, {I(33), 1}, {I(2)}},
    {"Int", true, 2, {I(7)}, {F(7), U, U, U}},
    {"Int", true, 4, {I(-5)}, {I(-5), U, U, U}},
    {"Int", true, 12, {I(4)}, {I(2), 1, U, U}},
    {"Bool", false, 4, {I(1)}, {I(1)}},
    {"Bool", false, 0, {F(0.9f)}, {I(0)}},
    {"Bool", true, 0, {I(1)}, {F(1), U, U, U}},
    // AColor
    {"AColor", false, 0, {F(0.5f)}, {F(0.1f), F(0.2f), F(0.3f), F(0.5f)}, 1, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}},
    {"AColor", false, 1, {I(2)}, {0, 0, 0, F(2)}},
    {"AColor", false, 2, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}},
    {"AColor",
     false,
     3,
     {F(0.1f), F(0.2f), F(0.3f), F(7)},
     {F(0.1f), F(0.2f), F(0.3f), F(0.9f)},
     1,
     {0, 0, 0, F(0.9f)}},
    {"AColor", false, 8, {F(0.6f), F(0.7f), F(0.8f)}, {F(0.6f), F(0.7f), F(0.8f), 0}},
    {"AColor", false, 12, {I(65), 1}, {0, 0, 2, 0}},
    {"AColor", false, 12, {I(96 + 3), 1}, {0, 0, 0, 8}},
    {"AColor", true, 0, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}, {F(0.4f), U, U, U}},
    {"AColor", true, 1, {0, 0, 0, F(2.9f)}, {I(2), U, U, U}},
    {"AColor", true, 3, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}, {F(0.1f), F(0.2f), F(0.3f), U}},
    {"AColor", true, 2, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}},
    {"AColor", true, 12, {0, 0, F(2.0f), 0}, {I(64 + 30), 1, U, U}},
    // Color
    {"Color", false, 0, {F(0.4f)}, {F(0.4f), F(0.4f), F(0.4f)}},
    {"Color", false, 1, {I(1)}, {F(1), F(1), F(1)}},
    {"Color", false, 2, {F(0.1f), F(0.2f), F(0.3f), F(0.4f)}, {F(0.1f), F(0.2f), F(0.3f)}},
    {"Color", false, 12, {I(3), 1}, {8, 0, 0}},
    {"Color", false, 12, {I(32 + 3), 1}, {0, 8, 0}},
    {"Color", false, 12, {I(64 + 3), 1}, {0, 0, 8}},
    {"Color", false, 12, {I(96), 1}, {0, 0, 0}, 0},
    {"Color", true, 0, {F(0.2f), F(0.9f), F(0.5f)}, {F(0.9f), U, U, U}},
    {"Color", true, 1, {F(0.2f), F(1.9f), F(0.5f)}, {I(1), U, U, U}},
    {"Color", true, 2, {F(0.2f), F(0.9f), F(0.5f)}, {F(0.2f), F(0.9f), F(0.5f), U}},
    {"Color", true, 12, {0, F(2.0f), 0}, {I(32 + 30), 1, U, U}},
    {"Color", true, 12, {0, 0, F(2.0f)}, {I(64 + 30), 1, U, U}},
    {"Color", true, 12, {0, 0, 0}, {I(100), U, U, U}, 0},
    // Point3
    {"Point3", false, 0, {F(1.5f)}, {F(1.5f), F(2), F(3)}, 1, {F(1), F(2), F(3)}},
    {"Point3", false, 4, {I(-2)}, {F(-2), 0, 0}},
    {"Point3", false, 3, {F(1), F(2), F(3)}, {F(1), F(2), F(3)}},
    {"Point3", false, 12, {I(40), 1}, {0, 0x100, 0}},
    {"Point3", false, 12, {I(127), 1}, {0, 0, 0}, 0},
    {"Point3", true, 0, {F(1.5f), F(2), F(3)}, {F(1.5f), U, U, U}},
    {"Point3", true, 1, {F(-1.5f), F(2), F(3)}, {I(-1), U, U, U}},
    {"Point3", true, 8, {F(1), F(2), F(3)}, {F(1), F(2), F(3), U}},
    {"Point3", true, 12, {0, F(2.0f), 0}, {I(32 + 30), 1, U, U}},
};

}  // namespace

TEST(ParamValues, ConvertsBetweenItsValueAndEachTypeCode) {
    for (const Conversion &c : kConversions) {
        SCOPED_TRACE(std::string(c.name) + (c.get ? " get " : " set ") + std::to_string(c.type) + " " +
                     std::to_string(c.in[0]));
        Owned p = Make(c.name);
        int own = OwnCode(c.name), n = OwnWords(c.name);
        Interval valid = FOREVER;
        if (c.get) {
            Words value = c.in;
            // Setting through the class's own code keeps conversions out of the preparation, so a
            // failure points at the code under test.
            ASSERT_EQ(p->SetValue(own, 0, value.data()), 1);
            Words out = {U, U, U, U};
            // A bit read uses its buffer both ways: word 0 brings the index in and word 1 takes
            // the state out. A refused read leaves word 1 at U.
            if (c.type == PARAM_FLAGS)
                out[0] = c.out[0];  // the bit index asked for
            EXPECT_EQ(p->GetValue(c.type, 0, out.data(), valid), c.answer);
            // Compares all four words, so the U entries prove that the read stayed within its
            // size.
            EXPECT_EQ(out, c.out);
        } else {
            Words start = c.start, in = c.in;
            ASSERT_EQ(p->SetValue(own, 0, start.data()), 1);
            EXPECT_EQ(p->SetValue(c.type, 0, in.data()), c.answer);
            // The result is read back with the class's own code, so only the write converts.
            Words now = {};
            ASSERT_EQ(p->GetValue(own, 0, now.data(), valid), 1);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(now[i], c.out[i]) << "word " << i;
        }
    }
}

TEST(ParamValues, FlagsCarryBitsZeroToThirtyOfEachWord) {
    struct Row {
        int type;
        Words in;
        // A write sizes the set to 32 bits for each word it brings: one word gives 32, three give
        // 96, four give 128.
        int size;
        // Bit 31 of each word is lost on the way: 0xFFFFFFFF comes back as 0x7FFFFFFF, and -2.0f,
        // which is 0xC0000000, as 0x40000000.
        Words out;  // read back with the same code
    } rows[] = {
        {1, {0xFFFFFFFF}, 32, {0x7FFFFFFF, U, U, U}},
        {0, {F(-2.0f)}, 32, {0x40000000, U, U, U}},
        {3, {0xFFFFFFFF, 1, 0x80000002}, 96, {0x7FFFFFFF, 1, 2, U}},
        {2, {1, 2, 3, 0xFFFFFFFF}, 128, {1, 2, 3, 0x7FFFFFFF}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        FlagsParameter p;
        Words in = r.in, out = {U, U, U, U};
        Interval valid = FOREVER;
        ASSERT_EQ(p.SetValue(r.type, 0, in.data()), 1);
        EXPECT_EQ(p.bits.GetSize(), r.size);
        // The set was new, so the bit that is not carried reads 0. In an older set it keeps its
        // state, as shown below.
        EXPECT_EQ(p.bits[31], 0);
        ASSERT_EQ(p.GetValue(r.type, 0, out.data(), valid), 1);
        EXPECT_EQ(out, r.out);
    }

    // A one-word write keeps the bits it does not write (bit 31) and drops those past 32.
    FlagsParameter p;
    // Bit 31 is inside the word written below but not carried by it; bit 40 is past the new size.
    // The one must survive and the other go.
    p.bits.SetSize(64);
    p.bits.Set(31);
    p.bits.Set(40);
    uint32_t one = 1;
    p.SetValue(PARAM_INT, 0, &one);
    EXPECT_EQ(p.bits.GetSize(), 32);
    EXPECT_EQ(p.bits[31], 1);
    EXPECT_EQ(p.bits[0], 1);

    // Single bits; an index outside the set changes nothing and reads 0.
    ParamBitRequest set = {5, 1}, outside = {40, 1};
    EXPECT_EQ(p.SetValue(PARAM_FLAGS, 0, &set), 1);
    // Answers 1 although nothing is set: for Flags an index outside is not a failure, and it does
    // not make the set grow.
    EXPECT_EQ(p.SetValue(PARAM_FLAGS, 0, &outside), 1);
    EXPECT_EQ(p.bits.GetSize(), 32);
    Interval valid = FOREVER;
    // Both states start at 7, so the read has to write the 1 and the 0 itself.
    ParamBitRequest read = {5, 7}, readOutside = {40, 7};
    p.GetValue(PARAM_FLAGS, 0, &read, valid);
    p.GetValue(PARAM_FLAGS, 0, &readOutside, valid);
    EXPECT_EQ(read.on, 1);
    EXPECT_EQ(readOutside.on, 0);
}

TEST(ParamValues, StringsAreWrittenAsTextAndReadIntoTheCallersBuffer) {
    struct Row {
        int type;
        Words in;
        // Floats are written with six decimals, and a truth value as TRUE for anything but zero,
        // so -3 gives TRUE.
        const char *text;
    } rows[] = {
        {0, {F(1.5f)}, "1.500000"},
        {1, {I(-12)}, "-12"},
        {2, {F(1), F(0.5f), F(0), F(0.25f)}, "R: 1.000000, G: 0.500000, B: 0.000000, A: 0.250000"},
        {3, {F(1), F(2), F(3)}, "X: 1.000000, Y: 2.000000, Z: 3.000000"},
        {4, {I(0)}, "FALSE"},
        {4, {I(-3)}, "TRUE"},
        {8, {F(0), F(1), F(0)}, "R: 0.000000, G: 1.000000, B: 0.000000"},
    };
    for (const Row &r : rows) {
        StringParameter p;
        Words in = r.in;
        ASSERT_EQ(p.SetValue(r.type, 0, in.data()), 1);
        ASSERT_NE(p.GetText(), nullptr);
        EXPECT_STREQ(p.GetText(), r.text);
    }

    StringParameter p;
    Interval valid = FOREVER;
    char small[6];
    std::memset(small, 'x', sizeof(small));
    ParamTextBuffer none = {small, sizeof(small)};
    EXPECT_EQ(p.GetValue(PARAM_STRING, 0, &none, valid), 0);  // no text yet
    p.SetValue(PARAM_STRING, 0, const_cast<char *>("a longer text"));
    // Copied only as far as the buffer holds, and terminated.
    char guarded[8];
    std::memset(guarded, 'x', sizeof(guarded));
    // Claims 6 of the 8 bytes, so five characters and the terminating zero fit. The 'x' at index 6
    // shows that nothing was written beyond the stated size.
    ParamTextBuffer buf = {guarded, 6};
    ASSERT_EQ(p.GetValue(PARAM_STRING, 0, &buf, valid), 1);
    EXPECT_STREQ(guarded, "a lon");
    EXPECT_EQ(guarded[6], 'x');

    // A null text leaves no text, and no chunk is saved.
    p.SetValue(PARAM_STRING, 0, nullptr);
    EXPECT_EQ(p.GetText(), nullptr);
    EXPECT_TRUE(SavedBy([&](AppSave *s) { return p.Save(s); }).empty());
}

TEST(ParamValues, ClonesCopyTheValueAndNothingElse) {
    StringParameter s;
    s.SetValue(PARAM_STRING, 0, const_cast<char *>("shared?"));
    Owned copy(s.Clone());
    auto *cs = static_cast<StringParameter *>(copy.get());
    ASSERT_NE(cs->GetText(), nullptr);
    // Two addresses mean two buffers, so changing the original below cannot reach the copy's text.
    EXPECT_NE(cs->GetText(), s.GetText());
    s.SetValue(PARAM_STRING, 0, const_cast<char *>("changed"));
    EXPECT_STREQ(cs->GetText(), "shared?");

    for (const char *name : {"Float", "Int", "Bool", "AColor", "Point3", "Color", "Flags"}) {
        SCOPED_TRACE(name);
        Owned p = Make(name);
        Fill(p.get());
        // The address only has to be something other than null, to show that a clone starts
        // without an owner.
        p->SetOwnerNode(reinterpret_cast<ParameterNode *>(p.get()));
        Owned c(p->Clone());
        EXPECT_EQ(c->ClassID(), p->ClassID());
        EXPECT_EQ(c->GetOwnerNode(), nullptr);
        EXPECT_EQ(Fingerprint(c.get()), Fingerprint(p.get()));
    }
}

TEST(ParamValues, ScaleAboutAnOriginThroughTheDimension) {
    // Shows values doubled, like a dimension of percent-like kind would.
    struct Doubling : ParamDimensionBase {
        // Scaling happens on the shown value: Convert first, then origin and factor, then
        // UnConvert to get back to the stored one.
        float Convert(float v) override { return v * 2.0f; }
        float UnConvert(float v) override { return v / 2.0f; }
    } doubling;

    FloatParameter f;
    f.value = 3.0f;
    // The origin stays fixed and the distance from it is scaled: 1 + 2 * (3 - 1) = 5.
    f.ScaleValue(1.0f, 2.0f, nullptr);
    EXPECT_FLOAT_EQ(f.value, 5.0f);
    f.ScaleValue(1.0f, 2.0f, &doubling);  // shown 10 -> 1 + 2 * 9 = 19 -> 9.5
    EXPECT_FLOAT_EQ(f.value, 9.5f);

    IntParameter i;
    i.value = 3;
    i.ScaleValue(0.0f, 1.5f, nullptr);
    EXPECT_EQ(i.value, 4);  // 4.5 truncated

    BoolParameter b;
    b.value = 1;
    // Scaling by 5 must leave a truth value at 1.
    b.ScaleValue(0.0f, 5.0f, nullptr);
    EXPECT_EQ(b.value, 1);

    AColorParameter a;
    a.r = 1, a.g = 2, a.b = 3, a.a = 4;
    // Alpha is scaled like the other components: 4 becomes 2, as b goes from 3 to 1.5.
    a.ScaleValue(0.0f, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(a.a, 2.0f);
    EXPECT_FLOAT_EQ(a.b, 1.5f);
}

TEST(ParamValues, ControllersMatchTheKindOfValue) {
    // Done before the Bool row asks for its controller, which is of this class.
    GetClassDirectory().AddClass(GetKTZBoolClassDesc());
    struct Row {
        const char *name;
        SClass_ID super;
        Class_ID cid;  // (0, 0): any
    } rows[] = {
        {"Float", CTRL_FLOAT_CLASS_ID, Class_ID(0, 0)},        {"Int", CTRL_FLOAT_CLASS_ID, LININTERP_FLOAT_CLASS_ID},
        {"AColor", CTRL_POINT3_CLASS_ID, Class_ID(0, 0)},      {"Point3", CTRL_POINT3_CLASS_ID, Class_ID(0, 0)},
        {"Color", CTRL_POINT3_CLASS_ID, Class_ID(0, 0)},       {"Bool", CTRL_FLOAT_CLASS_ID, BOOLCONTROL_CLASS_ID},
        {"ColorTexmap", CTRL_POINT3_CLASS_ID, Class_ID(0, 0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Owned p = Make(r.name);
        Control *c = p->CreateController();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->SuperClassID(), r.super);
        // The rows with (0, 0) fix only the super class and leave the exact class open.
        if (r.cid != Class_ID(0, 0)) {
            EXPECT_EQ(c->ClassID(), r.cid);
        }
        // CreateController() hands the controller over to its caller, so each one is released
        // here.
        c->DeleteThis();
    }
    for (const char *name : {"String", "Flags", "Texmap", "Material", "Gradient"})
        EXPECT_EQ(Make(name)->CreateController(), nullptr) << name;
}

namespace {

// The hooks are plain functions without a context argument, so what they record has to be static.
struct Announced {
    static std::vector<ParameterNode *> changed;
    static std::vector<std::pair<ParameterNode *, Control *>> controllers;
    static void Changed(ParameterNode *n) { changed.push_back(n); }
    static void Controller(ParameterNode *n, Control *c) { controllers.emplace_back(n, c); }
};
std::vector<ParameterNode *> Announced::changed;
std::vector<std::pair<ParameterNode *, Control *>> Announced::controllers;

class OwnedValues : public testing::Test {
protected:
    // Clears the lists before installing the hooks, so a test counts only its own calls.
    void SetUp() override {
        Announced::changed.clear();
        Announced::controllers.clear();
        SetParameterOwnerHooks({Announced::Changed, Announced::Controller});
    }
    // The hooks go first, so nothing is announced during the clean-up. Controllers handed to the
    // hook belong to its receiver, here the fixture, which releases them.
    void TearDown() override {
        SetParameterOwnerHooks({nullptr, nullptr});
        for (auto &c : Announced::controllers)
            c.second->DeleteThis();
    }
    // Only the address matters: the hooks record it and the tests compare it, without looking into
    // the node.
    ParameterNode *node = reinterpret_cast<ParameterNode *>(0x1234);
};

}  // namespace

TEST_F(OwnedValues, TheControllerFaceForwardsAndAnnouncesOnlyWrites) {
    FloatParameter f;
    f.SetOwnerNode(node);
    float v = 2.5f;
    // Through the Control interface SetValue takes a time and a value but no type code. It
    // forwards to the typed write and then announces the change to the owner.
    static_cast<Control &>(f).SetValue(0, &v);
    EXPECT_FLOAT_EQ(f.value, 2.5f);
    ASSERT_EQ(Announced::changed.size(), 1u);
    EXPECT_EQ(Announced::changed[0], node);

    // The typed write announces nothing; the block's setters do.
    f.SetValue(PARAM_FLOAT, 0, &v);
    float out = 0;
    Interval valid = FOREVER;
    static_cast<Control &>(f).GetValue(0, &out, valid);
    EXPECT_FLOAT_EQ(out, 2.5f);
    // Still the one entry from the first write: neither the typed write nor the read added
    // another.
    EXPECT_EQ(Announced::changed.size(), 1u);

    // A colour's controller face carries r, g, b.
    ColorParameter c;
    Point3 p(0.1f, 0.2f, 0.3f);
    static_cast<Control &>(c).SetValue(0, &p);
    EXPECT_FLOAT_EQ(c.g, 0.2f);

    // A string has no controller face.
    StringParameter s;
    s.SetOwnerNode(node);
    static_cast<Control &>(s).SetValue(0, const_cast<char *>("x"));
    EXPECT_EQ(s.GetText(), nullptr);
    // Since the string took no value, it must not announce a change either, although it has an
    // owner.
    EXPECT_EQ(Announced::changed.size(), 1u);
}

TEST_F(OwnedValues, AddNewKeyHandsTheBlockAKeyedController) {
    FloatParameter f;
    f.value = 4.0f;
    f.SetOwnerNode(node);
    // The value object keeps no keys itself. It makes a controller, adds the key to it and passes
    // it to the hook together with the owner.
    f.AddNewKey(160, ADDKEY_SELECT);
    ASSERT_EQ(Announced::controllers.size(), 1u);
    // Must not be deleted here, because TearDown releases all the controllers recorded.
    Control *c = Announced::controllers[0].second;
    EXPECT_EQ(Announced::controllers[0].first, node);
    EXPECT_EQ(c->NumKeys(), 1);
    EXPECT_EQ(c->GetKeyTime(0), 160);
    EXPECT_TRUE(c->IsCurveSelected());
    EXPECT_TRUE(c->IsKeySelected(0));

    // Classes without a controller, and objects without a node, do nothing.
    StringParameter s;
    FlagsParameter fl;
    s.SetOwnerNode(node);
    fl.SetOwnerNode(node);
    s.AddNewKey(0, 0);
    fl.AddNewKey(0, 0);
    FloatParameter free;
    free.AddNewKey(0, 0);
    EXPECT_EQ(Announced::controllers.size(), 1u);
}

TEST(ParamValues, ValueObjectsOutliveTheirLastReference) {
    // Asked of temporaries that were not made with new, so an AutoDelete that really deleted the
    // object would be fatal.
    EXPECT_EQ(FloatParameter().AutoDelete(), REF_STOP);
    EXPECT_EQ(TexmapParameter().AutoDelete(), REF_STOP);
    EXPECT_EQ(AColorGradient().AutoDelete(), REF_STOP);
}

namespace {

struct Paint {
    const char *name;
    std::function<void(Parameter *)> set;
    const char *text;
    // True for the two colour classes, which draw a square of the colour in front of the text.
    bool swatch;
};

}  // namespace

TEST(ParamValues, TracksShowTheValueAsText) {
    const Paint rows[] = {
        {"Float", [](Parameter *p) { static_cast<FloatParameter *>(p)->value = 1.5f; }, "1.5", false},
        {"Int", [](Parameter *p) { static_cast<IntParameter *>(p)->value = -3; }, "-3", false},
        {"Bool", [](Parameter *p) { static_cast<IntParameter *>(p)->value = 1; }, "TRUE", false},
        {"Bool", [](Parameter *p) { static_cast<IntParameter *>(p)->value = 0; }, "FALSE", false},
        {"Point3",
         [](Parameter *p) {
             auto *q = static_cast<Point3Parameter *>(p);
             // Tracks show one decimal, so 2.34 reads 2.3.
             q->x = 1, q->y = 2.34f, q->z = -3;
         },
         "X: 1.0, Y: 2.3, Z: -3.0", false},
        {"Color",
         [](Parameter *p) {
             auto *q = static_cast<ColorParameter *>(p);
             q->r = 1, q->g = 0.5f, q->b = 0;
         },
         "R: 255, G: 127, B: 0", true},
        {"AColor",
         [](Parameter *p) {
             auto *q = static_cast<AColorParameter *>(p);
             q->r = 1, q->g = 0.5f, q->b = 0, q->a = 1;
         },
         "R: 255, G: 127, B: 0, A: 255", true},
        {"String", [](Parameter *p) { p->SetValue(PARAM_STRING, 0, const_cast<char *>("hello track")); }, "hello track",
         false},
        {"Flags",
         [](Parameter *p) {
             auto *q = static_cast<FlagsParameter *>(p);
             // Bit 0 comes first in the text, so bits 1 and 4 of five give 01001.
             q->bits.SetSize(5);
             q->bits.Set(1);
             q->bits.Set(4);
         },
         "01001", false},
        {"Material", [](Parameter *) {}, "Material: NONE", false},
        {"Texmap", [](Parameter *) {}, "Texmap: NONE", false},
    };
    Rect track(0, 6, 240, 20);
    for (const Paint &row : rows) {
        SCOPED_TRACE(row.text);
        Owned p = Make(row.name);
        row.set(p.get());
        TrackCanvas got, expected;
        ASSERT_EQ(p->PaintTrack(defaultDim, got.dc, track, track, 1.0f, 2, 0), 1);
        // Text starts 4 pixels in, and the scroll position 2 passed to PaintTrack moves it left to
        // 2.
        int x = 4 - 2;
        if (row.swatch) {
            // The square is as high as the track, 20 - 6 = 14, and the text follows after a gap of
            // 4, at 2 + 14 + 4 = 20.
            int side = track.bottom - track.top;
            // Components are scaled to 255 and cut off: 0.5 gives 127.5 and so 127, as in the
            // text.
            EXPECT_EQ(got.At(x + 1, track.top + 1), RGB(255, 127, 0));
            RECT square = {x, track.top, x + side, track.bottom};
            HBRUSH brush = CreateSolidBrush(RGB(255, 127, 0));
            FillRect(expected.dc, &square, brush);
            DeleteObject(brush);
            x += side + 4;
        }
        expected.ExpectedText(x, track.top, row.text);
        // Some pixel must differ from white, so an empty canvas cannot pass.
        EXPECT_LT(got.Count(RGB(255, 255, 255)), got.width * got.height);
        EXPECT_TRUE(got.SameAs(expected));
    }

    // More than 256 bits show the first 256 and "...".
    FlagsParameter many;
    many.bits.SetSize(300);
    // 256 digits and three dots make 259 characters, hence the much wider canvases.
    TrackCanvas got(2000, 24), expected(2000, 24);
    many.PaintTrack(defaultDim, got.dc, track, track, 1.0f, 0, 0);
    expected.ExpectedText(4, track.top, std::string(256, '0') + "...");
    EXPECT_TRUE(got.SameAs(expected));
}
