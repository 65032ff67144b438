/*
 * Renders small scenes with the scanline renderer and checks pixels, G-buffer channels and the
 * calls made to objects, atmospherics, effects and progress callbacks. The fixture resets the
 * shared scene, puts a camera with a 90 degree view and an omni light into it, and sends a frame
 * through Open, Render and Close in that order. Recording classes count what the renderer asks of
 * them, and the tests read those counts after the frame. Expected positions follow from the
 * geometry: at 64 pixels across and 90 degrees, a point x to the side at distance d lies 32 * x /
 * d pixels from the centre.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/camera.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"
#include "host/renderinfo.h"
#include "host/scanline.h"
#include "host/renderfx.h"
#include "host/mtl.h"

namespace {

const int W = 64, H = 48;
// The test box's front face: 20 x 20 at z = -50, straight ahead; with a field
// of view of 90 degrees it covers x and y of the screen centre +- 6.4 pixels
// (columns 26 to 37 fully, 25 and 38 in part; rows 18 to 29, 17 and 30 in part).
const COLORREF kBoxColor = RGB(200, 100, 50);
// Green alone, while the default box is mostly red, so a red of 0 tells a background pixel from a
// box pixel.
const Color kBackground(0.0f, 0.5f, 0.0f);

Bitmap *NewBitmap(int w = W, int h = H) {
    BitmapInfo bi;
    bi.SetWidth(w);
    bi.SetHeight(h);
    return TheManager->Create(bi);
}

// The colour starts at zero, so a pixel that could not be read compares as black with no alpha.
BMM_Color_64 Pixel(Bitmap *bm, int x, int y) {
    BMM_Color_64 c = {0, 0, 0, 0};
    bm->GetPixels(x, y, 1, &c);
    return c;
}

template <class T>
T Channel(Bitmap *bm, ULONG chan, int x, int y) {
    // T has to be the element type of the channel asked for: the pointer comes back untyped and is
    // indexed as T. A channel the bitmap lacks reads as T(), that is zero.
    ULONG type;
    T *p = static_cast<T *>(bm->GetChannel(chan, type));
    return p ? p[y * bm->Width() + x] : T();
}

// Rounds to the nearest step: 0.5 gives 32767.5 + 0.5 = 32768. The value has to lie within 0 to 1
// to fit a WORD.
WORD Expected16(float v) {
    return WORD(v * 65535.0f + 0.5f);
}

// An object whose mesh is there only at whole frames: on the second field of a
// frame it has no faces.
class FrameBox : public GeomObject {
public:
    FrameBox() { MakeBoxMesh(box, 20, 20, 20); }
    Mesh *GetRenderMesh(TimeValue t, INode *inode, View &view, BOOL &needDelete) override {
        // Both meshes are members of the object, so the renderer must not delete the one it gets.
        needDelete = FALSE;
        times.push_back(t);
        // A frame is 160 ticks: 320 is a whole frame and shows the box, 400 is half a frame later
        // and shows nothing.
        return t % 160 == 0 ? &box : &empty;
    }
    // The comma counts the call and still answers 0.
    int RenderBegin(TimeValue t, ULONG flags) override { return ++begins, 0; }
    int RenderEnd(TimeValue t) override { return ++ends, 0; }
    Mesh box, empty;
    std::vector<TimeValue> times;
    int begins = 0, ends = 0;
};

// Halves the light of every segment towards a fog colour.
class HalfFog : public Atmospheric {
public:
    // Records what the segment carried, then tints it. Background segments return early, so the
    // surface fields hold the values of the last surface segment shaded.
    void Shade(ShadeContext &sc, const Point3 &p0, const Point3 &p1, Color &color, Color &trans, BOOL isBG) override {
        (isBG ? bgSegments : surfaceSegments)++;
        IPoint2 px = sc.ScreenCoord();
        maxX = px.x > maxX ? px.x : maxX, maxY = px.y > maxY ? px.y : maxY;
        // -1 marks a call without a global context, which no real width can equal.
        devWidth = sc.globContext ? sc.globContext->devWidth : -1;
        if (isBG) {
            // The camera looks down the negative z axis, so the farthest end is the smallest z.
            farthest = p1.z < farthest ? p1.z : farthest;
            return Blend(color, trans);
        }
        surfaceZ = p1.z, surfaceNode = sc.NodeID(), start = p0;
        // The render's lights reach the shaded point through its render instance.
        RenderInstance *inst = sc.globContext ? sc.globContext->GetRenderInstance(sc.NodeID()) : nullptr;
        // lit stays 0 unless the instance lists exactly one light, that light illuminates the
        // point and the node receives shadows, so one check on lit covers the whole chain.
        if (inst && inst->NumLights() == 1 && inst->Light(0)) {
            Color lc;
            Point3 dir, n(0.0f, 0.0f, 1.0f);
            float dot, coef;
            if (inst->Light(0)->Illuminate(sc, n, lc, dir, dot, coef) && inst->TestFlag(INST_RCV_SHADOWS))
                lit = dot;
        }
        Blend(color, trans);
    }
    void Blend(Color &color, Color &trans) {
        // The background (0, 0.5, 0) becomes (0.25, 0.25, 0.25), and a transparency of 1 becomes
        // 0.5.
        color = color * 0.5f + Color(0.5f, 0.0f, 0.5f) * 0.5f;
        trans *= 0.5f;
    }
    void Update(TimeValue t, Interval &valid) override { updates.push_back(t); }
    int RenderBegin(TimeValue t, ULONG flags) override { return ++begins, 0; }
    int RenderEnd(TimeValue t) override { return ++ends, 0; }
    int bgSegments = 0, surfaceSegments = 0, surfaceNode = -2, begins = 0, ends = 0;
    int maxX = -1, maxY = -1, devWidth = 0;
    float farthest = 0.0f, surfaceZ = 0.0f, lit = 0.0f;
    Point3 start = Point3(9, 9, 9);
    std::vector<TimeValue> updates;
};

class PaintCorner : public Effect {
public:
    // Asks for a channel beyond the base set, so finding it in the bitmap shows that the renderer
    // collected the effects' wishes before it rendered.
    DWORD GBufferChannelsRequired(TimeValue t) override { return BMM_CHAN_MTL_ID; }
    void Apply(TimeValue t, Bitmap *bm, RenderGlobalContext *gc, CheckAbortCallback *cb) override {
        ++applied;
        channels = bm->ChannelsPresent();
        info = bm->GetRenderInfo();
        // The global context is read during the call and the results kept in members; -1 stands
        // for no context.
        instances = gc ? gc->NumRenderInstances() : -1;
        firstNode = gc && gc->GetRenderInstance(0) ? gc->GetRenderInstance(0)->GetINode() : nullptr;
        BMM_Color_64 white = {65535, 65535, 65535, 65535};
        // A white corner proves that Apply ran after the image was written: the corner would
        // otherwise hold the background, whose red is 0.
        bm->PutPixels(0, 0, 1, &white);
    }
    int applied = 0, instances = 0;
    ULONG channels = 0;
    RenderInfo *info = nullptr;
    INode *firstNode = nullptr;
};

class StopAt : public RendProgressCallback {
public:
    explicit StopAt(int line) : line(line) {}
    int Progress(int done, int total) override {
        last = done, all = total;
        // Stops as soon as the given number of lines is done; a number above the total never stops
        // the render.
        return done >= line ? RENDPROG_ABORT : RENDPROG_CONTINUE;
    }
    int line, last = 0, all = 0;
};

// Shades a point in the colour of its texture coordinates and material id.
class MappingMtl : public Mtl {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0101, 1); }
    std::string GetClassName() override { return "Mapping colour"; }
    void Shade(ShadeContext &sc) override {
        Point3 uvw = sc.UVW(1);
        // Red and green carry u and v, blue carries the material id in tenths: id 1 gives 0.1. No
        // light enters into it, so a pixel can be read back as a coordinate.
        sc.out.c = Color(uvw.x, uvw.y, float(sc.mtlNum) * 0.1f);
    }
};

class Render : public testing::Test {
protected:
    // The scene is shared between tests, so it is emptied first and the camera and light are made
    // after that. Neither node is given a transform; the tests expect both at the origin.
    void SetUp() override {
        ip = GetCOREInterface();
        ip->ResetScene();
        camera = new FreeCamera;
        camera->SetFOV(0, HALFPI);
        camNode = ip->CreateObjectNode(camera);
        light = ip->CreateObjectNode(new OmniLight);
        bm = NewBitmap();
        frp.background = kBackground;
    }
    void TearDown() override {
        if (bm)
            bm->DeleteThis();
    }
    INode *AddBox(float size, float frontZ, COLORREF color = kBoxColor) {
        TriObject *obj = CreateNewTriObject();
        // The box stands on its own origin and is 20 high, so a front at -50 needs the origin at
        // -70. The side that faces the camera is therefore the top of the box.
        MakeBoxMesh(obj->mesh, size, size, 20.0f);
        INode *node = ip->CreateObjectNode(obj);
        node->SetNodeTM(0, TransMatrix(Point3(0.0f, 0.0f, frontZ - 20.0f)));
        node->SetWireColor(color);
        return node;
    }
    // Answers -1 when the renderer does not open, otherwise what Render answered: 1 for a finished
    // frame, 0 for a stopped one. Close runs in both of those cases, so the next call can open
    // again.
    int RenderFrame(TimeValue t = 0, RendProgressCallback *prog = nullptr) {
        if (!renderer.Open(ip->GetRootNode(), camNode, nullptr, rp, nullptr, lights.data(), int(lights.size())))
            return -1;
        int ok = renderer.Render(t, bm, frp, nullptr, prog);
        renderer.Close(nullptr);
        return ok;
    }

    Interface *ip;
    FreeCamera *camera;
    INode *camNode, *light;
    Bitmap *bm;
    ScanlineRenderer renderer;
    // The framework builds a new fixture for each test, so changed settings do not reach the next
    // test. Within one test they stay until they are set back.
    RendParams rp;
    FrameRendParams frp;
    std::vector<DefaultLight> lights;
};

}  // namespace

TEST_F(Render, BoxInFrontOfTheCamera) {
    for (int view = 0; view < 4; ++view) {
        // Bit 0 picks the parallel projection, bit 1 the view parameters in place of the camera: 0
        // to 3 run through the four combinations.
        bool ortho = view & 1, throughViewParams = view & 2;
        SCOPED_TRACE(std::string(ortho ? "parallel" : "perspective") + (throughViewParams ? ", view" : ", camera"));
        // The old box has to go, or the new one would not get render id 0. The reset takes the
        // camera and light too, so both are made again.
        ip->ResetScene();
        camNode = ip->CreateObjectNode(camera = new FreeCamera);
        camera->SetFOV(0, HALFPI);
        camera->SetOrtho(ortho);
        // At a distance of 50 a 90 degree view is 100 units wide, so the 20 unit box again takes
        // 12.8 of the 64 pixels.
        camera->SetTDist(0, 50.0f);  // the parallel view shows what the perspective one shows at the box
        ip->CreateObjectNode(new OmniLight);
        INode *box = AddBox(20.0f, -50.0f);
        ViewParams vp;  // the same view, as a viewport gives it
        vp.projType = ortho ? PROJ_PARALLEL : PROJ_PERSPECTIVE;
        vp.fov = HALFPI;
        vp.zoom = 50.0f;
        if (throughViewParams) {
            ASSERT_TRUE(renderer.Open(ip->GetRootNode(), nullptr, &vp, rp, nullptr));
            ASSERT_EQ(renderer.Render(0, bm, frp, nullptr), 1);
            renderer.Close(nullptr);
        } else {
            ASSERT_EQ(RenderFrame(), 1);
        }

        BMM_Color_64 mid = Pixel(bm, 31, 23);
        Color expected = Color(DWORD(kBoxColor));
        // The tolerance of 150 steps leaves room for light that falls at a slight angle just off
        // the centre.
        EXPECT_NEAR(mid.r, Expected16(expected.r), 150);
        EXPECT_NEAR(mid.g, Expected16(expected.g), 150);
        EXPECT_NEAR(mid.b, Expected16(expected.b), 150);
        EXPECT_EQ(mid.a, 65535);
        for (auto corner :
             {std::make_pair(0, 0), std::make_pair(W - 1, 0), std::make_pair(0, H - 1), std::make_pair(W - 1, H - 1)}) {
            BMM_Color_64 c = Pixel(bm, corner.first, corner.second);
            EXPECT_EQ(c.r, 0);
            EXPECT_EQ(c.g, Expected16(0.5f));
            // The background colour is written, but with no alpha: alpha tells how much of the
            // pixel objects cover.
            EXPECT_EQ(c.a, 0);
            EXPECT_EQ(Channel<float>(bm, BMM_CHAN_Z, corner.first, corner.second), GB_BACKGROUND_Z);
            EXPECT_EQ(Channel<WORD>(bm, BMM_CHAN_NODE_RENDER_ID, corner.first, corner.second), GB_NO_ID);
            EXPECT_EQ(Channel<BYTE>(bm, BMM_CHAN_COVERAGE, corner.first, corner.second), 0);
        }
        EXPECT_NEAR(Channel<float>(bm, BMM_CHAN_Z, 31, 23), -50.0f, 1e-3f);
        EXPECT_EQ(Channel<WORD>(bm, BMM_CHAN_NODE_RENDER_ID, 31, 23), 0);
        EXPECT_EQ(ip->GetINodeFromRenderID(0), box);
        EXPECT_EQ(Channel<BYTE>(bm, BMM_CHAN_COVERAGE, 31, 23), 255);
        Point3 n = DeCompressNormal(Channel<DWORD>(bm, BMM_CHAN_NORMAL, 31, 23));
        EXPECT_NEAR(n.z, 1.0f, 1e-3f);
        // The footprint: inside at columns 26 and 37, outside at 24 and 39.
        for (int x : {26, 37})
            EXPECT_EQ(Channel<WORD>(bm, BMM_CHAN_NODE_RENDER_ID, x, 23), 0) << x;
        // Columns 25 and 38 are left out here because the box covers them in part.
        for (int x : {24, 39})
            EXPECT_EQ(Channel<WORD>(bm, BMM_CHAN_NODE_RENDER_ID, x, 23), GB_NO_ID) << x;

        // A pixel on the edge: half covered, the background behind it.
        BYTE cov = Channel<BYTE>(bm, BMM_CHAN_COVERAGE, 25, 23);
        // The box starts at 25.6 and truly fills 0.4 of this column, but coverage comes from
        // samples, and half of them hit: 127.5 of 255, rounded to 128.
        EXPECT_EQ(cov, 128);
        Color24 behind = Channel<Color24>(bm, BMM_CHAN_BG, 25, 23);
        EXPECT_EQ(behind.r, 0);
        EXPECT_EQ(behind.g, 128);
        // The edge's share of the box is lit a little less than the middle (the
        // light at the camera falls on it at 11 degrees).
        BMM_Color_64 edge = Pixel(bm, 25, 23);
        // In numbers for green: the middle is about 25700, times 0.981 gives 25212; averaged with
        // the background's 32768 that is about 28990.
        EXPECT_NEAR(edge.g, (mid.g * 0.981f + Expected16(0.5f)) / 2, 100);
        EXPECT_NEAR(edge.a, 32768, 2);

        RenderInfo *ri = bm->GetRenderInfo();
        ASSERT_NE(ri, nullptr);
        EXPECT_EQ(ri->projType, ortho ? ProjParallel : ProjPerspective);
        // Screen coordinates count from pixel centres, so the middle of 64 columns is 31.5, not
        // 32. Rows grow downwards, so a point 10 units up lands at 23.5 - 6.4 = 17.1.
        Point2 s = ri->MapWorldToScreen(Point3(0.0f, 0.0f, -50.0f));
        EXPECT_NEAR(s.x, 31.5f, 1e-3f);
        EXPECT_NEAR(s.y, 23.5f, 1e-3f);
        Point2 corner = ri->MapWorldToScreen(Point3(10.0f, 10.0f, -50.0f));
        EXPECT_NEAR(corner.x, 31.5f + 6.4f, 1e-3f);
        EXPECT_NEAR(corner.y, 23.5f - 6.4f, 1e-3f);
    }
}

TEST_F(Render, LayersOfAPixelAtAnEdge) {
    // Render ids follow the order the boxes are added in: the front one has to come first to be 0.
    INode *front = AddBox(20.0f, -50.0f);
    INode *back = AddBox(60.0f, -100.0f, RGB(0, 0, 255));
    ASSERT_EQ(RenderFrame(), 1);
    // Each layer's render id leads back to the node it shows.
    EXPECT_EQ(ip->GetINodeFromRenderID(0), front);
    EXPECT_EQ(ip->GetINodeFromRenderID(1), back);
    GBuffer *gb = bm->GetGBuffer();
    GBufReader *r = gb->CreateReader();
    ASSERT_EQ(r->StartLine(23), 1);
    struct Case {
        int x;
        std::vector<std::pair<float, WORD>> layers;
    } cases[] = {
        {25, {{-50.0f, 0}, {-100.0f, 1}}},  // the front box's edge over the back box
        {31, {{-50.0f, 0}}},                // fully covered: nothing behind is seen
        {23, {{-100.0f, 1}}},               // the back box (columns 22 to 41) alone
        {1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(gb->NumLayers(c.x, 23), int(c.layers.size()));
        // False at once for a pixel without layers, which is what column 1 expects. Otherwise the
        // reader stands on the nearest layer and StartNextLayer moves it away from the camera.
        BOOL more = r->StartPixel(c.x);
        for (size_t i = 0; i < c.layers.size(); ++i) {
            ASSERT_TRUE(more);
            float z;
            WORD id;
            BYTE cov;
            ASSERT_TRUE(r->ReadChannelData(GB_Z, &z));
            ASSERT_TRUE(r->ReadChannelData(GB_NODE_RENDER_ID, &id));
            ASSERT_TRUE(r->ReadChannelData(GB_COVERAGE, &cov));
            EXPECT_NEAR(z, c.layers[i].first, 1e-3f);
            EXPECT_EQ(id, c.layers[i].second);
            EXPECT_GT(cov, 0);
            more = r->StartNextLayer();
        }
        EXPECT_FALSE(more);
    }
    gb->DestroyReader(r);
    // The edge pixel's background is the back box, not the scene's background.
    Color24 behind = Channel<Color24>(bm, BMM_CHAN_BG, 25, 23);
    // The scene background has green and no blue, the back box blue and no green, so the two
    // checks tell them apart.
    EXPECT_EQ(behind.g, 0);
    EXPECT_GT(behind.b, 100);
}

TEST_F(Render, AtmosphericShadesEverySegment) {
    INode *box = AddBox(20.0f, -50.0f);
    HalfFog *fog = new HalfFog;
    ip->AddAtmosphere(fog);
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(fog->begins, 1);
    EXPECT_EQ(fog->ends, 1);
    ASSERT_EQ(fog->updates.size(), 1u);
    EXPECT_GT(fog->surfaceSegments, 0);
    // One background segment for every pixel where some sample sees the
    // background: all but the 12 x 12 the box covers whole.
    int seen = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            seen += Channel<BYTE>(bm, BMM_CHAN_COVERAGE, x, y) != 255;
    // 64 * 48 = 3072 pixels, less the 144 covered whole, leaves 2928.
    EXPECT_EQ(seen, W * H - 144);
    EXPECT_EQ(fog->bgSegments, seen);
    EXPECT_NEAR(fog->surfaceZ, -50.0f, 1e-3f);
    // Segments start at the camera, which is the origin; the member begins at (9, 9, 9) so that an
    // unset value cannot pass.
    EXPECT_EQ(fog->start, Point3(0, 0, 0));
    EXPECT_EQ(fog->surfaceNode, 0);
    EXPECT_LT(fog->farthest, -100.0f);
    EXPECT_EQ(fog->maxX, W - 1);
    EXPECT_EQ(fog->maxY, H - 1);
    EXPECT_EQ(fog->devWidth, W);
    // lit is the cosine at the last surface point shaded. Even at a corner of the face it is 50 /
    // sqrt(2700), about 0.962, so the bound holds wherever that point lies.
    EXPECT_GT(fog->lit, 0.95f);  // the light at the camera faces the box
    EXPECT_EQ(ip->GetINodeFromRenderID(0), box);

    BMM_Color_64 corner = Pixel(bm, 0, 0);
    // The fog turns (0, 0.5, 0) into 0.25 in each colour, and its transparency of 0.5 leaves the
    // pixel half opaque.
    EXPECT_NEAR(corner.r, Expected16(0.25f), 2);
    EXPECT_NEAR(corner.g, Expected16(0.25f), 2);
    EXPECT_NEAR(corner.a, Expected16(0.5f), 2);
    BMM_Color_64 mid = Pixel(bm, 31, 23);
    // The box's blue of 50 / 255 is halved and the fog adds 0.25, about 0.348 in all.
    EXPECT_NEAR(mid.b, Expected16(0.5f * 50 / 255 + 0.25f), 150);
    EXPECT_EQ(mid.a, 65535);

    // Switched off in the render settings, it is not asked.
    fog->bgSegments = 0;
    rp.atmospheric = FALSE;
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(fog->bgSegments, 0);
    EXPECT_EQ(Pixel(bm, 0, 0).a, 0);
}

TEST_F(Render, EffectsWorkOnTheFinishedImage) {
    INode *box = AddBox(20.0f, -50.0f);
    PaintCorner *effect = new PaintCorner;
    ip->AddEffect(effect);
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(effect->applied, 1);
    EXPECT_TRUE(effect->channels & BMM_CHAN_MTL_ID);
    // The effect's extra channel comes on top of the base channels and does not replace them.
    EXPECT_EQ(effect->channels & SCANLINE_BASE_CHANNELS, ULONG(SCANLINE_BASE_CHANNELS));
    EXPECT_EQ(effect->info, bm->GetRenderInfo());
    EXPECT_EQ(effect->instances, 1);
    EXPECT_EQ(effect->firstNode, box);
    EXPECT_EQ(Pixel(bm, 0, 0).r, 65535);

    // A render stopped by its progress callback answers 0 and applies no effect.
    StopAt stop(3);
    ASSERT_EQ(RenderFrame(0, &stop), 0);
    EXPECT_EQ(stop.last, 3);
    EXPECT_EQ(stop.all, H);
    // Still the count of the first frame: the stopped one added nothing.
    EXPECT_EQ(effect->applied, 1);

    effect->SetActive(FALSE);
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(effect->applied, 1);
}

TEST_F(Render, FieldsRenderTwoPassesHalfAFrameApart) {
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        ip->ResetScene();
        camNode = ip->CreateObjectNode(camera = new FreeCamera);
        camera->SetFOV(0, HALFPI);
        ip->CreateObjectNode(new OmniLight);
        FrameBox *obj = new FrameBox;
        INode *node = ip->CreateObjectNode(obj);
        node->SetNodeTM(0, TransMatrix(Point3(0.0f, 0.0f, -70.0f)));
        HalfFog *fog = new HalfFog;
        ip->AddAtmosphere(fog);
        rp.atmospheric = TRUE;
        rp.fieldRender = TRUE;
        rp.fieldOrder = order;
        ASSERT_EQ(RenderFrame(320), 1);
        // One mesh request for each field: the second comes 80 ticks, half a frame, after the
        // first. The fog hears the same two times.
        EXPECT_EQ(obj->times, (std::vector<TimeValue>{320, 400}));
        EXPECT_EQ(fog->updates, (std::vector<TimeValue>{320, 400}));
        RenderInfo *ri = bm->GetRenderInfo();
        EXPECT_TRUE(ri->fieldRender);
        EXPECT_EQ(ri->renderTime[0], 320);
        EXPECT_EQ(ri->renderTime[1], 400);
        // The first field's lines show the box, the second field's do not.
        int first = order == 1 ? 23 : 24, second = order == 1 ? 24 : 23;
        EXPECT_EQ(ri->FieldOfLine(first), 0);
        EXPECT_EQ(Channel<WORD>(bm, BMM_CHAN_NODE_RENDER_ID, 31, first), 0);
        EXPECT_EQ(Channel<WORD>(bm, BMM_CHAN_NODE_RENDER_ID, 31, second), GB_NO_ID);
        ip->DeleteAtmosphere(0);
    }
}

TEST_F(Render, ObjectsHearTheRenderOpenAndClose) {
    FrameBox *obj = new FrameBox;
    ip->CreateObjectNode(obj);
    ip->CreateObjectNode(obj);  // one object in two nodes
    // Opened and closed by hand, not through RenderFrame, because two frames have to share one
    // open.
    ASSERT_TRUE(renderer.Open(ip->GetRootNode(), camNode, nullptr, rp, nullptr));
    EXPECT_EQ(obj->begins, 1);
    EXPECT_EQ(obj->ends, 0);
    renderer.Render(0, bm, frp, nullptr);
    renderer.Render(160, bm, frp, nullptr);
    // The mesh is asked for once per node and frame, while begin and end come once for the object
    // however many nodes show it.
    EXPECT_EQ(obj->times, (std::vector<TimeValue>{0, 0, 160, 160}));
    renderer.Close(nullptr);
    EXPECT_EQ(obj->ends, 1);
    EXPECT_EQ(renderer.Render(0, bm, frp, nullptr), 0);  // closed
}

TEST_F(Render, RegionAndProgress) {
    AddBox(20.0f, -50.0f);
    // A mark the renderer would not write itself: a red of 1 afterwards means the pixel was left
    // alone.
    bm->Fill(1, 2, 3, 4);
    rp.rendType = RENDTYPE_REGION;
    frp.regxmin = 30, frp.regxmax = 33, frp.regymin = 20, frp.regymax = 26;
    StopAt never(1000);
    ASSERT_EQ(RenderFrame(0, &never), 1);
    // Both ends of the region count: rows 20 to 26 are 7 lines, and progress is measured against
    // those, not the bitmap's height.
    EXPECT_EQ(never.all, 7);
    EXPECT_EQ(Pixel(bm, 0, 0).r, 1);
    // Column 29 is the last one left of the region and row 23 lies within it, so this tests the
    // left border itself.
    EXPECT_EQ(Pixel(bm, 29, 23).r, 1);
    EXPECT_GT(Pixel(bm, 31, 23).r, 40000);
    RenderInfo *ri = bm->GetRenderInfo();
    EXPECT_EQ(ri->regxmin, 30);
    EXPECT_EQ(ri->regymax, 26);

    rp.rendType = RENDTYPE_NORMAL;
    bm->Fill(1, 2, 3, 4);
    StopAt stop(5);
    EXPECT_EQ(RenderFrame(0, &stop), 0);
    EXPECT_EQ(Pixel(bm, 0, 4).a, 0);  // rendered: background
    EXPECT_EQ(Pixel(bm, 0, 5).a, 4);  // not reached
}

TEST_F(Render, LightsAndDefaultLights) {
    // A white box shows the light level directly: full light reads 1, ambient alone reads the
    // ambient value.
    AddBox(20.0f, -50.0f, RGB(255, 255, 255));
    OmniLight *omni = static_cast<OmniLight *>(light->GetObjectRef());
    DefaultLight atCamera;
    // The box is 50 away from the light. With a fall-off from 25 to 75 that leaves (75 - 50) / 50
    // = 0.5; an end at 40 is already passed, and a start at 60 is not yet reached.
    struct Case {
        const char *what;
        bool sceneLight, lightOn, useDefault;
        float attenStart, attenEnd, ambient, expected;
    } cases[] = {
        {"scene light", true, true, false, 0, 0, 0, 1.0f},
        {"attenuated away", true, true, false, 10, 40, 0, 0.0f},
        {"within the attenuation start", true, true, false, 60, 100, 0, 1.0f},
        {"halfway through the fall-off", true, true, false, 25, 75, 0, 0.5f},
        {"switched off; the default light is not used", true, false, true, 0, 0, 0, 0.0f},
        {"no light at all: ambient only", false, false, false, 0, 0, 0.25f, 0.25f},
        {"no scene light: the default light", false, false, true, 0, 0, 0, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A hidden light counts as no scene light and lets the default light in. One that is
        // merely switched off still counts and keeps the default light out.
        light->Hide(!c.sceneLight);
        omni->SetUseLight(c.lightOn);
        omni->SetAttenuation(c.attenEnd > 0, c.attenStart, c.attenEnd);
        // Cleared for each case, since RenderFrame passes whatever the list holds.
        lights.clear();
        if (c.useDefault)
            lights.push_back(atCamera);
        frp.ambient = Color(c.ambient, c.ambient, c.ambient);
        ASSERT_EQ(RenderFrame(), 1);
        EXPECT_NEAR(Pixel(bm, 31, 23).r, Expected16(c.expected), 700);
    }
}

// A node with a material is shaded by it: the point's own texture
// coordinates and its face's material id reach the material.
TEST_F(Render, MaterialShadesWithTheFacesMapping) {
    INode *box = AddBox(20.0f, -50.0f);
    TriObject *obj = static_cast<TriObject *>(box->GetObjectRef());
    // The mapping has to be in the mesh before the render, as the material reads its colour from
    // it.
    MakeBoxMapping(obj->mesh);
    box->SetMtl(new MappingMtl);
    ASSERT_EQ(RenderFrame(), 1);
    // The top side (id 1) faces the camera; its mapping is the unit square.
    for (auto p : {std::make_pair(31, 23), std::make_pair(26, 19), std::make_pair(36, 27)}) {
        BMM_Color_64 c = Pixel(bm, p.first, p.second);
        // The pixel centre's offset from the screen centre over 32 is the slope; times 50 it is a
        // place on the face, over 20 a share of the face. Column 31 gives -0.5 / 32 * 2.5 + 0.5,
        // about 0.461.
        float u = (p.first + 0.5f - 32.0f) / 32.0f * 50.0f / 20.0f + 0.5f;
        float v = 0.5f - (p.second + 0.5f - 24.0f) / 32.0f * 50.0f / 20.0f;
        // One pixel spans about 0.078 of the texture, so a tolerance of 0.03 still catches a shift
        // of one pixel.
        EXPECT_NEAR(c.r / 65535.0f, u, 0.03f) << p.first << ", " << p.second;
        EXPECT_NEAR(c.g / 65535.0f, v, 0.03f) << p.first << ", " << p.second;
        EXPECT_NEAR(c.b / 65535.0f, 0.1f, 0.005f);
    }
}
