// The hidden depth atmospheric: per pixel the nearest segment end it was asked
// to shade, in the Z channel's terms, kept across the calls of one render and
// cleared for the next; and what it records in a real render.
#include <gtest/gtest.h>

#include "host/bitmap.h"
#include "host/camera.h"
#include "host/gbuffer.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"
#include "host/mesh.h"
#include "host/render.h"
#include "host/scanline.h"
#include "host/shade.h"
#include "quillflare/render/DepthCaptureAtmos.h"
#include "quillflare/FlareIds.h"

namespace {

// A shade context of one pixel of a render of the context's size.
class PixelContext : public ShadeContext {
public:
    PixelContext(RenderGlobalContext *gc, int x, int y) : pixel(x, y) { globContext = gc; }
    IPoint2 ScreenCoord() override { return pixel; }
    IPoint2 pixel;
};

RenderGlobalContext Context(int w, int h) {
    RenderGlobalContext gc;
    gc.devWidth = w, gc.devHeight = h;
    return gc;
}

void ShadeAt(DepthCaptureAtmos &a, RenderGlobalContext *gc, int x, int y, float z) {
    PixelContext sc(gc, x, y);
    Color color(0.25f, 0.5f, 0.75f), trans(0.5f, 0.5f, 0.5f);
    a.Shade(sc, Point3(0.0f, 0.0f, 0.0f), Point3(1.0f, 2.0f, z), color, trans, FALSE);
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.75f);
    EXPECT_EQ(trans.r + trans.g + trans.b, 1.5f);
}

TEST(DepthCapture, EachPixelKeepsTheNearestSegmentEndOfTheRender) {
    DepthCaptureAtmos a;
    EXPECT_EQ(a.GetName(), "NB-VPost Atmospheric");
    EXPECT_EQ(a.ClassID(), DEPTHCAPTUREATMOS_CLASS_ID);
    RenderGlobalContext gc = Context(8, 6);
    a.RenderBegin(0);
    ShadeAt(a, &gc, 2, 3, -80.0f);
    ShadeAt(a, &gc, 2, 3, -50.0f);
    ShadeAt(a, &gc, 2, 3, -120.0f);
    EXPECT_EQ(a.DepthAt(2, 3), -50.0f);
    EXPECT_EQ(a.DepthAt(3, 2), GB_BACKGROUND_Z) << "a pixel nothing reached";
    // Pixels outside the output change nothing.
    for (auto p : {IPoint2(-1, 0), IPoint2(8, 0), IPoint2(0, 6), IPoint2(0, -1)})
        ShadeAt(a, &gc, p.x, p.y, -10.0f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(a.DepthAt(x, y), x == 2 && y == 3 ? -50.0f : GB_BACKGROUND_Z) << x << "," << y;
    // The end of a render keeps the map.
    a.RenderEnd(0);
    EXPECT_EQ(a.DepthAt(2, 3), -50.0f);
}

TEST(DepthCapture, TheNextRenderStartsFromAClearedMapOfItsOwnSize) {
    DepthCaptureAtmos a;
    RenderGlobalContext small = Context(8, 6), large = Context(20, 10);
    a.RenderBegin(0);
    ShadeAt(a, &small, 1, 1, -30.0f);
    // Same size: refilled at the first segment only.
    a.RenderBegin(0);
    EXPECT_EQ(a.DepthAt(1, 1), -30.0f) << "cleared at the first segment, not at the render's begin";
    ShadeAt(a, &small, 4, 4, -60.0f);
    EXPECT_EQ(a.DepthAt(1, 1), GB_BACKGROUND_Z);
    ShadeAt(a, &small, 1, 1, -90.0f);
    EXPECT_EQ(a.DepthAt(1, 1), -90.0f);
    EXPECT_EQ(a.DepthAt(4, 4), -60.0f);
    // Another size, even without a new render: a new map.
    ShadeAt(a, &large, 15, 8, -40.0f);
    EXPECT_EQ(a.MapWidth(), 20);
    EXPECT_EQ(a.MapHeight(), 10);
    EXPECT_EQ(a.DepthAt(15, 8), -40.0f);
    EXPECT_EQ(a.DepthAt(4, 4), GB_BACKGROUND_Z);
    // A segment without a render context lets the map go.
    PixelContext none(nullptr, 1, 1);
    Color c, t;
    a.Shade(none, Point3(), Point3(0.0f, 0.0f, -5.0f), c, t, FALSE);
    EXPECT_EQ(a.DepthAt(15, 8), GB_BACKGROUND_Z);
}

TEST(DepthCapture, ARenderLeavesTheDepthOfWhatEachPixelShows) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    const int W = 64, H = 48;
    FreeCamera *camera = new FreeCamera;
    camera->SetFOV(0, HALFPI);
    INode *camNode = ip->CreateObjectNode(camera);
    TriObject *box = CreateNewTriObject();
    MakeBoxMesh(box->mesh, 20.0f, 20.0f, 20.0f);
    INode *boxNode = ip->CreateObjectNode(box);
    boxNode->SetNodeTM(0, TransMatrix(Point3(0.0f, 0.0f, -70.0f)));
    auto *capture = new DepthCaptureAtmos;
    ip->AddAtmosphere(capture);
    BitmapInfo bi;
    bi.SetWidth(W);
    bi.SetHeight(H);
    Bitmap *bm = TheManager->Create(bi);
    ScanlineRenderer renderer;
    RendParams rp;
    FrameRendParams frp;
    ASSERT_TRUE(renderer.Open(ip->GetRootNode(), camNode, nullptr, rp, nullptr));
    ASSERT_EQ(renderer.Render(0, bm, frp, nullptr), 1);
    renderer.Close(nullptr);

    ASSERT_EQ(capture->MapWidth(), W);
    ASSERT_EQ(capture->MapHeight(), H);
    ULONG type;
    float *z = static_cast<float *>(bm->GetChannel(BMM_CHAN_Z, type));
    BYTE *coverage = static_cast<BYTE *>(bm->GetChannel(BMM_CHAN_COVERAGE, type));
    ASSERT_TRUE(z && coverage);
    int covered = 0, open = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float kept = capture->DepthAt(x, y), surface = z[y * W + x];
            if (surface != GB_BACKGROUND_Z) {
                // The nearest end is the front surface the Z channel holds.
                EXPECT_NEAR(kept, surface, 0.05f) << x << "," << y;
                covered += coverage[y * W + x] == 255;
            } else {
                // Only the background: its far end, far behind the box.
                EXPECT_LT(kept, -100.0f) << x << "," << y;
                ++open;
            }
        }
    EXPECT_GT(covered, 0);
    EXPECT_GT(open, 0);
    EXPECT_NEAR(capture->DepthAt(W / 2, H / 2), -50.0f, 0.05f);
    bm->DeleteThis();
    ip->ResetScene();
}

}  // namespace
