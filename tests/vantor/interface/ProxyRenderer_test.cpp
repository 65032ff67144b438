#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingFilter.h"
#include "RecordingRenderer.h"
#include "host/bitmap.h"
#include "host/interface.h"
#include "host/scanline.h"
#include "vantor/interface/FilterManager.h"
#include "vantor/interface/ProxyRenderer.h"

using namespace recording;

namespace {

// Made-up addresses that must not be dereferenced. They serve because the recording classes only
// print or ignore the bitmap pointer.
Bitmap *const kFrame1 = reinterpret_cast<Bitmap *>(0xF100);
Bitmap *const kFrame2 = reinterpret_cast<Bitmap *>(0xF200);

// The recording renderer doesn't call this; the test needs its address, to see that the manager
// holds the callback given to Render.
class Going : public RendProgressCallback {
public:
    int Progress(int, int) override { return RENDPROG_CONTINUE; }
};

// Copies the log before emptying it, so the next comparison starts with no entries.
std::vector<std::string> Take() {
    std::vector<std::string> log = Log();
    Log().clear();
    return log;
}

// Takes both x bounds first, then both y bounds, the order in which RegionBounds gives them back.
FrameRendParams Region(int x0, int x1, int y0, int y1) {
    FrameRendParams frp;
    frp.regxmin = x0, frp.regxmax = x1, frp.regymin = y0, frp.regymax = y1;
    return frp;
}

TEST(ProxyRenderer, ForwardsEveryCallAndTellsTheFilterManager) {
    AddClasses();
    Log().clear();
    FilterParameterManager *manager = GetFilterParameterManager();
    auto *inner = new Renderer_;
    auto *proxy = new ProxyRenderer(inner);
    EXPECT_EQ(proxy->GetRenderer(), inner);
    EXPECT_EQ(proxy->GetClassName(), "Recording Renderer");
    Going progress;

    RendParams rp;
    rp.rendType = RENDTYPE_REGION;
    rp.firstFrame = 320;
    EXPECT_EQ(proxy->Open(nullptr, nullptr, nullptr, rp, nullptr), 1);
    EXPECT_FALSE(manager->IsRenderRunning()) << "the render begins with its first frame";

    // Inside the first frame the render has begun; a filter registered now joins it.
    inner->during = [&](FrameRendParams &) {
        EXPECT_TRUE(manager->IsRenderRunning());
        EXPECT_EQ(manager->GetRenderMap(), kFrame1);
        EXPECT_EQ(manager->GetRendProgressCallback(), &progress);
        manager->RegisterFilter(A);
        // Keeps the checks for kFrame1 from running again in the second frame. It has to stay the
        // last statement, because it destroys the closure being run.
        inner->during = nullptr;
    };
    FrameRendParams first = Region(10, 20, 30, 40);
    EXPECT_EQ(proxy->Render(320, kFrame1, first, nullptr, &progress), 1);
    EXPECT_EQ(proxy->RenderType(), RENDTYPE_REGION);
    int x0, x1, y0, y1;
    proxy->RegionBounds(x0, x1, y0, y1);
    EXPECT_EQ((std::vector<int>{x0, x1, y0, y1}), (std::vector<int>{10, 20, 30, 40}));

    FrameRendParams second = Region(0, 5, 0, 5);
    // Any nonzero answer should come out as 1: the inner 7 is reported as 1, while 0 stays 0.
    inner->renderAnswer = 7;
    EXPECT_EQ(proxy->Render(480, kFrame2, second, nullptr, nullptr), 1);
    inner->renderAnswer = 0;
    EXPECT_EQ(proxy->Render(480, kFrame2, second, nullptr, nullptr), 0);
    proxy->RegionBounds(x0, x1, y0, y1);
    EXPECT_EQ(x1, 20) << "the bounds are the first frame's";
    proxy->ResetParams();
    EXPECT_EQ(proxy->CreateParamDialog(nullptr, TRUE), nullptr);
    proxy->Close(nullptr);
    EXPECT_FALSE(manager->IsRenderRunning());
    EXPECT_EQ(manager->GetRendProgressCallback(), nullptr);

    // The order differs by call: a reset reaches the renderer before the filter, but on close the
    // filter is ended and deleted before the renderer closes. EndRender carries 480, the time of
    // the last frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "R open 1 320",
                          "A SetBitmap " + Ptr(kFrame1),
                          "A BeginRender 0 0",
                          "R render 320",
                          "A SetBitmap " + Ptr(kFrame2),
                          "R render 480",
                          "A SetBitmap " + Ptr(kFrame2),
                          "R render 480",
                          "R reset",
                          "A Reset",
                          "R dialog 1",
                          "A EndRender 480",
                          "A deleted",
                          "R close",
                      }));
    // The manager is shared by the process; a filter left registered would add its lines to the
    // log that the BMRendInterface test compares.
    manager->UnRegisterFilter(A);
    proxy->DeleteMe();
}

TEST(ProxyRenderer, WithoutARendererAnswersNothing) {
    ClassDesc *cd = GetProxyRendererDesc();
    EXPECT_STREQ(cd->ClassName(), "QNV Network Renderer");
    EXPECT_EQ(cd->SuperClassID(), SClass_ID(0xF00));
    EXPECT_EQ(cd->ClassID(), Class_ID(0x254440A7, 0x69B56F17));
    EXPECT_FALSE(cd->IsPublic());
    EXPECT_STREQ(cd->Category(), "");
    // Create returns a void pointer, which has to be cast back to the type it was made from before
    // the cast down to the proxy.
    auto *proxy = static_cast<ProxyRenderer *>(static_cast<ReferenceTarget *>(cd->Create(0)));
    EXPECT_EQ(proxy->GetRenderer(), nullptr);
    EXPECT_EQ(proxy->GetClassName(), "QNV Network Renderer");
    RendParams rp;
    FrameRendParams frp;
    EXPECT_EQ(proxy->Open(nullptr, nullptr, nullptr, rp, nullptr), 0);
    // A frame is passed, yet no render may begin in the filter manager when there is no renderer
    // to run it.
    EXPECT_EQ(proxy->Render(0, kFrame1, frp, nullptr), 0);
    proxy->Close(nullptr);
    proxy->ResetParams();
    EXPECT_EQ(proxy->CreateParamDialog(nullptr), nullptr);
    EXPECT_FALSE(GetFilterParameterManager()->IsRenderRunning());
    proxy->DeleteMe();
}

// Wrapping a proxy takes over its inner renderer rather than stacking proxies, so the outer one
// can be deleted without harm to the second.
TEST(ProxyRenderer, AroundAProxyWrapsTheRendererUnderneath) {
    auto *user = new Renderer_;
    auto *outer = new ProxyRenderer(user);
    auto *again = new ProxyRenderer(outer);
    EXPECT_EQ(again->GetRenderer(), user) << "the user's renderer, not a default one";
    outer->DeleteMe();
    EXPECT_EQ(again->GetRenderer(), user);

    auto *none = new ProxyRenderer;
    // A null renderer and a proxy with nothing inside both lead to the scanline renderer. This
    // differs from the constructor without arguments, which leaves the proxy empty.
    for (Renderer *wrapped : {static_cast<Renderer *>(nullptr), static_cast<Renderer *>(none)}) {
        auto *proxy = new ProxyRenderer(wrapped);
        ASSERT_NE(proxy->GetRenderer(), nullptr);
        EXPECT_EQ(proxy->GetRenderer()->ClassID(), SCANLINE_RENDERER_CLASS_ID);
        proxy->DeleteMe();
    }
    none->DeleteMe();

    DefaultRemapDir remap;
    auto *copy = static_cast<ProxyRenderer *>(again->Clone(remap));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetRenderer(), nullptr);
    // The clone holds a renderer of its own: another object of the same class, made by the inner
    // renderer's Clone.
    EXPECT_NE(copy->GetRenderer(), user);
    EXPECT_EQ(copy->GetRenderer()->ClassID(), user->ClassID());
    copy->DeleteMe();
    again->DeleteMe();
}

TEST(BMRendInterface, RendersThroughAProxyAndPutsTheRendererBack) {
    Interface *ip = GetCOREInterface();
    ip->SetTime(0, FALSE);  // the render starts at the host's time, whatever other tests left it at
    auto *user = new Renderer_;
    ip->AssignProductionRenderer(user);
    BMRendInterface *bm = GetBMRendInterface();
    Log().clear();

    ASSERT_EQ(bm->OpenCurRenderer(nullptr, nullptr), 1);
    // While the render is open the host's current renderer is the proxy, with the user's renderer
    // inside it.
    ProxyRenderer *proxy = AsProxyRenderer(ip->GetCurrentRenderer());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetRenderer(), user);
    BitmapInfo bi;
    bi.SetWidth(8);
    bi.SetHeight(4);
    Bitmap *frame = TheManager->Create(bi);
    EXPECT_EQ(bm->CurRendererRenderFrame(160, frame, nullptr, 1.0f, nullptr), 1);
    bm->CloseCurRenderer();
    EXPECT_EQ(ip->GetCurrentRenderer(), user);
    EXPECT_EQ(user->GetDependents().size(), 1u) << "the host let the proxy go";
    // The open entry shows first frame 0, the host's time, although the only frame rendered is at
    // 160.
    EXPECT_EQ(Take(), (std::vector<std::string>{"R open 0 0", "R render 160", "R close"}));

    // A renderer that does not open leaves nothing of the proxy behind.
    user->openAnswer = 0;
    EXPECT_EQ(bm->OpenCurRenderer(nullptr, nullptr), 0);
    EXPECT_EQ(ip->GetCurrentRenderer(), user);
    // Closing after a failed open must leave the user's renderer in place.
    bm->CloseCurRenderer();
    EXPECT_EQ(ip->GetCurrentRenderer(), user);
    frame->DeleteThis();
    ip->AssignProductionRenderer(nullptr);
}

}  // namespace
