/*
 * Checks the host mostly through its one shared Interface: renderer slots, the render command, the
 * atmospheric and effect lists, the track view root and a picture of the default scene. A
 * recording renderer and a notification callback write to one event log, and the render command
 * test compares it with the exact sequence it wants, so the log has to be cleared before each run.
 * The interface outlives the tests, so a renderer, callback, list entry or track view item that a
 * test puts in is taken out again before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/camera.h"
#include "host/classdesc.h"
#include "host/defaultscene.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/notify.h"
#include "host/scanline.h"
#include "host/renderfx.h"
#include "host/trackview.h"

namespace {

std::vector<std::string> events;

// A renderer that records what it is asked and answers as told.
class LogRenderer : public Renderer {
public:
    // The flag is optional. The destructor sets it, which is how a test sees that a slot deleted
    // the renderer it held, so the bool has to outlive the renderer.
    explicit LogRenderer(bool *gone = nullptr) : gone(gone) {}
    ~LogRenderer() override {
        if (gone)
            *gone = true;
    }
    int Open(INode *scene, INode *vnode, ViewParams *viewPar, RendParams &rp, HWND hwnd, DefaultLight *dl,
             int ndl) override {
        // A 32 by 24 render with two lights through a view node gives "open 32x24 lights 2
        // camera"; without a view node the last word is missing.
        events.push_back("open " + std::to_string(rp.width) + "x" + std::to_string(rp.height) + " lights " +
                         std::to_string(ndl) + (vnode ? " camera" : ""));
        return openOk;
    }
    int Render(TimeValue t, Bitmap *bm, FrameRendParams &frp, HWND hwnd, RendProgressCallback *prog,
               ViewParams *vp) override {
        // The background is logged as its green in whole tenths: 0.5 gives "bg 5".
        events.push_back("render " + std::to_string(t) + " bg " + std::to_string(int(frp.background.g * 10)));
        return 1;
    }
    void Close(HWND hwnd) override { events.push_back("close"); }
    RendParamDlg *CreateParamDialog(IRendParams *ir, BOOL prog) override { return nullptr; }
    void ResetParams() override {}
    int openOk = 1;
    bool *gone;
};

// Anything but the pre-render code is logged as post-render, so this callback fits just the two
// codes it is registered for.
void Note(void *param, NotifyInfo *info) {
    events.push_back(info->intcode == NOTIFY_PRE_RENDER ? "pre-render" : "post-render");
}

class Fog : public Atmospheric {
public:
    void Shade(ShadeContext &, const Point3 &, const Point3 &, Color &, Color &, BOOL) override {}
};
class Glow : public Effect {
public:
    void Apply(TimeValue, Bitmap *, RenderGlobalContext *, CheckAbortCallback *) override {}
};

class Keep : public ReferenceTarget {};

}  // namespace

TEST(RenderInterface, DefaultRendererIsInTheClassDirectory) {
    void *made = CreateInstance(RENDERER_CLASS_ID, SCANLINE_RENDERER_CLASS_ID);
    ASSERT_NE(made, nullptr);
    Renderer *r = static_cast<Renderer *>(made);
    EXPECT_EQ(r->GetClassName(), SCANLINE_RENDERER_NAME);
    EXPECT_EQ(r->ClassID(), SCANLINE_RENDERER_CLASS_ID);
    ScanlineRenderer *s = static_cast<ScanlineRenderer *>(r);
    s->SetAntialias(FALSE);
    // Antialiasing is off at this point and a reset turns it on, so a copy that reads FALSE took
    // the setting from its source, not from the defaults.
    ScanlineRenderer *copy = static_cast<ScanlineRenderer *>(s->Clone(*NewRemapDir()));
    EXPECT_FALSE(copy->GetAntialias());
    s->ResetParams();
    EXPECT_TRUE(s->GetAntialias());
    delete copy;
    delete s;
}

TEST(RenderInterface, RendererSlotsReleaseWhatTheyReplace) {
    Interface *ip = GetCOREInterface();
    Renderer *production = ip->GetProductionRenderer();
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(production->ClassID(), SCANLINE_RENDERER_CLASS_ID);
    EXPECT_NE(ip->GetDraftRenderer(), production);
    EXPECT_EQ(ip->GetCurrentRenderer(), production);

    bool gone = false;
    LogRenderer *mine = new LogRenderer(&gone);
    ip->AssignProductionRenderer(mine);
    EXPECT_EQ(ip->GetProductionRenderer(), mine);
    ip->SetUseDraftRenderer(TRUE);
    EXPECT_EQ(ip->GetCurrentRenderer(), ip->GetDraftRenderer());
    // Back to the production slot first: the current renderer follows this flag, and the null
    // below has to land in the slot that holds mine.
    ip->SetUseDraftRenderer(FALSE);
    // Null does not leave the slot empty: the old renderer is deleted and a scanline renderer
    // takes its place.
    ip->AssignCurRenderer(nullptr);
    EXPECT_TRUE(gone);
    EXPECT_EQ(ip->GetProductionRenderer()->ClassID(), SCANLINE_RENDERER_CLASS_ID);
}

TEST(RenderInterface, RenderCommandOpensRendersCloses) {
    Interface *ip = GetCOREInterface();
    events.clear();
    RegisterNotification(Note, nullptr, NOTIFY_PRE_RENDER);
    RegisterNotification(Note, nullptr, NOTIFY_POST_RENDER);
    LogRenderer *r = new LogRenderer;
    ip->AssignProductionRenderer(r);
    ip->SetTime(480, FALSE);
    ip->SetBackGround(0, Color(0.0f, 0.5f, 0.0f));
    BitmapInfo bi;
    bi.SetWidth(32);
    bi.SetHeight(24);
    Bitmap *bm = TheManager->Create(bi);
    INode *cam = ip->CreateObjectNode(new FreeCamera);
    // No lights are passed here, so the two in the log come from the host. The camera node is what
    // adds "camera" to the open entry.
    EXPECT_EQ(ip->QuickRender(480, bm, cam), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"pre-render", "open 32x24 lights 2 camera", "render 480 bg 5", "close",
                                                "post-render"}));

    // A renderer that does not open: nothing is rendered, the notifications still pair.
    events.clear();
    // There is no "close" either after a failed open: a close pairs with an open that succeeded.
    r->openOk = 0;
    EXPECT_EQ(ip->QuickRender(480, bm, cam), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"pre-render", "open 32x24 lights 2 camera", "post-render"}));
    EXPECT_EQ(ip->QuickRender(480, nullptr, cam), 0);
    EXPECT_EQ(ip->CurRendererRenderFrame(0, bm), 0);  // not open
    // Without this, renders in later tests would go on calling Note.
    UnRegisterNotification(Note, nullptr);
    bm->DeleteThis();
    ip->AssignCurRenderer(nullptr);  // the host's own renderer again
}

TEST(RenderInterface, AtmosphericAndEffectLists) {
    Interface *ip = GetCOREInterface();
    Fog *a = new Fog, *b = new Fog;
    Glow *e = new Glow;
    ip->AddAtmosphere(a);
    ip->AddEffect(e);
    ip->AddAtmosphere(b);
    // The two lists count separately: adding a, e, b gives atmospherics 0 and 1 and effect 0.
    ASSERT_EQ(ip->NumAtmospheric(), 2);
    ASSERT_EQ(ip->NumEffects(), 1);
    EXPECT_EQ(ip->GetAtmospheric(0), a);
    EXPECT_EQ(ip->GetAtmospheric(1), b);
    EXPECT_EQ(ip->GetEffect(0), e);
    EXPECT_EQ(ip->GetAtmospheric(2), nullptr);
    // A deleted atmospheric leaves an empty entry.
    a->DeleteMe();
    // The empty entry still counts, so b keeps index 1 until DeleteAtmosphere takes the entry out
    // and b moves down to 0.
    EXPECT_EQ(ip->NumAtmospheric(), 2);
    EXPECT_EQ(ip->GetAtmospheric(0), nullptr);
    EXPECT_EQ(ip->GetAtmospheric(1), b);
    EXPECT_EQ(ip->GetEffect(0), e);
    ip->DeleteAtmosphere(0);
    EXPECT_EQ(ip->GetAtmospheric(0), b);
    Fog *c = new Fog;
    ip->SetAtmospheric(0, c);
    EXPECT_EQ(ip->GetAtmospheric(0), c);
    EXPECT_EQ(ip->GetEffect(0), e);
    ip->DeleteEffect(0);
    EXPECT_EQ(ip->NumEffects(), 0);

    // A reset empties the lists and puts the environment back.
    ip->AddEffect(new Glow);
    // Red gives the reset something to undo; after it the background reads black.
    ip->SetBackGround(0, Color(1.0f, 0.0f, 0.0f));
    ip->ResetScene();
    EXPECT_EQ(ip->NumAtmospheric(), 0);
    EXPECT_EQ(ip->NumEffects(), 0);
    Interval valid;
    EXPECT_EQ(ip->GetBackGround(0, valid), Color(0.0f, 0.0f, 0.0f));
}

TEST(RenderInterface, TrackViewNodes) {
    ITrackViewNode *root = GetCOREInterface()->GetTrackViewRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetCOREInterface()->GetTrackViewRootNode(), root);
    Class_ID filter(0x100, 0x200), other(0x300, 0);
    ITrackViewNode *node = CreateITrackViewNode();
    Keep *block = new Keep, *second = new Keep;
    // The inner controller and the node that holds it share one class id on purpose: a lookup
    // looks at the items of the node it is asked on and does not descend.
    node->AddController(block, "Block", filter);
    root->AddNode(node, "Filters", filter);
    // The last argument is the position: 0 puts "Second" ahead of "Filters", which moves to index
    // 1.
    root->AddController(second, "Second", other, 0);
    ASSERT_EQ(root->NumItems(), 2);
    EXPECT_EQ(root->GetName(0), "Second");
    EXPECT_EQ(root->FindItem(filter), 1);
    EXPECT_EQ(root->GetNode(filter), node);
    EXPECT_EQ(root->GetController(filter), nullptr);  // a node, not a controller
    EXPECT_EQ(root->GetNode(filter)->GetController(filter), block);
    EXPECT_EQ(root->FindItem(Class_ID(9, 9)), -1);
    // An item whose target is deleted leaves its node.
    second->DeleteMe();
    EXPECT_EQ(root->NumItems(), 1);
    EXPECT_EQ(root->FindItem(filter), 0);
    // The root is shared and the count above expects exactly two items, so the test has to leave
    // it empty.
    root->RemoveItem(filter);
    EXPECT_EQ(root->NumItems(), 0);
}

TEST(RenderInterface, DefaultSceneRenders) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    DefaultScene scene = BuildDefaultScene(ip);
    ASSERT_NE(scene.camera, nullptr);
    EXPECT_GE(scene.meshes.size(), 3u);
    BitmapInfo bi;
    bi.SetWidth(160);
    bi.SetHeight(120);
    Bitmap *bm = TheManager->Create(bi);
    ASSERT_EQ(ip->QuickRender(0, bm, scene.camera), 1);
    // Every mesh shows somewhere, and the top corners are background.
    std::vector<int> seen(scene.meshes.size());
    ULONG type;
    // One id per pixel, row by row, so index 159 is the last pixel of the top row. The ids are
    // used as indices into scene.meshes, which holds as long as render ids follow the order of
    // that list.
    WORD *ids = static_cast<WORD *>(bm->GetChannel(BMM_CHAN_NODE_RENDER_ID, type));
    for (int i = 0; i < 160 * 120; ++i)
        if (ids[i] != GB_NO_ID && ids[i] < seen.size())
            ++seen[ids[i]];
    // More than 20 pixels, not just one, so that a stray sample does not pass for a visible mesh.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_GT(seen[i], 20) << scene.meshes[i]->GetName();
    EXPECT_EQ(ids[0], GB_NO_ID);
    EXPECT_EQ(ids[159], GB_NO_ID);
    bm->DeleteThis();
}
