// The render effect draws fire into a real render of the host's default
// scene: a cloud of particles in front of the camera, a helper below them in
// render-effect mode with its factory look.
#include <cmath>
#include <string>

#include "tests/quillflare/FlareFixture.h"
#include "tests/quillflare/FlareTestParticles.h"
#include "host/bitmap.h"
#include "host/defaultscene.h"
#include "host/renderinfo.h"

namespace {

const int kW = 320, kH = 240;

struct Render {
    Bitmap *bm = nullptr;
    ~Render() {
        if (bm)
            bm->DeleteThis();
    }
    BMM_Color_64 At(int x, int y) {
        BMM_Color_64 c{};
        bm->GetPixels(x, y, 1, &c);
        return c;
    }
};

}  // namespace

TEST_F(FlareScene, TheEffectDrawsFireIntoARender) {
    Interface *ip = GetCOREInterface();
    DefaultScene scene = BuildDefaultScene(ip);
    ASSERT_NE(scene.camera, nullptr);
    // 40 particles in a ball of radius 12 around (0, -20, 40), some moving.
    auto *ps = new TestParticles(40);
    for (int i = 0; i < 40; ++i) {
        float a = i * 2.39996f, h = (i + 0.5f) / 40.0f * 2.0f - 1.0f, rr = std::sqrt(1.0f - h * h);
        float d = 12.0f * std::cbrt((i % 7 + 1) / 7.0f);
        ps->parts.points[i] = Point3(0.0f, -20.0f, 40.0f) + d * Point3(rr * std::cos(a), rr * std::sin(a), h);
        ps->parts.vels[i] = Point3(0.0f, 0.0f, 0.01f * (i % 3));
        ps->parts.ages[i] = 10 * i;
    }
    INode *system = ip->CreateObjectNode(ps);
    INode *helperNode = nullptr;
    FlareObject *helper = AddHelper(&helperNode, system);
    helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);

    auto render = [&](Render &r) {
        BitmapInfo bi;
        bi.SetWidth(kW);
        bi.SetHeight(kH);
        r.bm = TheManager->Create(bi);
        ASSERT_EQ(ip->QuickRender(0, r.bm, scene.camera), 1);
    };
    Render fire;
    render(fire);
    ASSERT_EQ(Effects(), 1) << "the render made sure of the effect";
    std::string path = "fire_shade.png";
    EXPECT_TRUE(WriteBitmapPng(fire.bm, path.c_str()));

    helper->GetLookBlock()->SetValue(PID_USE_NIMBREL, 0, 0);
    Render plain;
    render(plain);

    // Where the cloud's centre lands the fire shows, warm and brighter than
    // the scene there; the image's corners keep the scene's pixels.
    RenderInfo *ri = plain.bm->GetRenderInfo();
    ASSERT_NE(ri, nullptr);
    Point2 c = ri->MapWorldToScreen(Point3(0.0f, -20.0f, 40.0f), 0);
    int cx = int(c.x + 0.5f), cy = int(c.y + 0.5f);
    ASSERT_TRUE(cx > 10 && cx < kW - 10 && cy > 10 && cy < kH - 10) << cx << "," << cy;
    BMM_Color_64 f = fire.At(cx, cy), p = plain.At(cx, cy);
    EXPECT_GT(int(f.r) + f.g + f.b, int(p.r) + p.g + p.b + 3000) << "brighter";
    EXPECT_GT(f.r, f.b) << "warm";
    int changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            BMM_Color_64 a = fire.At(x, y), b = plain.At(x, y);
            changed += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_GT(changed, 200);
    // Far from the cloud (the top rows of the image's right quarter) the scene stays as it was.
    int farChanged = 0;
    for (int y : {0, 1, 2})
        for (int x = kW * 3 / 4; x < kW; ++x) {
            BMM_Color_64 a = fire.At(x, y), b = plain.At(x, y);
            farChanged += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(farChanged, 0);
}
