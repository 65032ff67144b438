// The render effect's picture does not depend on how many worker threads shade
// it: a small frame of the default scene with a cloud of fire across the
// silhouettes of its box and sphere, rendered with 1, 2, 3, 4 and 7 workers,
// gives the same pixels, depth and background channel, byte for byte, with the
// factory look and with the options that read or write depth and edges.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tests/quillflare/FlareFixture.h"
#include "tests/quillflare/FlareTestParticles.h"
#include "host/bitmap.h"
#include "host/defaultscene.h"
#include "host/gbuffer.h"
#include "host/render.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/render/FlareWorker.h"
#include "quillflare/render/GBufferCapture.h"

namespace {

const int kW = 128, kH = 96;

// The line shading without the G-buffer's extra layers: every anti-aliased
// edge pixel guesses the depth behind it from its neighbours' coverage.
void ShadeWithoutLayers(RenderWorker *worker, RowSample *row, int line) {
    const FlareFrameView *r = worker->frame;
    if (r->shadowsOn)
        r->ApplyClusterShadows(row, line);
    r->ShadeRow(row, line, nullptr);
}

// What one render leaves: the pixels and the channels the effect writes.
struct Frame {
    std::vector<BMM_Color_64> pixels;
    std::vector<float> z;
    std::vector<BYTE> bg;
};

template <class T>
std::vector<T> ChannelCopy(Bitmap *bm, ULONG id, size_t perPixel) {
    ULONG type;
    const T *p = static_cast<const T *>(bm->GetChannel(id, type));
    size_t n = size_t(bm->Width()) * bm->Height() * perPixel;
    return p ? std::vector<T>(p, p + n) : std::vector<T>();
}

// The first pixel where a and b differ, as "x,y"; "" when none does.
template <class T>
std::string FirstDifference(const std::vector<T> &a, const std::vector<T> &b, size_t perPixel) {
    if (a.size() != b.size())
        return "size";
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) {
            size_t pix = i / perPixel;
            return std::to_string(pix % kW) + "," + std::to_string(pix / kW);
        }
    return "";
}

template <class T>
int CountDifferent(const std::vector<T> &a, const std::vector<T> &b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += std::memcmp(&a[i], &b[i], sizeof(T)) != 0;
    return n;
}

struct Options {
    const char *what;
    int affectZ;
    int noLayers;  // edges shaded without the G-buffer's layers
    int shadows;   // "Cast Shadows", Ultra Realistic light illumination, darkening
    int fields;    // rendered as two fields, the odd one first
};

class WorkerCount : public FlareScene, public testing::WithParamInterface<Options> {
protected:
    void SetUp() override {
        FlareScene::SetUp();
        Interface *ip = GetCOREInterface();
        camera = BuildDefaultScene(ip).camera;
        // Rows of particles across the box's and the sphere's outlines, some in
        // front of them, some inside or behind.
        const int n = 14 * 3;
        auto *ps = new TestParticles(n);
        for (int i = 0; i < n; ++i) {
            float x = -62.0f + 10.0f * float(i % 14), z = i / 14 == 0 ? 30.0f : (i / 14 == 1 ? 46.0f : 58.0f);
            ps->parts.points[i] = Point3(x, -22.0f + 12.0f * float(i % 3), z);
            ps->parts.vels[i] = Point3(0.0f, 0.0f, 0.05f * float(i % 4));
            ps->parts.ages[i] = 5 * (i % 5);
        }
        INode *system = ip->CreateObjectNode(ps);
        helper = AddHelper(nullptr, system);
        helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    }
    void TearDown() override {
        RestoreRenderSettings();
        FlareScene::TearDown();
    }
    Frame RenderWith(int workers, const char *png = nullptr) {
        GetCOREInterface()->SetRenderProcessors(workers);
        BitmapInfo bi;
        bi.SetWidth(kW);
        bi.SetHeight(kH);
        Bitmap *bm = TheManager->Create(bi);
        EXPECT_EQ(GetCOREInterface()->QuickRender(0, bm, camera), 1);
        Frame f;
        f.pixels.assign(bm->Storage()->Pixels(), bm->Storage()->Pixels() + size_t(kW) * kH);
        f.z = ChannelCopy<float>(bm, BMM_CHAN_Z, 1);
        f.bg = ChannelCopy<BYTE>(bm, BMM_CHAN_BG, 3);
        if (png) {
            EXPECT_TRUE(WriteBitmapPng(bm, png));
        }
        bm->DeleteThis();
        return f;
    }

    INode *camera = nullptr;
    FlareObject *helper = nullptr;
};

std::string CaseName(const char *what) {
    std::string out;
    bool up = true;
    for (const char *c = what; *c; ++c) {
        if (!std::isalnum((unsigned char)*c)) {
            up = true;
            continue;
        }
        out += up ? char(std::toupper((unsigned char)*c)) : *c;
        up = false;
    }
    return out;
}

}  // namespace

TEST_P(WorkerCount, EveryWorkerCountGivesTheOneWorkerImage) {
    const Options o = GetParam();
    if (o.shadows) {
        ParameterBlock *look = helper->GetLookBlock();
        look->SetValue(PID_USE_LIGHT, 0, 1);
        look->SetValue(PID_ILLUMINATION_MODE, 0, 1);
        look->SetValue(PID_CAST_SHADOWS, 0, 1);
        look->SetValue(PID_USE_DARKEN, 0, 1);
    }
    GetCOREInterface()->SetRendFieldRender(o.fields);
    GetCOREInterface()->SetRendFieldOrder(o.fields);
    // The scene without fire; the render puts the effect into the scene.
    helper->GetLookBlock()->SetValue(PID_USE_NIMBREL, 0, 0);
    const Frame plain = RenderWith(1);
    helper->GetLookBlock()->SetValue(PID_USE_NIMBREL, 0, 1);
    FlareEffect *effect = SceneEffect();
    ASSERT_NE(effect, nullptr);
    effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, o.affectZ);
    if (o.noLayers)
        effect->Renderer().rowShader = ShadeWithoutLayers;

    const std::string png = "fire_workers_" + CaseName(o.what) + ".png";
    const Frame one = RenderWith(1, png.c_str());
    // The cloud reaches the objects' anti-aliased edges and, with "Affect to Z",
    // the depth.
    EXPECT_GT(CountDifferent(one.pixels, plain.pixels), 500);
    EXPECT_GT(CountDifferent(one.bg, plain.bg), 10);
    EXPECT_EQ(CountDifferent(one.z, plain.z) > 500, o.affectZ == 1);
    if (o.affectZ) {
        // The depth the lines write is not what the lines read: the colours
        // are those of a render that leaves the depth alone (and that does
        // not shade the blobs it enters behind a surface).
        effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, 0);
        const Frame keepZ = RenderWith(1);
        EXPECT_EQ(FirstDifference(keepZ.pixels, one.pixels, 1), "") << "pixels";
        EXPECT_EQ(FirstDifference(keepZ.bg, one.bg, 3), "") << "background";
        EXPECT_EQ(FirstDifference(keepZ.z, plain.z, 1), "") << "depth";
        effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, 1);
    }

    for (int workers : {2, 3, 4, 7}) {
        SCOPED_TRACE(workers);
        const Frame f = RenderWith(workers);
        EXPECT_EQ(FirstDifference(f.pixels, one.pixels, 1), "") << "pixels";
        EXPECT_EQ(FirstDifference(f.z, one.z, 1), "") << "depth";
        EXPECT_EQ(FirstDifference(f.bg, one.bg, 3), "") << "background";
    }
}

INSTANTIATE_TEST_SUITE_P(FireOptions, WorkerCount,
                         testing::Values(Options{"factory look", 0, 0, 0, 0}, Options{"affect Z", 1, 0, 0, 0},
                                         Options{"affect Z, edges from neighbours", 1, 1, 0, 0},
                                         Options{"shadows and lights", 1, 0, 1, 0},
                                         Options{"shadows, edges from neighbours", 1, 1, 1, 0},
                                         Options{"fields, affect Z, edges from neighbours", 1, 1, 0, 1}),
                         [](const testing::TestParamInfo<Options> &info) { return CaseName(info.param.what); });
