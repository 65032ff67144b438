/*
 * Exercises the extra per-pixel channels a bitmap can carry, the layers behind a pixel, the
 * packing of normals and colours, and the mappings between screen and rays. A channel must be
 * created before it can be fetched or written. The writer stacks layers on a pixel, and the reader
 * walks them in the same order. Both start a line, then a pixel, then move from layer to layer,
 * and both are created and destroyed through their buffer.
 */
#include <gtest/gtest.h>

#include "host/bitmap.h"
#include "host/gbuffer.h"
#include "host/renderinfo.h"

TEST(GBuffer, ChannelsStartAsBackground) {
    BitmapInfo bi;
    bi.SetWidth(4);
    bi.SetHeight(2);
    Bitmap *bm = TheManager->Create(bi);
    EXPECT_EQ(bm->GetGBuffer(), nullptr);
    EXPECT_EQ(bm->ChannelsPresent(), 0u);
    // Starts at a junk value, so the unknown type seen below must have been written by the failing
    // GetChannel.
    ULONG type = 99;
    EXPECT_EQ(bm->GetChannel(BMM_CHAN_Z, type), nullptr);
    EXPECT_EQ(type, ULONG(BMM_CHAN_TYPE_UNKNOWN));

    EXPECT_EQ(bm->CreateChannels(BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_BG | BMM_CHAN_NODE_RENDER_ID),
              ULONG(BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_BG | BMM_CHAN_NODE_RENDER_ID));
    float *z = static_cast<float *>(bm->GetChannel(BMM_CHAN_Z, type));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(type, ULONG(BMM_CHAN_TYPE_32));
    WORD *rid = static_cast<WORD *>(bm->GetChannel(BMM_CHAN_NODE_RENDER_ID, type));
    EXPECT_EQ(type, ULONG(BMM_CHAN_TYPE_16));
    Color24 *bg = static_cast<Color24 *>(bm->GetChannel(BMM_CHAN_BG, type));
    EXPECT_EQ(type, ULONG(BMM_CHAN_TYPE_24));
    // Each channel is a flat array with one element per pixel, here 4 * 2 = 8.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(z[i], GB_BACKGROUND_Z);
        EXPECT_EQ(rid[i], GB_NO_ID);
        EXPECT_EQ(bg[i].r + bg[i].g + bg[i].b, 0);
    }
    EXPECT_EQ(bm->GetChannel(BMM_CHAN_Z | BMM_CHAN_BG, type), nullptr);  // one channel at a time
    bm->DeleteChannels(BMM_CHAN_BG);
    EXPECT_EQ(bm->ChannelsPresent(), ULONG(BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_NODE_RENDER_ID));
    EXPECT_EQ(bm->GetChannel(BMM_CHAN_BG, type), nullptr);
    bm->DeleteThis();
}

TEST(GBuffer, ReaderWalksTheLayersTheWriterMade) {
    GBuffer gb;
    // Only these two channels exist, which is why the coverage write and the GB_BG read below are
    // refused.
    gb.CreateChannels(BMM_CHAN_Z | BMM_CHAN_NODE_RENDER_ID);
    gb.SetRasterSize(3, 2);
    GBufWriter *w = gb.CreateWriter();
    // Pixel (1, 1): three surfaces; pixel (2, 1): one; the rest background.
    ASSERT_EQ(w->StartLine(1), 1);
    ASSERT_TRUE(w->StartPixel(1));
    float zs[3] = {-5.0f, -8.0f, -20.0f};
    for (int i = 0; i < 3; ++i) {
        // StartPixel already opens the first layer, so StartNextLayer is called from the second
        // one on.
        if (i) {
            ASSERT_TRUE(w->StartNextLayer());
        }
        WORD id = WORD(10 + i);
        EXPECT_TRUE(w->WriteChannelData(GB_Z, &zs[i]));
        EXPECT_TRUE(w->WriteChannelData(GB_NODE_RENDER_ID, &id));
        EXPECT_FALSE(w->WriteChannelData(GB_COVERAGE, &id));  // not present
    }
    ASSERT_TRUE(w->StartPixel(2));
    float z = -2.0f;
    w->WriteChannelData(GB_Z, &z);
    gb.DestroyWriter(w);
    EXPECT_EQ(gb.NumLayers(1, 1), 3);
    EXPECT_EQ(gb.NumLayers(2, 1), 1);
    EXPECT_EQ(gb.NumLayers(0, 1), 0);

    // The first layer is the flat channel.
    ULONG type;
    float *flat = static_cast<float *>(gb.GetChannel(BMM_CHAN_Z, type));
    // The index is y * width + x: pixel (1, 1) is 1 * 3 + 1 = 4 and pixel (2, 1) is 5. Of the
    // three surfaces at (1, 1) the flat channel shows the first written, -5.
    EXPECT_EQ(flat[4], -5.0f);
    EXPECT_EQ(flat[5], -2.0f);

    GBufReader *r = gb.CreateReader();
    ASSERT_EQ(r->StartLine(1), 1);
    ASSERT_TRUE(r->StartPixel(1));
    for (int i = 0; i < 3; ++i) {
        if (i) {
            ASSERT_TRUE(r->StartNextLayer());
        }
        float got;
        WORD id;
        ASSERT_TRUE(r->ReadChannelData(GB_Z, &got));
        ASSERT_TRUE(r->ReadChannelData(GB_NODE_RENDER_ID, &id));
        EXPECT_EQ(got, zs[i]);
        EXPECT_EQ(id, 10 + i);
        EXPECT_FALSE(r->ReadChannelData(GB_BG, &id));
    }
    EXPECT_FALSE(r->StartNextLayer());
    EXPECT_TRUE(r->StartPixel(2));
    // This pixel has one layer, already opened by StartPixel, so there is no next one.
    EXPECT_FALSE(r->StartNextLayer());
    float got = 0;
    EXPECT_FALSE(r->StartPixel(0));  // nothing rendered there
    EXPECT_FALSE(r->ReadChannelData(GB_Z, &got));
    EXPECT_FALSE(r->StartNextLayer());
    EXPECT_FALSE(r->StartPixel(3));
    EXPECT_EQ(r->StartLine(2), 0);
    EXPECT_FALSE(r->StartPixel(1));
    // Line 1 again from the start: the walk repeats.
    r->StartLine(0);
    r->StartLine(1);
    ASSERT_TRUE(r->StartPixel(1));
    ASSERT_TRUE(r->StartNextLayer());
    r->ReadChannelData(GB_Z, &got);
    EXPECT_EQ(got, -8.0f);
    gb.DestroyReader(r);

    gb.InitBuffer();
    EXPECT_EQ(gb.NumLayers(1, 1), 0);
    // The pointer fetched before InitBuffer is still read here: the buffer resets its values in
    // place and keeps the channel's memory.
    EXPECT_EQ(flat[4], GB_BACKGROUND_Z);
}

TEST(GBuffer, NormalsAndRealPixelsSurviveCompression) {
    for (Point3 n : {Point3(0, 0, 1), Point3(0, 0, -1), Point3(1, 2, 3), Point3(-0.3f, 0.9f, -0.2f), Point3(1, 0, 0)}) {
        Point3 back = DeCompressNormal(CompressNormal(n));
        // Only the direction survives packing, so the result is compared with the unit vector: (1,
        // 2, 3) does not come back at its own length. The tolerance for z is ten times wider than
        // for x and y.
        Point3 u = n.Normalize();
        EXPECT_NEAR(back.x, u.x, 2e-3f);
        EXPECT_NEAR(back.y, u.y, 2e-3f);
        EXPECT_NEAR(back.z, u.z, 2e-2f);
    }
    float r, g, b;
    // The 2.0 shows that values above 1 are kept and not clamped.
    ExpandRealPixel(MakeRealPixel(0.5f, 2.0f, 0.0f), r, g, b);
    EXPECT_NEAR(r, 0.5f, 0.01f);
    EXPECT_NEAR(g, 2.0f, 0.02f);
    EXPECT_NEAR(b, 0.0f, 0.01f);
}

TEST(RenderInfo, ScreenAndRayMapsAgree) {
    for (ProjectionType proj : {ProjPerspective, ProjParallel}) {
        RenderInfo ri;
        ri.projType = proj;
        ri.kx = 200.0f, ri.ky = 220.0f, ri.xc = 159.5f, ri.yc = 119.5f;
        ri.worldToCam[1] = RotateXMatrix(0.4f) * TransMatrix(Point3(3, -1, -40));
        // The two matrices must stay inverses of each other, or the way to the screen and the way
        // back would not meet. Index 1 is the one passed to the mapping calls below.
        ri.camToWorld[1] = Inverse(ri.worldToCam[1]);
        Point3 world(1.5f, 2.0f, -4.0f);
        Point2 s = ri.MapWorldToScreen(world, 1);
        Ray ray = ri.MapScreenToWorldRay(s.x, s.y, 1);
        // The ray points back towards the viewer: the point lies behind its origin.
        Point3 d = world - ray.p;
        // The % operator is the dot product, and a negative one means that d runs against the
        // ray's direction.
        EXPECT_LT(d % ray.dir, 0.0f);
        // The ^ operator is the cross product. Its length is zero when d is parallel to the ray,
        // so the world point lies on the ray's line.
        EXPECT_NEAR((d ^ ray.dir).Length(), 0.0f, 1e-3f);
        // Along the camera ray the same screen point comes back.
        Ray cam = ri.MapScreenToCamRay(Point2(10.0f, 200.0f));
        // The direction points at the viewer, so subtracting it moves into the scene. The distance
        // 7 is arbitrary, as points along one ray share a screen position.
        Point2 back = ri.MapCamToScreen(cam.p - cam.dir * 7.0f);
        EXPECT_NEAR(back.x, 10.0f, 1e-3f);
        EXPECT_NEAR(back.y, 200.0f, 1e-3f);
    }
    RenderInfo ri;
    ri.kx = ri.ky = 100.0f;
    Point2 up = ri.MapCamToScreen(Point3(0.0f, 1.0f, -10.0f));
    EXPECT_LT(up.y, 0.0f);  // rows run downwards
    // One unit up at depth 10 with a scale of 100 gives 100 * 1 / 10 = 10 rows, negative because
    // it is upwards.
    EXPECT_NEAR(up.y, -10.0f, 1e-5f);
}
