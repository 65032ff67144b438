#include <cmath>

#include "FlareShadeFrame.h"
#include "host/camera.h"
#include "host/mainwnd.h"
#include "host/render.h"
#include "host/viewexp.h"
#include "quillflare/FlareAtmosRenderer.h"
#include "quillflare/FlareShadeContext.h"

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
