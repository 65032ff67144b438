// Memory that runs out inside the fire's module: a particle whose blob gets
// no memory is left out, the row index and the copy of the scene's depth fall
// back to what gives the same image, and the pages of the rollups and of the
// render dialog come without their handlers; nothing throws back into the
// host.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/effectspanel.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/helper/FlareObjectDlg.h"
#include "quillflare/helper/FlareRollups.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/render/FlareRendClusterDlg.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/render/SceneLists.h"
#include "quillflare/shade/FlareGather.h"
#include "resources/quillflare/resource.h"
#include "support/failing_allocations.h"
#include "tests/quillflare/FireScene.h"
#include "tests/quillflare/FlareRollupFixture.h"

namespace {

// The fire's module.
class FailingAllocations : public FailingModuleAllocations {
public:
    explicit FailingAllocations(std::vector<size_t> sizes)
        : FailingModuleAllocations("quillflare.dlo", std::move(sizes)) {}
};

constexpr int kW = 80, kH = 60;

// A rendered image: its colours and its depth, row by row.
struct Picture {
    std::vector<unsigned> rgba;
    std::vector<float> depth;
    bool operator==(const Picture &o) const { return rgba == o.rgba && depth == o.depth; }
    bool SameColours(const Picture &o) const { return rgba == o.rgba; }
};

class AllocationRender : public FireScene {
protected:
    Picture Render() {
        Bitmap *bm = RenderFrame(10, kW, kH);
        Picture p;
        std::vector<BMM_Color_64> line(kW);
        for (int y = 0; y < kH; ++y) {
            bm->GetPixels(0, y, kW, line.data());
            for (const BMM_Color_64 &c : line)
                for (unsigned channel : {c.r, c.g, c.b, c.a})
                    p.rgba.push_back(channel);
        }
        ULONG type = 0;
        if (const float *z = static_cast<const float *>(bm->GetChannel(BMM_CHAN_Z, type)))
            p.depth.assign(z, z + kW * kH);
        bm->DeleteThis();
        return p;
    }
    // The scene's render with the effect drawing no cluster.
    Picture WithoutFire() {
        ParameterBlock *globals = SceneEffect()->GetRenderGlobals();
        globals->SetValue(PID_RENDER_OBJECTS, 0, 0);
        Picture p = Render();
        globals->SetValue(PID_RENDER_OBJECTS, 0, 1);
        return p;
    }
};

}  // namespace

// Without memory for the index of the blobs by line each line visits every
// blob: the image is the same.
TEST_F(AllocationRender, ARowIndexWithoutMemoryGivesTheSameImage) {
    // The first render, which makes the effect and its index.
    Picture fallback;
    {
        FailingAllocations out({size_t(kH + 1) * sizeof(int)});
        EXPECT_NO_THROW(fallback = Render());
        EXPECT_GT(out.Failures(), 0);
    }
    const Picture fire = Render();
    EXPECT_TRUE(fallback == fire);
    EXPECT_FALSE(fire.SameColours(WithoutFire())) << "the frame shows fire";
}

// With "Affect to Z" the lines read a copy of the scene's depth while they
// write their own; without memory for the copy the depth is left as the
// scene render wrote it, and the colours are the same.
TEST_F(AllocationRender, ADepthCopyWithoutMemoryLeavesTheScenesDepth) {
    const Picture sceneDepth = Render();
    ParameterBlock *globals = SceneEffect()->GetRenderGlobals();
    globals->SetValue(PID_AFFECT_Z, 0, 1);
    const Picture fire = Render();
    ASSERT_FALSE(fire.depth == sceneDepth.depth) << "the fire writes its depth";
    Picture fallback;
    {
        FailingAllocations out({size_t(kW) * kH * sizeof(float)});
        EXPECT_NO_THROW(fallback = Render());
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_TRUE(fallback.SameColours(fire));
    EXPECT_TRUE(fallback.depth == sceneDepth.depth);
}

// A particle whose blob cannot be made is left out: with no memory for any
// blob the frame is the scene's without fire.
TEST_F(AllocationRender, AParticleWithoutItsBlobIsLeftOut) {
    Render();  // makes the effect
    const Picture none = WithoutFire();
    for (size_t size : {sizeof(BlobNode), sizeof(BlobRecord)}) {
        SCOPED_TRACE(size);
        Picture left;
        {
            FailingAllocations out({size});
            EXPECT_NO_THROW(left = Render());
            EXPECT_GT(out.Failures(), 0);
        }
        EXPECT_TRUE(left == none);
    }
    EXPECT_FALSE(Render().SameColours(none)) << "with memory the fire is back";
}

namespace {

class AllocationPages : public FlareRollupScene {
protected:
    void TearDown() override {
        CloseHostEffectsPanel();
        FlareRollupScene::TearDown();
    }
    static void Press(HWND page, int id) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The render dialog of the environment editor on node's helper; null when none opened.
    FlareRendParamDlg *EditHelper(INode *node) {
        ip->EditAtmosphere(static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0)), node);
        Pump();
        return dynamic_cast<FlareRendParamDlg *>(GetHostEffectsPanelDialog(HOST_PANEL_ENVIRONMENT));
    }
};

}  // namespace

// The helper's rollups open without the handlers of the object page and of
// the preview, and work on as pages.
TEST_F(AllocationPages, RollupsWhoseHandlersGetNoMemoryOpenWithoutThem) {
    FlareObject *h = SelectedHelper();
    {
        FailingAllocations out({sizeof(FlareObjectDlg), sizeof(TumultPreviewDlg)});
        EXPECT_NO_THROW(Open(h));
        EXPECT_EQ(out.Failures(), 2);
    }
    ASSERT_NE(Page(FLARE_ROLLUP_GLOBALS), nullptr) << "the page is there";
    ASSERT_NE(Page(FLARE_ROLLUP_TUMULT), nullptr);
    EXPECT_EQ(GetFlareObjectDlg(), nullptr) << "without its handler";
    EXPECT_EQ(GetFlareTumultPreview(), nullptr);
    Press(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_PICK);
    h->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 7.0f);
    Pump();
    EXPECT_NO_THROW(Close(h));
}

// The render dialog's pages open without their handlers; without memory for
// the dialog itself the editor shows none.
TEST_F(AllocationPages, TheRenderDialogWithoutMemory) {
    INode *node = nullptr;
    FlareObject *h = SelectedHelper(&node);
    Open(h);
    FlareRendParamDlg *d = nullptr;
    {
        FailingAllocations out({sizeof(ClusterListDlg), sizeof(RendClusterDlg), sizeof(TumultPreviewDlg)});
        EXPECT_NO_THROW(d = EditHelper(node));
        EXPECT_EQ(out.Failures(), 3);
    }
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < FLARE_RPAGE_COUNT; ++i)
        EXPECT_NE(d->Page(i), nullptr) << "page " << i;
    EXPECT_EQ(d->ListDlg(), nullptr);
    EXPECT_EQ(d->ClusterDlg(), nullptr);
    EXPECT_EQ(d->Preview(), nullptr);
    Press(d->Page(FLARE_RPAGE_CLUSTER)->getHWnd(), IDC_FLARE_PICK);
    EXPECT_EQ(ip->GetPickMode(), nullptr);
    h->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 7.0f);
    Pump();
    CloseHostEffectsPanel();

    {
        FailingAllocations out({sizeof(FlareRendParamDlg)});
        EXPECT_NO_THROW(d = EditHelper(node));
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_EQ(d, nullptr);
    CloseHostEffectsPanel();
    Close(h);
}
