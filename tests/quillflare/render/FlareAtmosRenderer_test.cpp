#include <cmath>
#include <vector>

#include "tests/quillflare/FlareShadeFrame.h"
#include "host/camera.h"
#include "host/light.h"
#include "host/mainwnd.h"
#include "host/render.h"
#include "host/viewexp.h"
#include "quillflare/render/FlareAtmosRenderer.h"
#include "quillflare/shade/FlareLights.h"
#include "quillflare/shade/FlareShadeContext.h"

TEST(FlareAtmosRenderer, IntersectSphereQuadraticMeasuresAlongTheRay) {
    float t0, t1;
    // A direction of length 2: distances in its units.
    ASSERT_EQ(IntersectSphereQuadratic(Ray(Point3(0, 0, -10), Point3(0, 0, 2)), &t0, &t1, 2.0f), 1);
    EXPECT_FLOAT_EQ(t0, 4.0f);
    EXPECT_FLOAT_EQ(t1, 6.0f);
    EXPECT_EQ(IntersectSphereQuadratic(Ray(Point3(3, 0, -10), Point3(0, 0, 2)), &t0, &t1, 2.0f), 0);
    EXPECT_EQ(IntersectSphereQuadratic(Ray(Point3(0, 0, -10), Point3(0, 0, 0)), &t0, &t1, 2.0f), 0);
}

// The atmospheric measures how close a ray passes a stretched blob's centre
// with a unit direction in blob space: 2 of radius 5 gives u = 0.4.
TEST_F(ShadeFrame, AtmosSampleOfAStretchedBlob) {
    FlareAtmosRenderer atmos;
    AColorGradient fade;
    fade.SetColor(0.0f, Color(1, 1, 1));
    fade.SetColor(1.0f, Color(1, 1, 1));
    fade.SetAlpha(0.0f, 1.0f);
    fade.SetAlpha(1.0f, 0.0f);
    ClusterRecord cl;
    cl.particleGradient = &fade;
    cl.visibility = 1.0f;
    atmos.clusters.Append(1, &cl);
    auto *node = new BlobNode;
    auto *rec = new BlobRecord;
    node->record = rec;
    rec->cluster = &atmos.clusters[0];
    rec->radius = 5.0f;
    rec->transparency = 0.5f;
    rec->toWorld = ScaleMatrix(Point3(3, 1, 1));  // stretched three times along X
    rec->toLocal = Inverse(rec->toWorld);
    rec->bounds = Box3(Point3(-15, -15, -15), Point3(15, 15, 15));
    AddTail(&atmos.blobs, &node->link);
    atmos.bounds = rec->bounds;

    Ray ray(Point3(-100, 2, 0), Point3(1, 0, 0));
    FlareAtmosShadeContext sc(0, Matrix3(), Matrix3());
    Color colour;
    float density = 1.0f, raw;
    ASSERT_EQ(atmos.SampleBlob(sc, node, ray, 1e30f, &colour, &density, &raw, 0, nullptr, ray), 1);
    EXPECT_NEAR(raw, 0.6f, 1e-5f);
    EXPECT_NEAR(density, 0.6f, 1e-5f);
    // Through the whole list, over the segment's colour.
    Color acc(0, 0, 0);
    float alpha;
    ASSERT_EQ(atmos.TraceBlobs(&ray, 1e30f, &atmos.blobs, &acc, &alpha, 0, nullptr, ray), 1);
    EXPECT_NEAR(alpha, 0.6f, 1e-5f);
    EXPECT_NEAR(acc.r, 0.6f, 1e-5f);
    // Cut short before the blob (it starts 85 along the ray): nothing.
    EXPECT_EQ(atmos.TraceBlobs(&ray, 80.0f, &atmos.blobs, &acc, &alpha, 0, nullptr, ray), 0);
    FreeBlobList(&atmos.blobs);
}

// With no viewport to look through, the view is the render's camera.
TEST_F(FlareScene, AtmosViewMatrixFollowsTheRenderCamera) {
    Interface *ip = GetCOREInterface();
    ASSERT_EQ(GetHostMainWindow(), nullptr);
    FlareAtmosRenderer atmos;
    EXPECT_TRUE(atmos.ViewMatrix(0).IsIdentity()) << "no viewport, no render";

    auto *camera = new FreeCamera;
    INode *camNode = ip->CreateObjectNode(camera);
    Matrix3 tm = RotateYMatrix(0.5f) * TransMatrix(Point3(10, 20, 30));
    Matrix3 scaled = ScaleMatrix(Point3(2, 2, 2)) * tm;  // scale on the node: the view drops it
    camNode->SetNodeTM(0, scaled);
    ASSERT_EQ(ip->OpenCurRenderer(camNode, nullptr, RENDTYPE_NORMAL, 16, 16), 1);
    EXPECT_EQ(ip->GetRenderCamera(), camNode);
    Matrix3 view = atmos.ViewMatrix(0);
    Point3 p(1, 2, 3);
    EXPECT_NEAR(((p * view) - (p * Inverse(tm))).Length(), 0.0f, 1e-4f);
    atmos.SetupClusters(0, 0);
    EXPECT_NEAR(((p * atmos.viewTM) - (p * Inverse(tm))).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(((p * atmos.viewTM * atmos.viewTMInverse) - p).Length(), 0.0f, 1e-4f);
    atmos.EndFrame(0);
    ip->CloseCurRenderer();
    EXPECT_EQ(ip->GetRenderCamera(), nullptr);

    // An active viewport without a camera gives its own view.
    HWND main = CreateHostMainWindow();
    ASSERT_NE(main, nullptr);
    ViewExp *vp = ip->GetActiveViewport();
    ASSERT_NE(vp, nullptr);
    Matrix3 affine;
    vp->GetAffineTM(affine);
    ip->ReleaseViewport(vp);
    EXPECT_EQ(atmos.ViewMatrix(0), affine);
    DestroyHostMainWindow();
}

namespace {

// What the host's render hands a shade context: one instance that receives
// shadows, lit by the lights the render keeps.
class LitInstance : public RenderInstance {
public:
    std::vector<LightDesc *> lights;
    RenderInstance *Next() override { return nullptr; }
    Interval MeshValidity() override { return FOREVER; }
    int NumLights() override { return int(lights.size()); }
    LightDesc *Light(int n) override { return n >= 0 && n < NumLights() ? lights[size_t(n)] : nullptr; }
    INode *GetINode() override { return nullptr; }
    Object *GetEvalObject() override { return nullptr; }
    Point3 GetFaceNormal(int) override { return Point3(0, 0, 1); }
    Point3 GetFaceVertNormal(int, int) override { return Point3(0, 0, 1); }
    Point3 GetCamVert(int) override { return Point3(0, 0, 0); }
    void GetCamVerts(int, Point3[3]) override {}
    void GetObjVerts(int, Point3[3]) override {}
};

class OneInstanceRender : public RenderGlobalContext {
public:
    explicit OneInstanceRender(RenderInstance *inst) : inst(inst) {}
    int NumRenderInstances() override { return 1; }
    RenderInstance *GetRenderInstance(int i) override { return i == 0 ? inst : nullptr; }
    RenderInstance *inst;
};

class InstanceShadeContext : public ShadeContext {
public:
    int NodeID() override { return 0; }
};

// A round blob of the atmospheric's own (no screen fields), transparency 1.
void AddAtmosBlob(FlareAtmosRenderer &atmos, Point3 pos, float radius, int cluster) {
    BlobNode *node = NewRoundBlob(&atmos.clusters[cluster], pos, radius, 1.0f);
    AddTail(&atmos.blobs, &node->link);
    atmos.bounds += node->record->bounds;
}

}  // namespace

// Light A, hidden, comes before light B in the scene; the host's render
// leaves A out, so the shaded instance has B alone. Two blobs lie on B's ray
// to the surface point (0, 0, 0) (view and world alike here): red at z 30 and
// green at z 60, density 0.3 each, transparency 1. B at (0, 0, 100) looks
// down -z, so its shadow list holds red (light-space z -70) before green
// (-40): acc = (1 - 0.3) 0.3 red + 0.3 green = (0.21, 0.3, 0), alpha 0.6, and
// the colour filter takes 2 (0.6 - 0.5) 0.3 = 0.06 off each channel: the
// white surface keeps (0.15, 0.24, 0). A is turned upside down, so its list
// holds the two the other way round, which would give (0.24, 0.15, 0).
TEST_F(FlareScene, AtmosShadowsPairTheRendersLightsWithTheirOwnLists) {
    Interface *ip = GetCOREInterface();
    auto *a = new OmniLight;
    INode *aNode = ip->CreateObjectNode(a);
    aNode->SetNodeTM(0, Matrix3(Point3(1, 0, 0), Point3(0, -1, 0), Point3(0, 0, -1), Point3(0, 500, 0)));
    aNode->Hide(TRUE);
    auto *b = new OmniLight;
    INode *bNode = ip->CreateObjectNode(b);
    bNode->SetNodeTM(0, TransMatrix(Point3(0, 0, 100)));

    FlareAtmosRenderer atmos;
    AColorGradient red, green;
    for (auto *g : {&red, &green}) {
        Color c = g == &red ? Color(1, 0, 0) : Color(0, 1, 0);
        g->SetColor(0.0f, c);
        g->SetColor(1.0f, c);
        g->SetAlpha(0.0f, 0.3f);
        g->SetAlpha(1.0f, 0.3f);
        ClusterRecord cl;
        cl.particleGradient = g;
        cl.visibility = 1.0f;
        cl.shadowDarkness = 1.0f;
        cl.castShadows = 1;
        atmos.clusters.Append(1, &cl);
    }
    atmos.clusters[0].lights = new FlareLightList(atmos.viewTM, nullptr, 0);  // the atmospheric frees it
    ASSERT_EQ(atmos.clusters[0].lights->Count(), 2);
    ASSERT_EQ(atmos.clusters[0].lights->entries[0].node, aNode);
    AddAtmosBlob(atmos, Point3(0, 0, 30), 5.0f, 0);
    AddAtmosBlob(atmos, Point3(0, 0, 60), 5.0f, 1);
    atmos.BuildShadowLists(atmos.clusters[0].lights);
    atmos.shadowsOn = 1;
    atmos.shadowColorFilter = 1;

    // B as the render has it, casting shadows.
    FlareRendContext rc;
    ObjLightDesc *rendered = b->CreateLightDesc(bNode);
    rendered->Update(0, rc, nullptr, FALSE, FALSE);
    rendered->UpdateViewDepParams(atmos.viewTM);
    rendered->ls.shadow = TRUE;
    LitInstance inst;
    inst.SetFlag(INST_RCV_SHADOWS, TRUE);
    inst.lights = {rendered};
    OneInstanceRender render(&inst);
    InstanceShadeContext sc;
    sc.globContext = &render;

    Color c(1, 1, 1);
    EXPECT_EQ(atmos.ApplyClusterShadows(sc, Point3(0, 0, 0), Point3(0, 0, 1), &c), 1);
    EXPECT_NEAR(c.r, 0.15f, 1e-5f);
    EXPECT_NEAR(c.g, 0.24f, 1e-5f);
    EXPECT_NEAR(c.b, 0.0f, 1e-5f);

    // A light of the render that no list was made for (a default light of
    // the render, without a node, in a scene with lights) casts no shadow.
    DefaultLight dl;
    dl.tm = TransMatrix(Point3(0, 0, 100));
    dl.ls.shadow = TRUE;
    DefaultLightDesc fallback(dl);
    fallback.Update(0, rc, nullptr, FALSE, FALSE);
    fallback.UpdateViewDepParams(atmos.viewTM);
    fallback.ls.shadow = TRUE;
    inst.lights = {&fallback};
    c = Color(1, 1, 1);
    EXPECT_EQ(atmos.ApplyClusterShadows(sc, Point3(0, 0, 0), Point3(0, 0, 1), &c), 0);
    EXPECT_EQ(c, Color(1, 1, 1));

    rendered->DeleteThis();
    FreeBlobList(&atmos.blobs);
}
