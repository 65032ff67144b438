// Pictures of the host's perspective viewport with a particle system in each
// display type over the default scene, and of a mask preview on the sphere
// (build/x86_64/tests/particles_viewport_*.png).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/quillstorms/ParticleFixture.h"
#include "host/capture.h"
#include "host/defaultscene.h"
#include "host/inode.h"
#include "host/mainwnd.h"
#include "host/patternmaps.h"
#include "quillstorms/display/QuillstormsDisplay.h"

namespace {

// Stands up the host window with the default scene and one hand-filled particle system, then saves
// viewport pictures and checks when a mask preview exists. SetUp makes the window, scene, node and
// particle arrays in that order. The tests set parameters through the block and ask the object for
// its world box, which brings the preview up to date. Picture then repaints the viewport and
// reports whether the PNG was saved; the image content is not compared.
class ViewportPictures : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        scene = BuildDefaultScene(GetCOREInterface());
        node = GetCOREInterface()->CreateObjectNode(obj);
        node->SetNodeTM(0, TransMatrix(Point3(40.0f, -5.0f, 60.0f)));
        // A fountain of particles rising over the sphere, turning as they go.
        const int n = 48;
        obj->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        // The records run parallel to the particle arrays: index i is the same particle in both,
        // so the two counts must agree.
        ParticleStepSetup::Records(obj).SetCount(n);
        for (int i = 0; i < n; ++i) {
            // Each particle turns 0.55 radians further and sits 0.7 further out: particle 0 has
            // radius 6 at height 62, particle 47 has radius 38.9 at height 118.4.
            float a = float(i) * 0.55f, r = 6.0f + float(i) * 0.7f;
            obj->parts.points[i] = Point3(40.0f + r * std::cos(a), -5.0f + r * std::sin(a), 62.0f + float(i) * 1.2f);
            obj->parts.ages[i] = 10 * i;
            obj->parts.radius[i] = 4.0f + float(i % 4);
            ParticleStepSetup::Records(obj)[i].tm = RotAngleAxisMatrix(Normalize(Point3(1.0f, 0.5f, 0.3f)), a);
        }
        ParticleStepSetup::LiveCount(obj, n);
        ParticleStepSetup::TicksPerFrame(obj, GetTicksPerFrame());
        // Marks the hand-made particles as current for time 0, the time the tests ask for.
        obj->valid = TRUE;
        obj->tvalid = 0;
        viewport = GetHostViewportWindow(3);
    }
    void TearDown() override {
        DestroyHostMainWindow();
        ParticleTest::TearDown();
    }
    bool Picture(const std::string &name) {
        InvalidateRect(viewport, nullptr, FALSE);
        // UpdateWindow paints at once instead of waiting for a message loop, so the capture shows
        // the parameters just set.
        UpdateWindow(viewport);
        return SaveWindowPng(viewport, ("particles_viewport_" + name + ".png").c_str());
    }
    DefaultScene scene;
    INode *node = nullptr;
    HWND viewport = nullptr;
};

TEST_F(ViewportPictures, EachDisplayType) {
    const char *names[] = {"none", "flakes", "dots", "ticks", "mesh", "boundbox"};
    // The type value itself indexes names, so that array must keep the order of the DISPLAY_
    // constants.
    for (int type = DISPLAY_NONE; type <= DISPLAY_BOUNDBOX; ++type) {
        block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, type);
        Box3 box;
        obj->GetWorldBoundBox(0, node, nullptr, box);
        EXPECT_TRUE(Picture(names[type])) << names[type];
    }
}

TEST_F(ViewportPictures, AMaskPreviewOnTheEmitter) {
    INode *sphere = scene.meshes[2];
    TriObject *mesh = static_cast<TriObject *>(sphere->GetObjectRef());
    // A bake needs texture coordinates on the chosen channel, so the sphere is mapped before it
    // becomes the emitter.
    MakeBoxMapping(mesh->mesh);
    obj->emitterHolder.SetEmitter(sphere);
    Checker *checker = new Checker;
    checker->uTile = 4.0f;
    checker->vTile = 4.0f;
    block()->SetValue(PID_LIFE_MASK, 0, static_cast<Texmap *>(checker));
    block()->SetValue(PID_LIFE_MASK, 0, 1);
    block()->SetValue(PID_SHOW_MASKS, 0, 1);
    block()->SetValue(PID_WITCH, 0, PREVIEW_LIFE);
    // A grid is width by height texels for each material id used, here 64 * 64 = 4096.
    block()->SetValue(PID_PREVIEW_WIDTH, 0, 64);
    block()->SetValue(PID_PREVIEW_HEIGHT, 0, 64);
    block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, DISPLAY_TICKS);
    GetCOREInterface()->SelectNode(node);
    ViewExp *view = GetCOREInterface()->GetViewport(viewport);
    Box3 box;
    obj->GetWorldBoundBox(0, node, view, box);
    GetCOREInterface()->ReleaseViewport(view);
    EXPECT_TRUE(obj->viewport.PreviewShown());
    EXPECT_GT(obj->viewport.MaskPreview().texelCount, 0);
    EXPECT_TRUE(Picture("mask_preview"));
}

// Face filters that keep no face of the emitter leave nothing to preview:
// the preview goes instead of covering the whole emitter.
TEST_F(ViewportPictures, NoPreviewWhenTheFiltersKeepNoFace) {
    INode *sphere = scene.meshes[2];
    TriObject *mesh = static_cast<TriObject *>(sphere->GetObjectRef());
    MakeBoxMapping(mesh->mesh);
    obj->emitterHolder.SetEmitter(sphere);
    block()->SetValue(PID_LIFE_MASK, 0, static_cast<Texmap *>(new Checker));
    block()->SetValue(PID_LIFE_MASK, 0, 1);
    block()->SetValue(PID_SHOW_MASKS, 0, 1);
    block()->SetValue(PID_WITCH, 0, PREVIEW_LIFE);
    block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, DISPLAY_TICKS);
    GetCOREInterface()->SelectNode(node);
    ViewExp *view = GetCOREInterface()->GetViewport(viewport);
    Box3 box;
    obj->GetWorldBoundBox(0, node, view, box);
    EXPECT_TRUE(obj->viewport.PreviewShown()) << "every face kept: a preview";
    // Only faces of material id 99, which the sphere has none of.
    block()->SetValue(PID_USE_MATERIAL_ID, 0, 1);
    block()->SetValue(PID_MATERIAL_ID, 0, 99);
    obj->viewport.DropPreview();  // the preview is built again
    obj->GetWorldBoundBox(0, node, view, box);
    GetCOREInterface()->ReleaseViewport(view);
    // BakeMap reads a null face list with count 0 as the whole mesh, so an empty filter result has
    // to end the preview rather than reach the bake in that form.
    EXPECT_EQ(obj->sampler.SampledFaces().Count(), 0);
    EXPECT_FALSE(obj->viewport.PreviewShown());
    EXPECT_EQ(obj->viewport.MaskPreview().texelCount, 0);
}

}  // namespace
