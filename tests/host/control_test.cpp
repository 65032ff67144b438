/*
 * Checks keyframe controllers, the maps that hold them, and the trimming of number text.
 * Controllers come from the default factories or from a class id, get keys by having values set
 * while animate mode is on, and are read back through At. The loading tests build scene-file bytes
 * with KeyFile and pass them to a controller through LoadBytes and a temporary file. Animate mode
 * is not tied to one controller, so the tests turn it off again before they read values back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_path.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "host/stdmaps.h"
#include "host/text.h"
#include "host/filestream.h"

namespace {

float At(Control *c, TimeValue t, Interval *valid = nullptr) {
    float v = 0;
    // The interval starts as FOREVER and GetValue narrows it, through the reference, to the span
    // over which the value holds; a caller's own interval is narrowed directly.
    Interval iv = FOREVER;
    c->GetValue(t, &v, valid ? *valid : iv);
    return v;
}

// Deletes the controller through DeleteThis at the end of the scope, also when an ASSERT leaves
// the test early. Copying an Owned would delete the controller twice.
struct Owned {
    Control *c;
    explicit Owned(Control *c) : c(c) {}
    ~Owned() { c->DeleteThis(); }
    Control *operator->() { return c; }
};

}  // namespace

TEST(KeyframeControllers, AnimatingSetsKeysAndOtherwiseMovesThem) {
    Owned f(NewDefaultFloatController());
    ASSERT_EQ(f->SuperClassID(), CTRL_FLOAT_CLASS_ID);
    EXPECT_TRUE(f->IsKeyable());
    float v = 2.0f;
    f->SetValue(0, &v);
    EXPECT_EQ(f->NumKeys(), 0);
    EXPECT_EQ(At(f.c, 500), 2.0f);

    AnimateOn();
    ASSERT_TRUE(Animating());
    v = 0.0f;
    f->SetValue(0, &v);
    v = 10.0f;
    f->SetValue(100, &v);
    AnimateOff();
    ASSERT_EQ(f->NumKeys(), 2);
    Interval valid = FOREVER;
    // A quarter of the way from 0 at time 0 to 10 at time 100 gives 2.5, and between differing
    // keys the value holds for that one instant only.
    EXPECT_FLOAT_EQ(At(f.c, 25, &valid), 2.5f);
    EXPECT_EQ(valid, Interval(25, 25));
    valid = FOREVER;
    EXPECT_FLOAT_EQ(At(f.c, 500, &valid), 10.0f);
    // Past the last key the value stays at 10, so the interval runs from that key to the end of
    // time.
    EXPECT_EQ(valid, Interval(100, TIME_PosInfinity));
    EXPECT_FLOAT_EQ(At(f.c, -50), 0.0f);

    // Not animating, a set moves every key by the change at that time.
    v = 6.0f;
    // The value at 50 was 5, so setting 6 moves both keys by 1: 0 becomes 1 and 10 becomes 11.
    f->SetValue(50, &v);
    EXPECT_FLOAT_EQ(At(f.c, 0), 1.0f);
    EXPECT_FLOAT_EQ(At(f.c, 100), 11.0f);
    // A relative set adds to the value there.
    AnimateOn();
    v = 1.0f;
    f->SetValue(100, &v, 1, CTRL_RELATIVE);
    AnimateOff();
    EXPECT_FLOAT_EQ(At(f.c, 100), 12.0f);

    f->AddNewKey(50, ADDKEY_SELECT);
    EXPECT_EQ(f->NumKeys(), 3);
    EXPECT_EQ(f->GetKeyIndex(50), 1);
    EXPECT_TRUE(f->IsKeySelected(1));
    EXPECT_EQ(f->GetTimeRange(0), Interval(0, 100));
}

namespace {

typedef std::vector<BYTE> Bytes;

// Appends the value low byte first, whatever the machine's own byte order.
void Put(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}
void PutF(Bytes &b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put(b, v);
}
Bytes Chunk(USHORT id, const Bytes &body) {
    Bytes b = {BYTE(id), BYTE(id >> 8)};
    // The length counts the 2-byte id and the 4-byte length itself, so a body of 4 bytes is stored
    // as 10.
    Put(b, uint32_t(body.size() + 6));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Scene-file chunks of a float controller: its value, then count and its keys.
Bytes KeyFile(float constant, std::vector<std::pair<int32_t, float>> keys, uint32_t count) {
    // The count is passed apart from the keys so that a test can write a file in which the two
    // disagree.
    Bytes value, body;
    PutF(value, constant);
    Put(body, count);
    for (const auto &k : keys) {
        Put(body, uint32_t(k.first));
        PutF(body, k.second);
        // Each key takes 12 bytes: its time, its value and a third word of zero.
        Put(body, 0);
    }
    Bytes out = Chunk(1, value), more = Chunk(2, body);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Loads the controller from the bytes as a scene-file stream.
IOResult LoadBytes(Control *c, const Bytes &bytes) {
    std::string path = ProcessTempPath("host_keyframe_load.bin");
    FILE *f = std::fopen(path.c_str(), "wb");
    bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f)
        written = std::fclose(f) == 0 && written;
    EXPECT_TRUE(written) << path;
    FileLoad load;
    IOResult res = load.Open(path.c_str()) == IO_OK ? c->Load(&load) : IO_ERROR;
    load.Close();
    DeleteFileA(path.c_str());
    return res;
}

}  // namespace

TEST(KeyframeControllers, ABadFileChangesNothingAndKeysMustBeInTimeOrder) {
    struct Row {
        const char *what;
        Bytes file;
    } rows[] = {
        {"keys out of time order", KeyFile(5.0f, {{100, 1.0f}, {50, 2.0f}}, 2)},
        {"a count the keys do not match", KeyFile(5.0f, {{10, 1.0f}}, 2)},
        {"a good chunk before a cut one",
         [] {
             Bytes b = KeyFile(5.0f, {}, 0);
             // The second chunk still claims 10 bytes but now has 8, while the value chunk before
             // it is whole.
             b.resize(b.size() - 2);
             return b;
         }()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Owned f(NewDefaultFloatController());
        AnimateOn();
        float v = 1.0f;
        f->SetValue(0, &v);
        v = 2.0f;
        f->SetValue(100, &v);
        AnimateOff();
        EXPECT_EQ(LoadBytes(f.c, r.file), IO_ERROR);
        EXPECT_EQ(f->NumKeys(), 2);
        // The old keys still give 1.5 halfway, so nothing from the good part of the file was kept.
        EXPECT_FLOAT_EQ(At(f.c, 50), 1.5f);
    }
}

TEST(KeyframeControllers, KeysAtTheEndsOfTimeInterpolate) {
    Owned f(NewDefaultFloatController());
    // The keys lie almost evenly about time 0, so the values -1 and 1 must meet near 0 there.
    ASSERT_EQ(LoadBytes(f.c, KeyFile(0.0f, {{TIME_NegInfinity + 1, -1.0f}, {TIME_PosInfinity - 1, 1.0f}}, 2)), IO_OK);
    EXPECT_NEAR(At(f.c, 0), 0.0f, 1e-6f) << "the distance between the keys does not fit a time";
    EXPECT_EQ(At(f.c, TIME_PosInfinity), 1.0f);
}

TEST(KeyframeControllers, PointAndColourControllersHoldPoints) {
    for (Control *c : {NewDefaultPoint3Controller(), NewDefaultColorController()}) {
        Owned o(c);
        EXPECT_EQ(o->SuperClassID(), CTRL_POINT3_CLASS_ID);
        AnimateOn();
        Point3 a(0, 0, 0), b(2, 4, 6);
        o->SetValue(0, &a);
        o->SetValue(10, &b);
        AnimateOff();
        Point3 mid;
        Interval valid = FOREVER;
        o->GetValue(5, &mid, valid);
        EXPECT_EQ(mid, Point3(1, 2, 3));
        NoRemap remap;
        // Clone hands back a new object that the test must delete, so it is Owned too.
        Owned copy(static_cast<Control *>(o->Clone(remap)));
        EXPECT_EQ(copy->NumKeys(), 2);
        EXPECT_EQ(copy->ClassID(), o->ClassID());
    }
    Owned p(NewDefaultPoint3Controller()), c(NewDefaultColorController());
    EXPECT_NE(p->ClassID(), c->ClassID());
}

TEST(KeyframeControllers, TheLinearFloatControllerIsMadeByItsClassId) {
    Owned c(static_cast<Control *>(CreateInstance(CTRL_FLOAT_CLASS_ID, LININTERP_FLOAT_CLASS_ID)));
    ASSERT_NE(c.c, nullptr);
    EXPECT_EQ(c->ClassID(), LININTERP_FLOAT_CLASS_ID);
    EXPECT_EQ(c->GetInterface(I_CONTROL), c.c);
    EXPECT_EQ(c->GetInterface(0x1234), nullptr);
}

TEST(HostMaps, MapsAndMaterialsCloneTheirColourAndController) {
    SolidColorMap map;
    map.SetName("Sky");
    map.color = Color(0, 0, 1);
    EXPECT_EQ(map.GetFullName(), "Sky (Solid Color)");
    Control *ctrl = NewDefaultColorController();
    ctrl->AddNewKey(30, 0);
    map.ReplaceReference(0, ctrl);
    EXPECT_TRUE(map.IsKeyAtTime(30, 0));
    EXPECT_FALSE(map.IsKeyAtTime(31, 0));
    NoRemap remap;
    auto *copy = static_cast<SolidColorMap *>(map.Clone(remap));
    EXPECT_EQ(copy->GetName(), "Sky");
    EXPECT_EQ(copy->color, map.color);
    ASSERT_NE(copy->GetColorController(), nullptr);
    // The copy must have its own controller; with a shared one, a change made through either map
    // would show in the other.
    EXPECT_NE(copy->GetColorController(), ctrl);
    copy->DeleteMe();

    PlainMtl mtl;
    EXPECT_EQ(mtl.SuperClassID(), MATERIAL_CLASS_ID);
    EXPECT_EQ(map.SuperClassID(), TEXMAP_CLASS_ID);
}

TEST(HostText, StripTrailingZerosKeepsOneDecimal) {
    // Text without a decimal point is left alone, so 100 does not lose its zeros; after a point
    // one digit remains, so 2.000000 becomes 2.0.
    struct Row {
        const char *in, *out;
    } rows[] = {{"1.500000", "1.5"}, {"2.000000", "2.0"}, {"-0.250000", "-0.25"}, {"100", "100"}, {"10.0", "10.0"}};
    for (const Row &r : rows) {
        char buf[32];
        strcpy(buf, r.in);
        StripTrailingZeros(buf);
        EXPECT_STREQ(buf, r.out);
    }
}
