#include <cmath>
#include <cstring>

#include "tests/quillflare/FlareShadeFrame.h"
#include "host/gbuffer.h"
#include "host/light.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/shade/FlareLights.h"
#include "quillflare/shade/FlareShadeContext.h"

namespace {

const int kX = 32, kY = 24;  // the pixel on the view axis

}  // namespace

TEST(FlareShade, IntersectBoxSlabs) {
    Box3 box(Point3(-1, -1, -1), Point3(1, 1, 1));
    struct {
        Ray ray;
        int hit;
        float tNear, tFar;
    } cases[] = {
        {Ray(Point3(-5, 0, 0), Point3(1, 0, 0)), 1, 4.0f, 6.0f},           // from outside
        {Ray(Point3(0, 0, 0), Point3(0, 1, 0)), 1, -1.0f, 1.0f},           // from inside: entry behind
        {Ray(Point3(-5, 2, 0), Point3(1, 0, 0)), 0, 0, 0},                 // parallel, outside the slab
        {Ray(Point3(-5.0f, 0.5f, 0.0f), Point3(1, 0, 0)), 1, 4.0f, 6.0f},  // parallel, inside the slab
        {Ray(Point3(5, 0, 0), Point3(1, 0, 0)), 0, 0, 0},                  // box behind the origin
        {Ray(Point3(-5, -5, 0), Point3(1, 1, 0).Normalize()), 1, 4.0f * std::sqrt(2.0f), 6.0f * std::sqrt(2.0f)},
    };
    for (auto &c : cases) {
        float tn = 99, tf = 99;
        ASSERT_EQ(IntersectBox(&c.ray, &tn, &tf, &box), c.hit) << c.ray.p.x << "," << c.ray.p.y;
        if (c.hit) {
            EXPECT_NEAR(tn, c.tNear, 1e-5f);
            EXPECT_NEAR(tf, c.tFar, 1e-5f);
        }
    }
    Box3 empty;
    float tn, tf;
    Ray through(Point3(0, 0, 0), Point3(1, 0, 0));
    EXPECT_EQ(IntersectBox(&through, &tn, &tf, &empty), 0);
}

TEST(FlareShade, FilterShadowColorTable) {
    struct {
        Color c;
        float t;
        Color out;
    } cases[] = {
        {Color(0.2f, 0.5f, 0.8f), 0.5f, Color(0.2f, 0.5f, 0.8f)},  // unchanged
        {Color(0.2f, 0.5f, 0.8f), 1.0f, Color(0.0f, 0.0f, 0.0f)},  // minus the largest, at least 0
        {Color(0.9f, 1.0f, 0.95f), 1.0f, Color(0.0f, 0.0f, 0.0f)},
        {Color(0.2f, 0.5f, 0.8f), 0.0f, Color(1.0f, 1.0f, 1.0f)},  // plus 1 - smallest, at most 1
        {Color(0.6f, 0.7f, 0.8f), 0.0f, Color(1.0f, 1.0f, 1.0f)},
        {Color(0.6f, 0.7f, 0.8f), 0.25f, Color(0.8f, 0.9f, 1.0f)},  // (1 - 0.6) * 0.5 added
        {Color(0.6f, 0.7f, 0.8f), 0.75f, Color(0.2f, 0.3f, 0.4f)},  // 0.5 * 0.8 taken
    };
    for (auto &c : cases) {
        Color out;
        FilterShadowColor(&out, c.c, c.t);
        EXPECT_NEAR(out.r, c.out.r, 1e-6f) << c.t;
        EXPECT_NEAR(out.g, c.out.g, 1e-6f) << c.t;
        EXPECT_NEAR(out.b, c.out.b, 1e-6f) << c.t;
    }
}

// Both contexts bend and mirror the view vector alike.
TEST(FlareShade, ShadeContextsReflectAndRefract) {
    RenderInfo ri;
    FlareShadeContext effect(&ri, 0);
    FlareAtmosShadeContext atmos(0, Matrix3(), Matrix3());
    const float s45 = std::sqrt(0.5f);
    struct {
        Point3 v, n;
        float ior;
        BOOL backFace;
        Point3 expected;
    } cases[] = {
        {Point3(0, 0, -1), Point3(0, 0, 1), 1.5f, FALSE, Point3(0, 0, -1)},                // head on: straight through
        {Point3(s45, 0.0f, -s45), Point3(0, 0, 1), 1.0f, FALSE, Point3(s45, 0.0f, -s45)},  // same index: unbent
        {Point3(0.6f, 0.0f, -0.8f), Point3(0, 0, 1), 0.0f, FALSE, Point3(0.6f, 0.0f, -0.8f)},  // ior 0 counts as 1
        // Into glass at 45 degrees: sin 45 / 1.5 on the far side (Snell).
        {Point3(s45, 0.0f, -s45), Point3(0, 0, 1), 1.5f, FALSE,
         Point3(s45 / 1.5f, 0.0f, -std::sqrt(1.0f - 0.5f / 2.25f))},
        // Out of glass at 45 degrees from the back face: total internal reflection.
        {Point3(s45, 0.0f, -s45), Point3(0, 0, 1), 1.5f, TRUE, Point3(s45, 0.0f, s45)},
    };
    for (auto &c : cases) {
        for (ShadeContext *sc : {static_cast<ShadeContext *>(&effect), static_cast<ShadeContext *>(&atmos)}) {
            sc->SetView(c.v);
            sc->SetNormal(c.n);
            sc->backFace = c.backFace;
            Point3 r = sc->RefractVector(c.ior);
            EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.ior << " " << c.backFace;
            EXPECT_NEAR(r.y, c.expected.y, 1e-5f);
            EXPECT_NEAR(r.z, c.expected.z, 1e-5f);
        }
    }
    effect.SetView(Point3(s45, 0.0f, -s45));
    effect.SetNormal(Point3(0, 0, 1));
    EXPECT_NEAR(effect.ReflectVector().z, s45, 1e-6f);
    EXPECT_EQ(effect.OrigNormal(), Point3(0, 0, 1));
    EXPECT_EQ(effect.GNormal(), Point3(0, 0, 0));
    EXPECT_EQ(atmos.GNormal(), atmos.Normal());
    EXPECT_EQ(atmos.UVWNormal(1), atmos.Normal());
}

TEST(FlareShade, ShadeContextsMapBetweenTheirSpaces) {
    RenderInfo ri;
    ri.kx = ri.ky = 100.0f;
    ri.xc = 32.0f, ri.yc = 24.0f;
    ri.renderTime[1] = 80;
    ri.camToWorld[1] = TransMatrix(Point3(0, 0, 10));
    ri.worldToCam[1] = Inverse(ri.camToWorld[1]);
    FlareShadeContext sc(&ri, 1);
    EXPECT_EQ(sc.CurTime(), 80);
    EXPECT_EQ(sc.mode, 1u);
    EXPECT_EQ(sc.PointTo(Point3(1, 2, 3), REF_WORLD), Point3(1, 2, 13));
    EXPECT_EQ(sc.PointFrom(Point3(1, 2, 13), REF_WORLD), Point3(1, 2, 3));
    EXPECT_EQ(sc.VectorTo(Point3(1, 2, 3), REF_WORLD), Point3(1, 2, 3));  // directions do not move
    EXPECT_EQ(sc.PointTo(Point3(1, 2, 3), REF_OBJECT), Point3(1, 2, 3));
    // The screen pixel of a point, rounded: (0.5, -0.26) at depth 10 lies at (37, 26.6).
    sc.p = Point3(0.5f, -0.26f, -10.0f);
    EXPECT_EQ(sc.ScreenCoord(), IPoint2(37, 27));

    Matrix3 toView = TransMatrix(Point3(0, 0, -5));
    FlareAtmosShadeContext atmos(40, toView, Inverse(toView));
    EXPECT_EQ(atmos.CurTime(), 40);
    EXPECT_EQ(atmos.V(), Point3(0, 0, -1));
    EXPECT_EQ(atmos.NodeID(), -1);
    EXPECT_EQ(atmos.mtlNum, -1);
    EXPECT_EQ(atmos.PointFrom(Point3(1, 1, 1), REF_WORLD), Point3(1, 1, -4));
    EXPECT_EQ(atmos.PointTo(Point3(1, 1, -4), REF_WORLD), Point3(1, 1, 1));
    atmos.p = Point3(3, 4, 5);
    EXPECT_EQ(atmos.PObj(), Point3(3, 4, 5));
}

// One ray through the centre of the blob at depth 50 (radius 5) unless said.
TEST_F(ShadeFrame, SampleBlobEntryRimAndCut) {
    BlobNode *blob = AddBlob(Point3(0, 0, -50), 5.0f);
    FlareShadeContext sc(&ri, 0);
    struct {
        const char *what;
        Ray ray;
        float maxT;
        int mode;
        int hit;
        float density;
        float chord;
        Point3 entry;
    } cases[] = {
        {"centre", Ray(Point3(0, 0, 0), Point3(0, 0, -1)), 1e30f, 0, 1, 0.8f, 10.0f, Point3(0, 0, 5)},
        {"inside", Ray(Point3(0, 0, -48), Point3(0, 0, -1)), 1e30f, 0, 1, 0.8f, 7.0f, Point3(0, 0, 2)},
        {"behind", Ray(Point3(0, 0, -60), Point3(0, 0, -1)), 1e30f, 0, 0, 0, 0, Point3()},
        {"rim", Ray(Point3(5, 0, 0), Point3(0, 0, -1)), 1e30f, 0, 0, 0, 0, Point3()},
        // Half a unit inside the rim: the soft edge leaves half of it.
        {"soft rim", Ray(Point3(4.5f, 0.0f, 0.0f), Point3(0, 0, -1)), 1e30f, 0, 1, 0.4f,
         2.0f * std::sqrt(25.0f - 4.5f * 4.5f), Point3(4.5f, 0.0f, std::sqrt(25.0f - 4.5f * 4.5f))},
        // Cut at 50 along the ray: half the chord is seen.
        {"cut", Ray(Point3(0, 0, 0), Point3(0, 0, -1)), 50.0f, 0, 1, 0.4f, 10.0f, Point3(0, 0, 5)},
        {"entry beyond maxT", Ray(Point3(0, 0, 0), Point3(0, 0, -1)), 40.0f, 0, 0, 0, 0, Point3()},
        // Light rays take the incoming factor (0.5 here).
        {"shadow ray", Ray(Point3(0, 0, 0), Point3(0, 0, -1)), 1e30f, 1, 1, 0.4f, 10.0f, Point3(0, 0, 5)},
        {"light ray", Ray(Point3(0, 0, 0), Point3(0, 0, -1)), 1e30f, 2, 1, 0.4f, 10.0f, Point3(0, 0, 5)},
    };
    for (auto &c : cases) {
        Color colour(-1, -1, -1);
        float density = 0.5f, raw = -1, chord = -1;
        Point3 entry(-1, -1, -1);
        int hit = fr.SampleBlob(sc, blob, c.ray, c.maxT, &colour, &density, &raw, c.mode, nullptr, &entry, &chord);
        ASSERT_EQ(hit, c.hit) << c.what;
        if (!hit)
            continue;
        EXPECT_NEAR(density, c.density, 1e-4f) << c.what;
        EXPECT_NEAR(raw, 0.8f, 1e-6f) << c.what;
        EXPECT_NEAR(chord, c.chord, 1e-3f) << c.what;
        EXPECT_NEAR((entry - c.entry).Length(), 0.0f, 1e-3f) << c.what;
        EXPECT_EQ(colour, Color(1.0f, 0.5f, 0.25f)) << c.what;
    }
    // The cluster's visibility scales what is seen.
    Cluster().visibility = 0.25f;
    Color colour;
    float density = 1.0f, raw;
    ASSERT_EQ(
        fr.SampleBlob(sc, blob, Ray(Point3(0, 0, 0), Point3(0, 0, -1)), 1e30f, &colour, &density, &raw, 0, nullptr), 1);
    EXPECT_NEAR(density, 0.2f, 1e-6f);
}

// The blob at depth 45..55 on the view axis against the scene surface of the
// pixel, in fully covered or empty pixels.
TEST_F(ShadeFrame, ShadeBlobRowAgainstTheSurface) {
    struct {
        const char *what;
        float Z;
        unsigned char coverage;
        float alpha;  // the gradient's
        RowSample out;
    } cases[] = {
        {"background", FLARE_NO_DEPTH, 0, 0.8f, {0.86f, 0.52f, 0.38f, 0.8f, 0.8f, -45.0f}},
        {"surface in front", -20.0f, 255, 0.8f, {0.1f, 0.2f, 0.3f, 0.0f, 0.0f, -45.0f}},
        {"surface through the middle", -50.0f, 255, 0.8f, {0.48f, 0.36f, 0.34f, 0.4f, 0.4f, -45.0f}},
        {"surface behind", -80.0f, 255, 0.8f, {0.86f, 0.52f, 0.38f, 0.8f, 0.8f, -45.0f}},
        // Density 0: nothing changes but the depth, which stays the nearer one.
        {"empty blob, surface in front", -20.0f, 255, 0.0f, {0.1f, 0.2f, 0.3f, 0.0f, 0.0f, -20.0f}},
        {"empty blob, surface behind", -80.0f, 255, 0.0f, {0.1f, 0.2f, 0.3f, 0.0f, 0.0f, -45.0f}},
    };
    BlobNode *blob = AddBlob(Point3(0, 0, -50), 5.0f);
    for (auto &c : cases) {
        SetFlat(&grad, Color(1.0f, 0.5f, 0.25f), c.alpha);
        SetPixel(kX, kY, c.Z, c.coverage);
        std::vector<RowSample> row = Row(kY);
        fr.ShadeBlobRow(blob, row.data(), kY, nullptr);
        const RowSample &s = row[kX];
        EXPECT_NEAR(s.r, c.out.r, 1e-5f) << c.what;
        EXPECT_NEAR(s.g, c.out.g, 1e-5f) << c.what;
        EXPECT_NEAR(s.b, c.out.b, 1e-5f) << c.what;
        EXPECT_NEAR(s.a, c.out.a, 1e-5f) << c.what;
        EXPECT_NEAR(s.density, c.out.density, 1e-5f) << c.what;
        EXPECT_NEAR(s.z, c.out.z, 1e-4f) << c.what;
        // Never the background channel outside an edge.
        for (unsigned char b : bg)
            ASSERT_EQ(b, 0) << c.what;
    }
}

// An anti-aliased edge: the object's own colour is taken apart from the
// background, the blob goes into the background behind it, and both are put
// together again by the coverage.
TEST_F(ShadeFrame, ShadeBlobRowAtAnEdgeRewritesTheBackground) {
    BlobNode *blob = AddBlob(Point3(0, 0, -50), 5.0f);
    const float cf = 128 / 255.0f;
    struct {
        const char *what;
        bool reader;
        float behind;  // the second layer's depth (reader), or the left neighbour's
        unsigned char bgOut[3];
        float dq;
    } cases[] = {
        {"neighbour estimate", false, FLARE_NO_DEPTH, {234, 163, 142}, 1.0f},
        {"reader, nothing behind", true, 0.0f, {234, 163, 142}, 1.0f},
        // A second surface at 48 cuts the blob: 0.3 of it lies in front of that.
        {"reader, surface behind", true, -48.0f, {106, 120, 149}, 0.3f},
    };
    for (auto &c : cases) {
        SetPixel(kX, kY, -20.0f, 128);
        SetPixel(kX - 1, kY, c.reader ? FLARE_NO_DEPTH : c.behind, 0);
        unsigned char *px = &bg[(size_t(kY) * W + kX) * 3];
        px[0] = 51, px[1] = 102, px[2] = 153;
        GBuffer gb;
        gb.SetRasterSize(W, H);
        gb.CreateChannels(BMM_CHAN_Z);
        GBufWriter *w = gb.CreateWriter();
        w->StartLine(kY);
        w->StartPixel(kX);
        float zFront = -20.0f;
        w->WriteChannelData(GB_Z, &zFront);
        if (c.behind != 0.0f) {
            w->StartNextLayer();
            w->WriteChannelData(GB_Z, &c.behind);
        }
        gb.DestroyWriter(w);
        GBufReader *reader = c.reader ? gb.CreateReader() : nullptr;
        if (reader)
            reader->StartLine(kY);

        std::vector<RowSample> row = Row(kY);
        fr.ShadeBlobRow(blob, row.data(), kY, reader);
        if (reader)
            gb.DestroyReader(reader);
        EXPECT_EQ(px[0], c.bgOut[0]) << c.what;
        EXPECT_EQ(px[1], c.bgOut[1]) << c.what;
        EXPECT_EQ(px[2], c.bgOut[2]) << c.what;
        // The object's colour (row minus background, over the coverage) put
        // back over the new background.
        const float k1 = 1.0f - c.dq * 0.8f * 0.5f;
        const float bgIn[3] = {0.2f, 0.4f, 0.6f}, A[3] = {1.0f, 0.5f, 0.25f}, rowIn[3] = {0.1f, 0.2f, 0.3f};
        const float rowOut[3] = {row[kX].r, row[kX].g, row[kX].b};
        for (int ch = 0; ch < 3; ++ch) {
            float nb = std::min(k1 * bgIn[ch] + c.dq * 0.8f * A[ch], 1.0f);
            float fg = (rowIn[ch] - bgIn[ch] * (1 - cf)) / cf;
            EXPECT_NEAR(rowOut[ch], fg * cf + nb * (1 - cf), 1e-5f) << c.what << " channel " << ch;
        }
        EXPECT_NEAR(row[kX].a, c.dq * 0.8f, 1e-5f) << c.what;
        EXPECT_NEAR(row[kX].density, c.dq * (1 - cf) * 0.8f, 1e-5f) << c.what;
    }
}

// Which depth lies behind an edge pixel (coverage 128 at (10, 10)) when the
// G-buffer has no layers to tell.
TEST_F(ShadeFrame, DepthBehindEdgeFromTheNeighbours) {
    const int x = 10, y = 10;
    struct Cell {
        int dx, dy;
        unsigned char c;
        float z;
    };
    struct {
        const char *what;
        std::vector<Cell> cells;
        float expected;
    } cases[] = {
        {"left is less: its depth", {{-1, 0, 0, -7}}, -7},
        {"left is partial: walk on", {{-1, 0, 100, -7}, {-2, 0, 100, -8}, {-3, 0, 0, -9}}, -9},
        {"left full, right less", {{-1, 0, 255, -7}, {1, 0, 0, -8}}, -7},
        {"left full, right not less: up", {{-1, 0, 255, -7}, {1, 0, 200, -8}, {0, -1, 0, -3}}, -3},
        {"left more, right less: walk right", {{-1, 0, 200, -7}, {1, 0, 50, -8}, {2, 0, 0, -6}}, -6},
        {"sides equal, up full, down less", {{-1, 0, 128, -7}, {1, 0, 128, -8}, {0, -1, 255, -4}, {0, 1, 0, -5}}, -4},
        {"sides equal, up more, down less: walk down",
         {{-1, 0, 128, -7}, {1, 0, 128, -8}, {0, -1, 200, -4}, {0, 1, 60, -5}, {0, 2, 0, -2}},
         -2},
        {"all alike: own depth", {{-1, 0, 128, -7}, {1, 0, 128, -8}, {0, -1, 128, -4}, {0, 1, 128, -5}}, -1},
    };
    for (auto &c : cases) {
        std::fill(cov.begin(), cov.end(), 128);
        std::fill(z.begin(), z.end(), -1.0f);
        for (const Cell &cell : c.cells)
            SetPixel(x + cell.dx, y + cell.dy, cell.z, cell.c);
        EXPECT_EQ(fr.DepthBehindEdge(x, y), c.expected) << c.what;
    }
    // Walks that run into the image border on partial coverage keep the own depth.
    std::fill(cov.begin(), cov.end(), 128);
    std::fill(z.begin(), z.end(), -1.0f);
    SetPixel(3, 0, -2.0f, 200);
    SetPixel(1, 0, -9.0f, 60);
    EXPECT_EQ(fr.DepthBehindEdge(3, 0), -2.0f) << "left walk to column 0";
    SetPixel(W - 3, 5, -2.0f, 200);
    SetPixel(W - 4, 5, -3.0f, 220);
    SetPixel(W - 2, 5, -9.0f, 60);
    EXPECT_EQ(fr.DepthBehindEdge(W - 3, 5), -2.0f) << "right walk to the last column";
}

namespace {

// A small fixed generator, so that the scene below is the same in every run.
struct Lcg {
    unsigned s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    }
};

}  // namespace

// The covered-span path gives the very bytes of testing every pixel of every
// line against every blob: blobs across the borders, behind the camera, far
// outside, huge, at one depth; edges with and without layers behind.
TEST_F(ShadeFrame, ShadeRowEqualsTheDirectLoop) {
    Lcg rng{7};
    struct P {
        Point3 pos;
        float radius;
    };
    std::vector<P> blobs;
    for (int i = 0; i < 60; ++i) {
        float depth = -20.0f - 80.0f * rng.Next();
        blobs.push_back({Point3((rng.Next() - 0.5f) * 0.9f * depth, (rng.Next() - 0.5f) * 0.7f * depth, depth),
                         0.5f + 8.0f * rng.Next()});
    }
    blobs.push_back({Point3(0, 0, 3), 5.0f});              // reaches behind the camera
    blobs.push_back({Point3(500, 0, -40), 5.0f});          // far off the image
    blobs.push_back({Point3(10, -8, -30), 60.0f});         // covers it all
    blobs.push_back({Point3(-9.6f, 7.2f, -30.0f), 4.0f});  // on the corner
    blobs.push_back({Point3(2, 2, -35), 3.0f});
    blobs.push_back({Point3(-2, 2, -35), 3.0f});  // same depth as the one before
    std::stable_sort(blobs.begin(), blobs.end(), [](const P &a, const P &b) { return a.pos.z < b.pos.z; });
    for (const P &p : blobs)
        AddBlob(p.pos, p.radius, rng.Next());
    for (int i = 0; i < W * H; ++i) {
        float r = rng.Next();
        cov[i] = r < 0.3f ? 0 : r < 0.6f ? 255 : (unsigned char)(1 + 253 * rng.Next());
        z[i] = cov[i] == 0 ? FLARE_NO_DEPTH : -20.0f - 80.0f * rng.Next();
        for (int c = 0; c < 3; ++c)
            bg[i * 3 + c] = (unsigned char)(255 * rng.Next());
    }
    fr.IndexRows();
    const std::vector<unsigned char> bg0 = bg;

    std::vector<RowSample> direct(W * H), fast(W * H);
    FlareShadeContext sc(&ri, 0);
    for (int y = 0; y < H; ++y) {
        std::vector<RowSample> row = Row(y, 0.3f, 0.4f, 0.5f, 0.25f);
        for (ListNode *n = fr.blobs.head; n->succ; n = n->succ) {
            BlobNode *node = reinterpret_cast<BlobNode *>(n);
            const BlobRecord &rec = *node->record;
            if (!(std::fabs((y - rec.screenY) * fr.invAspect) <= rec.screenRadius + 1))
                continue;
            for (int x = 0; x < W; ++x)
                if (std::fabs(rec.screenX - x) <= rec.screenRadius + 1)
                    fr.ShadeBlobPixel(sc, node, row.data(), x, y, nullptr);
        }
        std::copy(row.begin(), row.end(), direct.begin() + size_t(y) * W);
    }
    const std::vector<unsigned char> bgDirect = bg;
    bg = bg0;
    for (int y = 0; y < H; ++y) {
        std::vector<RowSample> row = Row(y, 0.3f, 0.4f, 0.5f, 0.25f);
        fr.ShadeRow(row.data(), y, nullptr);
        std::copy(row.begin(), row.end(), fast.begin() + size_t(y) * W);
    }
    EXPECT_EQ(std::memcmp(direct.data(), fast.data(), direct.size() * sizeof(RowSample)), 0);
    EXPECT_EQ(bg, bgDirect);
    EXPECT_NE(bg, bg0);  // the edges did take blobs into their background
    int touched = 0;
    for (int i = 0; i < W * H; ++i)
        touched += direct[i].density > 0.0f;
    EXPECT_GT(touched, W * H / 4);
}

namespace {

class OutlineFrame : public ShadeFrame {
protected:
    // Shades node, the only blob of the list, over the whole image three ways:
    // every pixel one by one, the blob's line shading (ShadeBlobRow) and the
    // indexed line shading (ShadeRow); they must give the same bytes. Answers
    // how many pixels took density.
    int ShadedAlikeEveryWay(BlobNode *node) {
        fr.IndexRows();
        FlareShadeContext sc(&ri, 0);
        int shaded = 0;
        for (int y = 0; y < H; ++y) {
            std::vector<RowSample> every = Row(y), line = Row(y), indexed = Row(y);
            for (int x = 0; x < W; ++x)
                fr.ShadeBlobPixel(sc, node, every.data(), x, y, nullptr);
            fr.ShadeBlobRow(node, line.data(), y, nullptr);
            fr.ShadeRow(indexed.data(), y, nullptr);
            for (int x = 0; x < W; ++x)
                shaded += every[size_t(x)].density > 0.0f;
            EXPECT_EQ(std::memcmp(every.data(), line.data(), W * sizeof(RowSample)), 0) << "line " << y;
            EXPECT_EQ(std::memcmp(every.data(), indexed.data(), W * sizeof(RowSample)), 0) << "line " << y;
        }
        return shaded;
    }
};

}  // namespace

// Blobs close to the camera and far off the axis of a wide view (116 degrees
// across): the cone from the eye draws their outlines well past a disc of
// their size at their centre's depth. Every pixel of the image shaded one by
// one, the blob's line shading (ShadeBlobRow) and the indexed line shading
// (ShadeRow) must give the same bytes. A blob that holds the eye or reaches
// the eye's plane covers the whole frame.
TEST_F(OutlineFrame, NearAndOffAxisBlobsAreShadedOverTheirWholeOutline) {
    struct {
        Point3 pos;
        float radius, aspect;
    } cases[] = {
        {Point3(0.0f, 0.0f, -1.5f), 1.0f, 1.0f},   // near, on the axis
        {Point3(1.2f, 0.0f, -2.0f), 0.8f, 1.0f},   // off the axis sideways
        {Point3(-2.0f, 1.2f, -1.8f), 0.7f, 1.0f},  // towards a corner
        {Point3(0.0f, 0.8f, -1.2f), 0.7f, 0.5f},   // off the axis upwards, pixels half as tall
        {Point3(0.3f, -0.2f, -0.5f), 1.0f, 1.0f},  // the eye inside
        {Point3(1.5f, 0.0f, -0.2f), 1.0f, 1.0f},   // across the eye's plane, the eye outside
    };
    ri.kx = 20.0f;
    for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); ++i) {
        const auto &c = cases[i];
        ri.ky = ri.kx * c.aspect;
        fr.invAspect = 1.0f / c.aspect;
        FreeBlobList(&fr.blobs);
        AddBlob(c.pos, c.radius);
        BlobNode *node = reinterpret_cast<BlobNode *>(fr.blobs.head);
        SCOPED_TRACE(i);
        EXPECT_GT(ShadedAlikeEveryWay(node), 0);
    }
}

// A small blob nearer to the eye's plane than the host projects points (it
// takes anything nearer than 1e-6 as lying at 1e-6): depth 5e-7, radius
// 2.5e-8, a quarter of its depth to the right and a tenth below the axis. Its
// outline lies about 25 pixels right of the axis and 10 below, and its square
// is centred there, from its true depth: every pixel that the blob shades
// one by one, the line shading and the indexed shading shade alike.
TEST_F(OutlineFrame, ABlobNearerThanTheHostsLeastDepthIsShadedWhereItLies) {
    ParameterBlock *look = AddHelper()->GetLookBlock();
    ASSERT_NE(look, nullptr);
    look->SetValue(PID_USE_ROTATION, 0, 0);
    look->SetValue(PID_PARTICLE_RADIUS, 0, 2.5e-8f);
    Cluster().pblock = look;
    const Matrix3 worldToCam = fr.WorldToCam();
    BlobNode *node =
        fr.MakeBlob(&Cluster(), 0, &worldToCam, Point3(1.25e-7f, -5e-8f, -5e-7f), Point3(0, 0, 0), 10, 100);
    ASSERT_NE(node, nullptr);
    AddTail(&fr.blobs, &node->link);
    EXPECT_NEAR(node->record->screenX, 32.0f + 25.0f, 1e-3f);
    EXPECT_NEAR(node->record->screenY, 24.0f + 10.0f, 1e-3f);
    EXPECT_GT(ShadedAlikeEveryWay(node), 0);
}

// A "Particle Stretch-Factor" that turns the blob round (k = 1 + speed *
// factor = -3) still stretches it three times along its velocity: a point
// inside it lies in its world box, and the line shading reaches its pixel.
TEST_F(ShadeFrame, ABlobTurnedRoundByItsStretchStaysInItsBoxAndSquare) {
    ParameterBlock *look = AddHelper()->GetLookBlock();
    ASSERT_NE(look, nullptr);
    look->SetValue(PID_USE_ROTATION, 0, 1);
    look->SetValue(PID_PARTICLE_RADIUS, 0, 1.0f);
    look->SetValue(PID_STRETCH, 0, -4.0f);
    Cluster().pblock = look;
    const Matrix3 worldToCam = fr.WorldToCam();
    BlobNode *node = fr.MakeBlob(&Cluster(), 0, &worldToCam, Point3(0, 0, -20), Point3(1, 0, 0), 10, 100);
    ASSERT_NE(node, nullptr);
    AddTail(&fr.blobs, &node->link);
    fr.IndexRows();
    const BlobRecord &rec = *node->record;
    FlareShadeContext sc(&ri, 0);
    for (float f : {-0.9f, 0.9f}) {
        const Point3 inside = Point3(f, 0.0f, 0.0f) * rec.toWorld;  // 2.7 units from the centre
        EXPECT_NEAR(std::fabs(inside.x), 2.7f, 1e-4f);
        EXPECT_TRUE(rec.bounds.Contains(inside)) << inside.x;
        const Point2 s = ri.MapWorldToScreen(inside, 0);
        const int x = int(std::lround(s.x)), y = int(std::lround(s.y));
        std::vector<RowSample> direct = Row(y), shaded = Row(y);
        fr.ShadeBlobPixel(sc, node, direct.data(), x, y, nullptr);
        fr.ShadeRow(shaded.data(), y, nullptr);
        EXPECT_GT(direct[size_t(x)].density, 0.0f) << x;
        EXPECT_EQ(std::memcmp(&direct[size_t(x)], &shaded[size_t(x)], sizeof(RowSample)), 0) << x;
    }
}

TEST_F(ShadeFrame, SceneWithoutLightsGetsTheTwoDefaultLights) {
    FlareLightList lights(Matrix3(), nullptr, 0);
    ASSERT_EQ(lights.Count(), 2);
    EXPECT_EQ(lights.ownsDescriptors, 1);
    ASSERT_NE(lights.Light(0), nullptr);
    ASSERT_NE(lights.Light(1), nullptr);
    EXPECT_EQ(lights.Light(0)->LightPosition(), Point3(-900000, -1000000, 1500000));
    EXPECT_EQ(lights.Light(1)->LightPosition(), Point3(900000, 1000000, -1500000));
    EXPECT_EQ(lights.Light(-1), nullptr);
    EXPECT_EQ(lights.Light(2), nullptr);
    EXPECT_FALSE(lights.Light(0)->ls.shadow);

    FlareShadeContext sc(&ri, 0);
    for (Point3 p : {Point3(0, 0, -50), Point3(1e5f, -3e4f, 2e5f)}) {
        sc.p = p;
        Color L;
        IlluminateNormal(&L, sc, &lights);
        EXPECT_EQ(L, Color(2, 2, 2)) << p.x;  // every point faces both
    }
    Color L(5, 5, 5);
    IlluminateNormal(&L, sc, nullptr);
    EXPECT_EQ(L, Color(0, 0, 0));

    // Exclusion bits: mode 1 asks bit 0, mode 2 bit 1, mode 0 neither.
    Color c;
    Point3 n(0, 0, 1), dir;
    float dot, diffuse;
    lights.entries[0].exclusion = FLARE_EXCLUDE_ILLUMINATION;
    n = Normalize(lights.Light(0)->LightPosition() - sc.p);
    EXPECT_TRUE(lights.Illuminate(0, sc, n, c, dir, dot, diffuse, 0));
    EXPECT_FALSE(lights.Illuminate(0, sc, n, c, dir, dot, diffuse, 1));
    EXPECT_TRUE(lights.Illuminate(0, sc, n, c, dir, dot, diffuse, 2));
    EXPECT_EQ(lights.IsExcluded(lights.Light(0), 1), 1);
    EXPECT_EQ(lights.IsExcluded(lights.Light(0), 2), 0);
    EXPECT_EQ(lights.IsExcluded(nullptr, 1), 0);
    EXPECT_FALSE(lights.Illuminate(2, sc, n, c, dir, dot, diffuse, 0));
    EXPECT_FALSE(lights.Illuminate(-1, sc, n, c, dir, dot, diffuse, 0));
}

// A scene light lights the clusters through the descriptor its object makes.
TEST_F(ShadeFrame, SceneLightsLightTheClusters) {
    auto *omni = new OmniLight;
    omni->SetRGBColor(Color(0.5f, 0.25f, 1.0f));
    omni->SetIntensity(2.0f);
    INode *lightNode = GetCOREInterface()->CreateObjectNode(omni);
    lightNode->SetNodeTM(0, TransMatrix(Point3(0, 100, -50)));
    // The camera sits 10 above the world's origin: descriptors come in camera space.
    Matrix3 worldToCam = TransMatrix(Point3(0, -10, 0));
    FlareLightList lights(worldToCam, nullptr, 0);
    ASSERT_EQ(lights.Count(), 1);
    EXPECT_EQ(lights.entries[0].node, lightNode);
    EXPECT_EQ(lights.entries[0].object, omni);
    ASSERT_NE(lights.Light(0), nullptr);
    EXPECT_EQ(lights.Light(0)->LightPosition(), Point3(0, 90, -50));
    FlareShadeContext sc(&ri, 0);
    sc.p = Point3(0, 0, -50);
    Color L;
    IlluminateNormal(&L, sc, &lights);
    EXPECT_EQ(L, Color(1.0f, 0.5f, 2.0f));

    // Switched off, it lights nothing.
    omni->SetUseLight(FALSE);
    FlareLightList off(worldToCam, nullptr, 0);
    IlluminateNormal(&L, sc, &off);
    EXPECT_EQ(L, Color(0, 0, 0));
}

// Light on a blob: at least the self-illumination, and the illumination
// transparency thins a dark blob.
TEST_F(ShadeFrame, SampleBlobLightTable) {
    BlobNode *blob = AddBlob(Point3(0, 0, -50), 5.0f);
    FlareLightList lights(Matrix3(), nullptr, 0);  // the default lights: (2, 2, 2)
    struct {
        const char *what;
        FlareLightList *lights;
        float self, trans;
        Color colour;
        float density;
    } cases[] = {
        {"default lights", &lights, 0.0f, 1.0f, Color(2.0f, 1.0f, 0.5f), 0.8f},
        {"no light, self-illumination 0.3", nullptr, 0.3f, 0.0f, Color(0.3f, 0.15f, 0.075f), 0.8f},
        {"no light, no self-illumination", nullptr, 0.0f, 0.0f, Color(0, 0, 0), 0.8f},
        {"no light, illumination-trans. 1: gone", nullptr, 0.0f, 1.0f, Color(0, 0, 0), 0.0f},
        {"no light, self 0.5, trans. 1: half", nullptr, 0.5f, 1.0f, Color(0.5f, 0.25f, 0.125f), 0.4f},
    };
    Cluster().lightIllumination = 1;
    Cluster().illuminationMode = 0;
    FlareShadeContext sc(&ri, 0);
    for (auto &c : cases) {
        Cluster().lights = c.lights;
        Cluster().selfIllumination = c.self;
        Cluster().illuminationTrans = c.trans;
        Color colour;
        float density = 1.0f, raw;
        ASSERT_EQ(
            fr.SampleBlob(sc, blob, Ray(Point3(0, 0, 0), Point3(0, 0, -1)), 1e30f, &colour, &density, &raw, 0, nullptr),
            1);
        EXPECT_NEAR(colour.r, c.colour.r, 1e-6f) << c.what;
        EXPECT_NEAR(colour.g, c.colour.g, 1e-6f) << c.what;
        EXPECT_NEAR(colour.b, c.colour.b, 1e-6f) << c.what;
        EXPECT_NEAR(density, c.density, 1e-6f) << c.what;
        EXPECT_EQ(sc.p, Point3(0, 0, -45)) << c.what;  // lit at the entry, in camera space
    }
}

// Two blobs on one ray, over what the caller brings; darkening follows the
// cluster of the list's last node, even when that node is not sampled.
TEST_F(ShadeFrame, TraceBlobsCompositesAndDarkensByTheLastNode) {
    AddBlob(Point3(0, 0, -80), 5.0f, 0.5f, 0);
    AddBlob(Point3(0, 0, -50), 5.0f, 0.25f, 0);
    AddBlob(Point3(40, 0, -40), 2.0f, 0.5f, 1);  // off the ray: never sampled
    Ray ray(Point3(0, 0, 0), Point3(0, 0, -1));
    struct {
        const char *what;
        int darken0, darken1;
        int mode;
        float maxT;
        int hit;
        Color colour;
        float alpha;
    } cases[] = {
        // far blob: 0.8 over (0.1, 0.1, 0.1) with k = 0.6; near one: k = 0.8.
        {"over", 0, 0, 0, 1e30f, 1,
         Color(0.8f * (0.6f * 0.1f + 0.8f) + 0.8f, 0.8f * (0.06f + 0.4f) + 0.4f, 0.8f * (0.06f + 0.2f) + 0.2f), 1.0f},
        {"cut before the far blob", 0, 0, 0, 60.0f, 1, Color(0.8f * 0.1f + 0.8f, 0.08f + 0.4f, 0.08f + 0.2f), 0.8f},
        {"box and blobs beyond reach", 0, 0, 0, 40.0f, 0, Color(0.1f, 0.1f, 0.1f), 0.0f},
        // The first node's cluster darkens, the last one's does not: nothing.
        {"first cluster darkens", 1, 0, 0, 1e30f, 1,
         Color(0.8f * (0.6f * 0.1f + 0.8f) + 0.8f, 0.8f * (0.06f + 0.4f) + 0.4f, 0.8f * (0.06f + 0.2f) + 0.2f), 1.0f},
    };
    for (auto &c : cases) {
        Cluster(0).darkenOpacity = c.darken0;
        Cluster(1).darkenOpacity = c.darken1;
        Color acc(0.1f, 0.1f, 0.1f);
        float alpha = -1.0f;
        Ray r = ray;
        EXPECT_EQ(fr.TraceBlobs(&r, c.maxT, &fr.blobs, &acc, &alpha, c.mode, nullptr), c.hit) << c.what;
        EXPECT_NEAR(acc.r, c.colour.r, 1e-5f) << c.what;
        EXPECT_NEAR(acc.g, c.colour.g, 1e-5f) << c.what;
        EXPECT_NEAR(acc.b, c.colour.b, 1e-5f) << c.what;
        if (c.hit) {
            EXPECT_NEAR(alpha, c.alpha, 1e-6f) << c.what;
        }
    }
    // The last cluster darkens: clamped to [0, 1], times exp(-raw sum * factor)
    // * (1 - brightness) + brightness, raw sum 1.6.
    Cluster(0).darkenOpacity = 0;
    Cluster(1).darkenOpacity = 1;
    Cluster(1).darkenFactor = 0.5f;
    Cluster(1).darkenBrightness = 0.25f;
    Color acc(0.1f, 0.1f, 0.1f);
    float alpha;
    Ray r = ray;
    ASSERT_EQ(fr.TraceBlobs(&r, 1e30f, &fr.blobs, &acc, &alpha, 0, nullptr), 1);
    float f = std::exp(-1.6f * 0.5f) * 0.75f + 0.25f;
    EXPECT_NEAR(acc.r, 1.0f * f, 1e-5f);
    EXPECT_NEAR(acc.g, (0.8f * 0.46f + 0.4f) * f, 1e-5f);
    // Shadow rays skip clusters that cast none, light rays those with normal illumination.
    Color s(0, 0, 0);
    r = ray;
    EXPECT_EQ(fr.TraceBlobs(&r, 1e30f, &fr.blobs, &s, &alpha, FLARE_SAMPLE_SHADOW, nullptr), 0);
    Cluster(0).castShadows = 1;
    EXPECT_EQ(fr.TraceBlobs(&r, 1e30f, &fr.blobs, &s, &alpha, FLARE_SAMPLE_SHADOW, nullptr), 1);
    EXPECT_EQ(fr.TraceBlobs(&r, 1e30f, &fr.blobs, &s, &alpha, FLARE_SAMPLE_LIGHT, nullptr), 0);
    // An empty main list traces nothing.
    ListHeader none;
    NewList(&none);
    FlareRenderer empty;
    EXPECT_EQ(empty.TraceBlobs(&r, 1e30f, &none, &s, &alpha, 0, nullptr), 0);
}

// Ultra Realistic illumination: a blob between the point and the first
// default light takes 0.8 of that light; the second light passes.
TEST_F(ShadeFrame, IlluminateUltraShadowsThroughTheLightsList) {
    FlareLightList lights(Matrix3(), nullptr, 0);
    Point3 P(0, 0, -50);
    Point3 toLight = Normalize(lights.Light(0)->LightPosition() - P);
    AddBlob(P + 20.0f * toLight, 5.0f);
    Cluster().illuminationMode = 1;
    Cluster().lights = &lights;
    FlareShadeContext sc(&ri, 0);
    sc.p = P;
    Color L;
    fr.IlluminateUltra(&L, sc, &lights);
    EXPECT_EQ(L, Color(0, 0, 0)) << "no shadow lists yet";
    fr.BuildShadowLists(&lights);
    ASSERT_EQ(fr.shadowListCount, 2);
    fr.IlluminateUltra(&L, sc, &lights);
    EXPECT_NEAR(L.r, 1.2f, 1e-4f);
    EXPECT_NEAR(L.g, 1.2f, 1e-4f);
    EXPECT_NEAR(L.b, 1.2f, 1e-4f);
    // Normal illumination ignores the blob.
    IlluminateNormal(&L, sc, &lights);
    EXPECT_EQ(L, Color(2, 2, 2));
    // Fewer shadow lists than lights: the ones without a list pass unshadowed.
    fr.shadowListCount = 1;
    fr.IlluminateUltra(&L, sc, &lights);
    EXPECT_NEAR(L.r, 1.2f, 1e-4f);
    fr.shadowListCount = 2;
    // A light whose ray has no length is left out.
    sc.p = lights.Light(1)->LightPosition();
    fr.IlluminateUltra(&L, sc, &lights);
    EXPECT_NEAR(L.r, 1.0f, 1e-4f);
}

// Shadow list i holds every blob, sorted far to near as light i sees them;
// an entry without a descriptor gets an empty list.
TEST_F(ShadeFrame, ShadowListsFollowTheLightEntries) {
    FlareLightList lights(Matrix3(), nullptr, 0);
    for (int i = 0; i < 5; ++i)
        AddBlob(Point3(float(i) * 10.0f, float(i) * 11.0f, -50.0f - float(i)), 1.0f);
    lights.Light(1)->DeleteThis();
    lights.entries[1].light = nullptr;
    ASSERT_EQ(fr.BuildShadowLists(&lights), 1);
    ASSERT_EQ(fr.shadowListCount, 2);
    EXPECT_TRUE(IsListEmpty(fr.ShadowList(1)));
    EXPECT_EQ(fr.ShadowList(2), nullptr);
    EXPECT_EQ(fr.ShadowList(-1), nullptr);
    const Matrix3 &toLight = lights.Light(0)->worldToLight;
    int n = 0;
    float last = -1e30f;
    for (ListNode *l = fr.ShadowList(0)->head; l->succ; l = l->succ, ++n) {
        BlobNode *copy = reinterpret_cast<BlobNode *>(l);
        EXPECT_EQ(copy->ownsRecord, 0);
        float depth = (copy->record->pos * toLight).z;
        EXPECT_GE(depth, last);
        last = depth;
    }
    EXPECT_EQ(n, 5);
    fr.FreeShadowLists();
    EXPECT_EQ(fr.shadowListCount, 0);
    // The records stayed with the main list.
    EXPECT_NE(reinterpret_cast<BlobNode *>(fr.blobs.head)->record->cluster, nullptr);
}

// A shadow-casting light 100 above the surface point at depth 50 on the view
// axis, a blob halfway between them.
class ShadowFrame : public ShadeFrame {
protected:
    void SetUp() override {
        ShadeFrame::SetUp();
        omni = new OmniLight;
        lightNode = GetCOREInterface()->CreateObjectNode(omni);
        lightNode->SetNodeTM(0, TransMatrix(Point3(0, 100, -50)));
        lights = new FlareLightList(Matrix3(), nullptr, 0);
        lights->Light(0)->ls.shadow = TRUE;
        Cluster().lights = lights;
        Cluster().castShadows = 1;
        AddBlob(Point3(0, 50, -50), 5.0f);
        fr.BuildShadowLists(lights);
        fr.shadowsOn = 1;
        SetPixel(kX, kY, -50.0f, 255);
        SetPixel(kX + 30, kY, -50.0f, 255);  // a surface the blob's shadow misses
    }
    void TearDown() override {
        ShadeFrame::TearDown();
        delete lights;
    }
    OmniLight *omni = nullptr;
    INode *lightNode = nullptr;
    FlareLightList *lights = nullptr;
};

TEST_F(ShadowFrame, ShadowPassScalesByTheLightLeft) {
    struct {
        const char *what;
        int filter;
        float r, g, b;
    } cases[] = {
        {"plain: 1 - alpha of the light left", 0, 0.2f * 0.1f, 0.2f * 0.2f, 0.2f * 0.3f},
        // Colour filter on the blobs' colour (0.8, 0.4, 0.2) at alpha 0.8: 0.48 off every channel.
        {"colour filter", 1, 0.32f * 0.1f, 0.0f, 0.0f},
    };
    for (auto &c : cases) {
        fr.shadowColorFilter = c.filter;
        std::vector<RowSample> row = Row(kY);
        EXPECT_EQ(fr.ApplyClusterShadows(row.data(), kY), 1) << c.what;
        EXPECT_NEAR(row[kX].r, c.r, 1e-5f) << c.what;
        EXPECT_NEAR(row[kX].g, c.g, 1e-5f) << c.what;
        EXPECT_NEAR(row[kX].b, c.b, 1e-5f) << c.what;
        // Outside the shadow the ratio is 1; background pixels are never touched.
        EXPECT_FLOAT_EQ(row[kX + 30].r, 0.1f) << c.what;
        for (int x = 0; x < W; ++x) {
            if (x != kX && x != kX + 30) {
                ASSERT_EQ(row[x].r, 0.1f) << c.what << " x " << x;
            }
        }
    }
}

// A directional light off to the side, shining down the y axis: its ray runs
// from the surface point along the light's direction (not from the light's
// position), as far as the point lies from the light.
TEST_F(ShadowFrame, ADirectionalLightShadowsAlongItsDirection) {
    lightNode->SetObjectRef(new DirectLight);
    auto lightAt = [&](float height) {
        lightNode->SetNodeTM(
            0, Matrix3(Point3(1, 0, 0), Point3(0, 0, -1), Point3(0, 1, 0), Point3(40.0f, height, -50.0f)));
        fr.FreeShadowLists();
        delete lights;
        lights = new FlareLightList(Matrix3(), nullptr, 0);
        lights->Light(0)->ls.shadow = TRUE;
        Cluster().lights = lights;
        fr.BuildShadowLists(lights);
        return lights->Light(0)->ls.type;
    };
    ASSERT_EQ(lightAt(100.0f), DIRECT_LGT);
    std::vector<RowSample> row = Row(kY);
    EXPECT_EQ(fr.ApplyClusterShadows(row.data(), kY), 1);
    EXPECT_NEAR(row[kX].r, 0.2f * 0.1f, 1e-5f);
    EXPECT_NEAR(row[kX].b, 0.2f * 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(row[kX + 30].r, 0.1f) << "a parallel ray beside the blob";
    // The light between the point and the blob: the ray ends before the blob.
    lightAt(20.0f);
    row = Row(kY);
    fr.ApplyClusterShadows(row.data(), kY);
    EXPECT_FLOAT_EQ(row[kX].r, 0.1f);
}

TEST_F(ShadowFrame, ShadowPassSkipsWhatTakesNoShadow) {
    // A node that receives no shadows, found by its render id.
    INode *surface = nullptr;
    AddHelper(&surface);
    surface->SetRenderID(7);
    surface->SetRcvShadows(FALSE);
    std::vector<unsigned short> ids(W * H, 3);
    ids[size_t(kY) * W + kX] = 7;
    fr.nodeRenderIdChannel = ids.data();
    fr.IndexShadowReceivers();
    std::vector<RowSample> row = Row(kY);
    EXPECT_EQ(fr.ApplyClusterShadows(row.data(), kY), 0);
    EXPECT_EQ(row[kX].r, 0.1f);
    // It does once it receives them.
    surface->SetRcvShadows(TRUE);
    fr.IndexShadowReceivers();
    EXPECT_EQ(fr.ApplyClusterShadows(row.data(), kY), 1);
    EXPECT_NEAR(row[kX].r, 0.02f, 1e-6f);
    fr.nodeRenderIdChannel = nullptr;

    // A light without shadows passes whole: no pixel changes.
    lights->Light(0)->ls.shadow = FALSE;
    row = Row(kY);
    EXPECT_EQ(fr.ApplyClusterShadows(row.data(), kY), 0);
    EXPECT_EQ(row[kX].r, 0.1f);
    lights->Light(0)->ls.shadow = TRUE;
    // Without the first cluster's light list (no memory at setup) nothing is shadowed.
    Cluster().lights = nullptr;
    EXPECT_EQ(fr.ApplyClusterShadows(row.data(), kY), 0);
    Cluster().lights = lights;
    // Without shadow lists neither.
    fr.FreeShadowLists();
    EXPECT_EQ(fr.ApplyClusterShadows(row.data(), kY), 0);
    EXPECT_EQ(row[kX].r, 0.1f);
}
