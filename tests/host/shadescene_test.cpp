// Materials, maps, the directional light and transform controllers in scene files.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_path.h"
#include "host/control.h"
#include "host/filestream.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"
#include "host/multimtl.h"
#include "host/patternmaps.h"
#include "host/stdmat.h"
#include "host/stdmaps.h"

namespace {

Interface *ip() {
    return GetCOREInterface();
}

// The name is the handle that outlasts a save and load: the test finds its nodes again through
// GetINodeByName, since pointers from before the reset no longer count.
INode *NewNode(const char *name, Object *obj) {
    INode *n = ip()->CreateObjectNode(obj);
    n->SetName(name);
    return n;
}

// A chunk as the host's streams write it: id, length with the header, body.
std::vector<BYTE> Chunk(USHORT id, const std::vector<BYTE> &body) {
    // Both header fields go out low byte first. A 4-byte body gives a length of 10, written 0A 00
    // 00 00, because the six header bytes count too.
    std::vector<BYTE> out = {BYTE(id), BYTE(id >> 8)};
    unsigned long n = (unsigned long)(body.size() + 6);
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<BYTE> Floats(std::initializer_list<float> fs) {
    std::vector<BYTE> out;
    for (float f : fs) {
        // The bytes are taken as they lie in memory, so the value reaches the file without
        // rounding.
        BYTE b[4];
        memcpy(b, &f, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

// Loads obj from chunks (the way a scene record hands them over).
IOResult LoadFrom(ReferenceTarget *obj, const std::vector<BYTE> &chunks) {
    // FileLoad opens a path, not a buffer, so the bytes take a detour through a temporary file.
    std::string path = ProcessTempPath("host_shadescene_chunks.bin");
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(chunks.data(), 1, chunks.size(), f);
    fclose(f);
    FileLoad load;
    IOResult res = load.Open(path.c_str());
    if (res == IO_OK)
        res = obj->Load(&load);
    DeleteFileA(path.c_str());
    return res;
}

class ShadeScene : public testing::Test {
protected:
    void SetUp() override { ip()->ResetScene(); }
    // Animate mode is global to the host. Turning it off here keeps a test that ends while it is
    // on from making the next one set keys.
    void TearDown() override {
        AnimateOff();
        ip()->ResetScene();
    }
};

}  // namespace

TEST_F(ShadeScene, MaterialsMapsLightsAndTransformsComeBack) {
    std::string path = ProcessTempPath("host_shadescene.scn");
    StdMat *stdmat = NewDefaultStdMat();
    stdmat->SetName("clay");
    stdmat->SetDiffuse(Color(0.7f, 0.3f, 0.1f), 0);
    stdmat->SetShininess(0.6f, 0);
    stdmat->SetSelfIllum(0.25f, 0);
    Checker *checker = new Checker;
    checker->SetName("squares");
    // Zeros are chosen on purpose: a loader that took 0 for "not set" would bring back a default.
    // A fresh Checker has channel 1, as the damaged checker case below relies on.
    checker->uTile = 3, checker->vTile = 0, checker->mapChannel = 0;
    checker->color1 = Color(0.1f, 0.2f, 0.3f);
    stdmat->SetSubTexmap(0, checker);
    INode *box = NewNode("box", CreateNewTriObject());
    box->SetMtl(stdmat);

    // Slot 1 stays empty between two filled ones, so the file has to keep the position of each
    // sub-material and not just the list of those present.
    MultiMtl *multi = new MultiMtl;
    multi->SetNumSubMtls(3);
    StdMat *noisy = NewDefaultStdMat();
    NoiseMap *noise = new NoiseMap;
    noise->size = 12.5f, noise->phase = 0.75f;
    noisy->SetSubTexmap(0, noise);
    PlainMtl *plain = new PlainMtl;
    plain->color = Color(0, 1, 0);
    multi->SetSubMtl(0, noisy);
    multi->SetSubMtl(2, plain);
    INode *ball = NewNode("ball", CreateNewTriObject());
    ball->SetMtl(multi);

    DirectLight *sun = new DirectLight;
    sun->SetRGBColor(Color(1.0f, 0.9f, 0.8f));
    sun->SetIntensity(1.5f);
    sun->SetUseLight(FALSE);
    NewNode("sun", sun);

    // With animate on, setting the transform at two times leaves the controller animated instead
    // of replacing one constant value by another.
    AnimateOn();
    ball->SetNodeTM(0, TransMatrix(Point3(0, 0, 0)));
    ball->SetNodeTM(4800, RotateZMatrix(1.0f) * TransMatrix(Point3(100, 0, 0)));
    AnimateOff();
    // Taken before saving, at a time between the two that were set, as the reference for the
    // loaded controller.
    Matrix3 ballAt2400 = ball->GetNodeTM(2400);

    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    // Emptying the scene first means that whatever is found by name afterwards came from the file.
    // The local pointers above are stale from here on and are assigned again before use.
    ip()->ResetScene();
    ASSERT_TRUE(ip()->LoadFromFile(path.c_str()));
    DeleteFileA(path.c_str());

    box = ip()->GetINodeByName("box");
    ball = ip()->GetINodeByName("ball");
    INode *sunNode = ip()->GetINodeByName("sun");
    ASSERT_TRUE(box && ball && sunNode);

    // The cast checks that the loaded object has the right class; the assertion after it stops the
    // test before a null pointer is used.
    auto *m = dynamic_cast<StdMat *>(box->GetMtl());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetName(), "clay");
    // Exact comparison is intended: the floats must come back bit for bit, so no tolerance is
    // allowed.
    EXPECT_EQ(m->GetDiffuse(), Color(0.7f, 0.3f, 0.1f));
    EXPECT_EQ(m->GetShininess(), 0.6f);
    EXPECT_EQ(m->GetSelfIllum(), 0.25f);
    auto *c = dynamic_cast<Checker *>(m->GetSubTexmap(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), "squares");
    EXPECT_EQ(c->uTile, 3.0f);
    EXPECT_EQ(c->vTile, 0.0f);
    EXPECT_EQ(c->mapChannel, 0);
    EXPECT_EQ(c->color1, Color(0.1f, 0.2f, 0.3f));

    auto *mm = dynamic_cast<MultiMtl *>(ball->GetMtl());
    ASSERT_NE(mm, nullptr);
    // The count is asserted first because the slot lookups below rely on three entries.
    ASSERT_EQ(mm->NumSubMtls(), 3);
    EXPECT_EQ(mm->GetSubMtl(1), nullptr);
    auto *p = dynamic_cast<PlainMtl *>(mm->GetSubMtl(2));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->color, Color(0, 1, 0));
    auto *sm = dynamic_cast<StdMat *>(mm->GetSubMtl(0));
    ASSERT_NE(sm, nullptr);
    auto *n = dynamic_cast<NoiseMap *>(sm->GetSubTexmap(0));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->size, 12.5f);
    EXPECT_EQ(n->phase, 0.75f);

    auto *light = dynamic_cast<DirectLight *>(sunNode->GetObjectRef());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetRGBColor(), Color(1.0f, 0.9f, 0.8f));
    EXPECT_EQ(light->GetIntensity(), 1.5f);
    EXPECT_FALSE(light->GetUseLight());

    Control *tm = ball->GetTMController();
    ASSERT_NE(tm, nullptr);
    EXPECT_TRUE(tm->IsAnimated());
    // The time lies halfway between the two set transforms, so a match needs both of them and the
    // interpolation to have survived, not just an end position.
    EXPECT_EQ(ball->GetNodeTM(2400), ballAt2400);
}

// A damaged body is refused and leaves what the object held.
TEST_F(ShadeScene, DamagedBodiesAreRefused) {
    // Each row makes a fresh object, feeds it one bad chunk and then looks at a value that must
    // still be the default. The multi-material count bytes 40 42 0F 00 read low byte first as
    // 0x000F4240, which is 1000000. The checker body holds two floats of 1.0 and then FFFFFFFF,
    // which is -1 as a signed channel. The colour chunk carries seven floats, 28 bytes, where two
    // colours of three floats take 24.
    struct Case {
        const char *what;
        std::function<ReferenceTarget *()> make;
        std::vector<BYTE> chunks;
        std::function<bool(ReferenceTarget *)> unchanged;
    } cases[] = {
        {"standard material cut short", [] { return static_cast<ReferenceTarget *>(NewDefaultStdMat()); },
         Chunk(0x4020, Floats({1, 1, 1, 0, 0, 0})),
         [](ReferenceTarget *t) { return static_cast<StdMat *>(t)->GetDiffuse() == Color(0.5f, 0.5f, 0.5f); }},
        {"multi-material of a million entries", [] { return static_cast<ReferenceTarget *>(new MultiMtl); },
         Chunk(0x4030, {0x40, 0x42, 0x0F, 0x00}),
         [](ReferenceTarget *t) { return static_cast<MultiMtl *>(t)->NumSubMtls() == 0; }},
        {"checker on a negative channel", [] { return static_cast<ReferenceTarget *>(new Checker); },
         Chunk(0x4041, {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](ReferenceTarget *t) { return static_cast<Checker *>(t)->mapChannel == 1; }},
        {"colours with a float too many", [] { return static_cast<ReferenceTarget *>(new NoiseMap); },
         Chunk(0x4040, Floats({1, 1, 1, 0, 0, 0, 9})),
         [](ReferenceTarget *t) { return static_cast<NoiseMap *>(t)->color2 == Color(1, 1, 1); }},
        {"directional light cut short", [] { return static_cast<ReferenceTarget *>(new DirectLight); },
         Chunk(0x0500, Floats({0, 0, 0})),
         [](ReferenceTarget *t) { return static_cast<DirectLight *>(t)->GetRGBColor() == Color(1, 1, 1); }},
    };
    for (const Case &c : cases) {
        // A new object per row keeps one case from hiding what another did. The row's text is
        // added to both checks so that a failure names its case.
        ReferenceTarget *t = c.make();
        EXPECT_EQ(LoadFrom(t, c.chunks), IO_ERROR) << c.what;
        EXPECT_TRUE(c.unchanged(t)) << c.what;
        t->DeleteMe();
    }
    // Chunks of unknown ids are passed over.
    ReferenceTarget *m = NewDefaultStdMat();
    // The body has 3 bytes, so the header says 9. The loader can step over it by that length alone
    // and still report success.
    EXPECT_EQ(LoadFrom(m, Chunk(0x4999, {1, 2, 3})), IO_OK);
    m->DeleteMe();
}
