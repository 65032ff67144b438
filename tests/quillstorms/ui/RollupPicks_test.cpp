// The rollup pages' pick modes, node lists and buttons: which nodes each pick
// takes, picks by click and by the host's pick dialog, the list buttons, the
// questions before a reset, the manual update and the emitter's hide button.
#include <gtest/gtest.h>

#include <cmath>

#include "host/cmdmode.h"
#include "host/light.h"
#include "host/viewexp.h"
#include "quillstorms/object/QuillstormsClassDesc.h"
#include "quillstorms/object/cmdMode.h"
#include "support/dialog_answerer.h"
#include "tests/quillstorms/RollupFixture.h"
#include "tests/support/viewport_mouse.h"

namespace {

// A light of the class a particle system never takes.
class RefusedLight : public OmniLight {
public:
    Class_ID ClassID() override { return Class_ID(0x27D93542, 0x76F965B2); }
};

class RollupPicks : public RollupScene {
protected:
    void SetUp() override {
        RollupScene::SetUp();
        storm = System("Storm", &stormNode);
        other = System("Other", &otherNode);
        lamp = Light("Lamp");
        lamp2 = Light("Lamp2");
        refused = ip->CreateObjectNode(new RefusedLight);
        refused->SetName("Refused");
        head = ip->CreateObjectNode(new OmniLight);  // a group head stands for its members
        head->SetName("Group01");
        head->SetGroupHead(TRUE);
        empty = ip->GetRootNode();
        Open(storm);
    }
    INode *Light(const char *name) {
        INode *n = ip->CreateObjectNode(new OmniLight);
        n->SetName(name);
        return n;
    }
    IPoint2 ScreenOf(const Point3 &world) {
        ViewExp *v = ip->GetActiveViewport();
        Point3 s;
        v->getGW()->wTransPoint(&world, &s);
        HWND w = v->GetHWnd();
        ip->ReleaseViewport(v);
        viewport = w;
        return IPoint2(int(std::lround(s.x)), int(std::lround(s.y)));
    }
    void ClickAt(const Point3 &world) {
        IPoint2 p = ScreenOf(world);
        SendClick(viewport, p);
        Pump();
    }
    QuillstormsObject *storm = nullptr, *other = nullptr;
    INode *stormNode = nullptr, *otherNode = nullptr, *lamp = nullptr, *lamp2 = nullptr, *refused = nullptr;
    INode *head = nullptr, *empty = nullptr;
    HWND viewport = nullptr;
};

}  // namespace

// The filters of the five picks against one scene.
TEST_F(RollupPicks, EachPickTakesOnlyItsKindOfNode) {
    EmitterRollupDlg *emitterDlg = QuillstormsRollups::emitterDlg;
    storm->emitterHolder.SetEmitter(sphere);
    storm->lights.AddLight(lamp2);
    storm->instances.AddObject(column);
    storm->referenceHolder.SetNode(box);
    other->emitterHolder.SetEmitter(stormNode);  // other is fed by this system
    struct Case {
        const char *node;
        INode *n;
        bool emitter, light, reference, instance;
    } cases[] = {
        {"a mesh", ground, true, false, true, true},
        {"the emitter", sphere, false, false, true, true},
        {"the own node", stormNode, false, false, false, false},
        {"a system fed by this one", otherNode, false, false, true, true},
        {"a light", lamp, false, true, true, false},
        {"a light listed already", lamp2, false, false, true, false},
        {"the refused light class", refused, false, false, true, false},
        {"an instance listed already", column, true, false, true, false},
        {"the reference object", box, true, false, false, true},
        {"a group head", head, false, true, true, true},
        {"a node without object", empty, false, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QuillstormsRollups::mainDlg->Filter(c.n) != FALSE, c.emitter) << c.node;
        emitterDlg->pickTarget = EmitterRollupDlg::PICK_LIGHTS;
        EXPECT_EQ(emitterDlg->Filter(c.n) != FALSE, c.light) << c.node;
        emitterDlg->pickTarget = EmitterRollupDlg::PICK_REFERENCE;
        EXPECT_EQ(emitterDlg->Filter(c.n) != FALSE, c.reference) << c.node;
        EXPECT_EQ(QuillstormsRollups::typeMappingDlg->Filter(c.n) != FALSE, c.instance) << c.node;
    }
    // Only the lights, the instances and the linked systems take several hits.
    EXPECT_FALSE(QuillstormsRollups::mainDlg->AllowMultiSelect());
    EXPECT_FALSE(emitterDlg->AllowMultiSelect());
    emitterDlg->pickTarget = EmitterRollupDlg::PICK_LIGHTS;
    EXPECT_TRUE(emitterDlg->AllowMultiSelect());
    EXPECT_TRUE(QuillstormsRollups::typeMappingDlg->AllowMultiSelect());
}

// A click on the pick button starts the pick and checks it; a second click
// sets the move mode; a pick over the sphere makes it the emitter.
TEST_F(RollupPicks, TheEmitterPickByButtonAndClick) {
    HWND page = Page(ROLLUP_MAIN);
    EXPECT_EQ(Text(page, IDC_MAIN_EMITTER_LABEL), "<None>");
    Press(page, IDC_MAIN_EMITTER_PICK);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_STDPICK);
    EXPECT_EQ(ip->GetPickMode(), static_cast<PickModeCallback *>(QuillstormsRollups::mainDlg));
    EXPECT_TRUE(Checked(page, IDC_MAIN_EMITTER_PICK));
    Press(page, IDC_MAIN_EMITTER_PICK);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    EXPECT_FALSE(Checked(page, IDC_MAIN_EMITTER_PICK));

    Press(page, IDC_MAIN_EMITTER_PICK);
    ClickAt(Point3(40.0f, -5.0f, 28.0f));  // the top of the sphere
    EXPECT_EQ(storm->emitterNode, sphere);
    EXPECT_EQ(Text(page, IDC_MAIN_EMITTER_LABEL), "Sphere");
    EXPECT_EQ(Text(Page(ROLLUP_EMITTER), IDC_EMITTER_NAME), "Sphere");
    EXPECT_FALSE(Checked(page, IDC_MAIN_EMITTER_PICK));
    EXPECT_EQ(ip->GetPickMode(), nullptr) << "the pick ends";

    // Ending the edit ends a running pick.
    Press(page, IDC_MAIN_EMITTER_PICK);
    Close(storm, false);
    EXPECT_EQ(ip->GetPickMode(), nullptr);
}

// Lights picked in one go are each added once; the remove button takes the
// selected one and is disabled with an empty list.
TEST_F(RollupPicks, LightsPickedTogetherAreAddedOnceAndRemovedBySelection) {
    HWND page = Page(ROLLUP_EMITTER);
    EXPECT_FALSE(Enabled(page, IDC_LIGHT_REMOVE));
    Press(page, IDC_LIGHT_PICK);
    EXPECT_TRUE(Checked(page, IDC_LIGHT_PICK));
    EXPECT_FALSE(Checked(page, IDC_REFOBJECT_PICK));
    EXPECT_TRUE(ip->PickListedNodes({lamp, lamp2, lamp, refused, ground}));
    EXPECT_EQ(Lines(page, IDC_LIGHT_LIST), (std::vector<std::string>{"Lamp", "Lamp2"}));
    EXPECT_EQ(Selected(page, IDC_LIGHT_LIST), 0);
    EXPECT_TRUE(Enabled(page, IDC_LIGHT_REMOVE));
    EXPECT_FALSE(Checked(page, IDC_LIGHT_PICK));
    // A second pick of a listed light is refused.
    Press(page, IDC_LIGHT_PICK);
    EXPECT_FALSE(ip->PickListedNodes({lamp}));
    ip->ClearPickMode();
    Select(page, IDC_LIGHT_LIST, 1);
    Press(page, IDC_LIGHT_REMOVE);
    EXPECT_EQ(Lines(page, IDC_LIGHT_LIST), (std::vector<std::string>{"Lamp"}));
    Select(page, IDC_LIGHT_LIST, -1);
    Press(page, IDC_LIGHT_REMOVE);  // nothing selected: nothing happens
    EXPECT_EQ(storm->lights.Count(), 1);
    Select(page, IDC_LIGHT_LIST, 0);
    Press(page, IDC_LIGHT_REMOVE);
    EXPECT_TRUE(Lines(page, IDC_LIGHT_LIST).empty());
    EXPECT_FALSE(Enabled(page, IDC_LIGHT_REMOVE));

    // The reference pick while the light pick runs ends that pick; then it
    // runs on its own and takes one node, any object.
    Press(page, IDC_LIGHT_PICK);
    Press(page, IDC_REFOBJECT_PICK);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    Press(page, IDC_REFOBJECT_PICK);
    EXPECT_TRUE(Checked(page, IDC_REFOBJECT_PICK));
    EXPECT_TRUE(ip->PickListedNodes({lamp, box}));
    EXPECT_EQ(storm->referenceHolder.GetNode(), lamp);
    EXPECT_EQ(Text(page, IDC_REFOBJECT_PICK), "Lamp");
}

// Three instances are numbered by the mask value they start at; the list
// buttons work on the selected line and leave the first line selected.
TEST_F(RollupPicks, TheInstanceListAndItsButtons) {
    storm->GetBlock()->SetValue(PID_PARTICLE_TYPES, 0, 2);
    HWND page = Page(ROLLUP_TYPE_MAPPING);
    Press(page, IDC_INSTANCE_PICK);
    EXPECT_TRUE(ip->PickListedNodes({box, head, sphere, lamp}));
    EXPECT_EQ(Lines(page, IDC_INSTANCE_LIST), (std::vector<std::string>{"  0 Box", "127 Group01", "255 Sphere"}));
    struct Case {
        int button, line;
        std::vector<std::string> expected;
    } cases[] = {
        {IDC_INSTANCE_DOWN, 0, {"  0 Group01", "127 Box", "255 Sphere"}},
        {IDC_INSTANCE_UP, 0, {"  0 Group01", "127 Box", "255 Sphere"}},    // the first stays first
        {IDC_INSTANCE_DOWN, 2, {"  0 Group01", "127 Box", "255 Sphere"}},  // the last stays last
        {IDC_INSTANCE_UP, 2, {"  0 Group01", "127 Sphere", "255 Box"}},
        {IDC_INSTANCE_REMOVE, 1, {"  0 Group01", "255 Box"}},
        {IDC_INSTANCE_REMOVE, 1, {"Group01"}},
    };
    for (const Case &c : cases) {
        Select(page, IDC_INSTANCE_LIST, c.line);
        Press(page, c.button);
        EXPECT_EQ(Lines(page, IDC_INSTANCE_LIST), c.expected) << c.button << " " << c.line;
        EXPECT_EQ(Selected(page, IDC_INSTANCE_LIST), 0);
    }
}

// Linked systems: each picked particle system is listed once and gets its
// link controller; the own node, objects that are no particle systems and a
// system that lists this one already are refused. The list's buttons move
// and remove the selected entry (the ends stay put); a removed system gets
// its own controller back.
TEST_F(RollupPicks, TheLinkedSystemsListAndItsButtons) {
    ExtraClasses classes;  // the link controllers the master gives its nodes
    classes.Add(GetLinkedObjectControlDesc());
    classes.Add(GetLinkedSystemControlDesc());
    INode *thirdNode = nullptr, *fourthNode = nullptr;
    System("Third", &thirdNode);
    QuillstormsObject *fourth = System("Fourth", &fourthNode);
    ASSERT_TRUE(fourth->dynamicMaster.AddNode(stormNode));
    Control *ownController = otherNode->GetTMController();
    HWND page = Page(ROLLUP_MASTER_SYSTEM);
    MasterSystemRollupDlg *dlg = QuillstormsRollups::masterSystemDlg;
    struct Taken {
        const char *node;
        INode *n;
        bool taken;
    } filters[] = {
        {"a particle system", otherNode, true},
        {"the own node", stormNode, false},
        {"a mesh", sphere, false},
        {"a light", lamp, false},
        {"a system listing this one", fourthNode, false},
        {"a node without object", empty, false},
    };
    for (const Taken &f : filters)
        EXPECT_EQ(dlg->Filter(f.n) != FALSE, f.taken) << f.node;
    EXPECT_TRUE(dlg->AllowMultiSelect());
    EXPECT_FALSE(Enabled(page, IDC_MASTER_REMOVE));

    Press(page, IDC_MASTER_PICK);
    EXPECT_TRUE(Checked(page, IDC_MASTER_PICK));
    EXPECT_TRUE(ip->PickListedNodes({otherNode, sphere, fourthNode, thirdNode, otherNode}));
    EXPECT_EQ(Lines(page, IDC_MASTER_LIST), (std::vector<std::string>{"Other", "Third"}));
    EXPECT_FALSE(Checked(page, IDC_MASTER_PICK));
    EXPECT_TRUE(Enabled(page, IDC_MASTER_REMOVE));
    ASSERT_NE(otherNode->GetTMController(), nullptr);
    EXPECT_EQ(otherNode->GetTMController()->ClassID(), LINKED_SYSTEM_CONTROL_CLASS_ID);
    Press(page, IDC_MASTER_PICK);
    EXPECT_FALSE(ip->PickListedNodes({thirdNode})) << "listed already";
    ip->ClearPickMode();

    struct Case {
        int button, line;
        std::vector<std::string> expected;
    } cases[] = {
        {IDC_MASTER_UP, 0, {"Other", "Third"}},    // the first stays first
        {IDC_MASTER_DOWN, 1, {"Other", "Third"}},  // the last stays last
        {IDC_MASTER_DOWN, 0, {"Third", "Other"}}, {IDC_MASTER_UP, 1, {"Other", "Third"}},
        {IDC_MASTER_REMOVE, 0, {"Third"}},
    };
    for (const Case &c : cases) {
        Select(page, IDC_MASTER_LIST, c.line);
        Press(page, c.button);
        EXPECT_EQ(Lines(page, IDC_MASTER_LIST), c.expected) << c.button << " " << c.line;
        EXPECT_EQ(Selected(page, IDC_MASTER_LIST), 0);
        ASSERT_EQ(storm->dynamicMaster.Count(), int(c.expected.size()));
        EXPECT_EQ(storm->dynamicMaster.GetNode(0)->GetName(), c.expected[0]) << "the master's own order";
    }
    EXPECT_EQ(otherNode->GetTMController(), ownController) << "the wrapped controller is the node's again";
    Select(page, IDC_MASTER_LIST, -1);
    Press(page, IDC_MASTER_REMOVE);  // nothing selected: nothing happens
    EXPECT_EQ(storm->dynamicMaster.Count(), 1);
    Select(page, IDC_MASTER_LIST, 0);
    Press(page, IDC_MASTER_REMOVE);
    EXPECT_TRUE(Lines(page, IDC_MASTER_LIST).empty());
    EXPECT_FALSE(Enabled(page, IDC_MASTER_REMOVE));
}

// A right click on the emitter's pick button asks before it resets; without
// an emitter it asks nothing. The reference object's button does the same.
TEST_F(RollupPicks, RightClicksAskBeforeTheyReset) {
    HWND main = Page(ROLLUP_MAIN), emitter = Page(ROLLUP_EMITTER);
    DialogAnswerer answers;
    Press(main, IDC_MAIN_EMITTER_PICK, BN_RIGHTCLICK);
    Press(emitter, IDC_REFOBJECT_PICK, BN_RIGHTCLICK);
    EXPECT_TRUE(answers.Dialogs().empty()) << "nothing to reset: no question";

    storm->emitterHolder.SetEmitter(sphere);
    storm->referenceHolder.SetNode(box);
    answers.Answer(IDNO);
    Press(main, IDC_MAIN_EMITTER_PICK, BN_RIGHTCLICK);
    EXPECT_EQ(storm->emitterNode, sphere);
    answers.Answer(IDYES);
    int redraws = ip->RedrawViewsCalls();
    Press(main, IDC_MAIN_EMITTER_PICK, BN_RIGHTCLICK);
    EXPECT_EQ(storm->emitterNode, nullptr);
    EXPECT_EQ(Text(main, IDC_MAIN_EMITTER_LABEL), "<None>");
    EXPECT_GT(ip->RedrawViewsCalls(), redraws) << "the answer 2 redraws the viewports";
    answers.Answer(IDYES);
    Press(emitter, IDC_REFOBJECT_PICK, BN_RIGHTCLICK);
    EXPECT_FALSE(storm->referenceHolder.HasNode());
    EXPECT_EQ(Text(emitter, IDC_REFOBJECT_PICK), "Pick Object");
    ASSERT_EQ(answers.Dialogs().size(), 3u);
    EXPECT_EQ(answers.Dialogs()[0].caption, "Request");
    EXPECT_EQ(answers.Dialogs()[0].text, "Do you really want to reset the Object-Based-Emitter ?");
    EXPECT_EQ(answers.Dialogs()[2].text, "Do you really want to reset the Reference-Object ?");
}

// "UPDATE" shows the frame of the last manual update; "Hide Parent" names
// what its next press does.
TEST_F(RollupPicks, TheUpdateAndHideButtons) {
    HWND page = Page(ROLLUP_EMITTER);
    EXPECT_EQ(Text(page, IDC_UPDATE), "Update  0");
    storm->GetBlock()->SetValue(PID_MANUAL_UPDATE, 0, 1);
    struct Case {
        TimeValue t;
        const char *text;
    } cases[] = {{12 * GetTicksPerFrame(), "Update 12"}, {3 * GetTicksPerFrame() + 40, "Update  3"}};
    for (const Case &c : cases) {
        ip->SetTime(c.t, FALSE);
        Press(page, IDC_UPDATE);
        EXPECT_EQ(Text(page, IDC_UPDATE), c.text);
    }
    ip->SetTime(0, FALSE);

    storm->emitterHolder.SetEmitter(sphere);
    Close(storm);
    Open(storm);
    HWND frag = Page(ROLLUP_FRAGMENTATION);
    EXPECT_EQ(Text(frag, IDC_HIDE_PARENT), "Parent Hide");
    Press(frag, IDC_HIDE_PARENT);
    EXPECT_TRUE(sphere->IsHidden());
    EXPECT_EQ(Text(frag, IDC_HIDE_PARENT), "Parent Visible");
    Press(frag, IDC_HIDE_PARENT);
    EXPECT_FALSE(sphere->IsHidden());
    EXPECT_EQ(Text(frag, IDC_HIDE_PARENT), "Parent Hide");
}

// In the create panel the pick buttons and the Selection page wait for the
// creation's node; a pick there hands the object back to the creation mode.
TEST_F(RollupPicks, InTheCreatePanelThePicksWaitForTheNode) {
    Close(storm);
    Open(storm, BEGIN_EDIT_CREATE);
    EXPECT_FALSE(Enabled(Page(ROLLUP_MAIN), IDC_MAIN_EMITTER_PICK));
    EXPECT_FALSE(Enabled(Page(ROLLUP_EMITTER), IDC_LIGHT_PICK));
    EXPECT_FALSE(Enabled(Page(ROLLUP_EMITTER), IDC_REFOBJECT_PICK));
    EXPECT_FALSE(Enabled(Page(ROLLUP_MASTER_SYSTEM), IDC_MASTER_PICK));
    EXPECT_FALSE(Enabled(Page(ROLLUP_TYPE_MAPPING), IDC_INSTANCE_PICK));
    storm->EnableCreationPicks();
    EXPECT_TRUE(Enabled(Page(ROLLUP_MAIN), IDC_MAIN_EMITTER_PICK));
    EXPECT_TRUE(Enabled(Page(ROLLUP_EMITTER), IDC_LIGHT_PICK));
    EXPECT_TRUE(Enabled(Page(ROLLUP_MASTER_SYSTEM), IDC_MASTER_PICK));
    EXPECT_TRUE(Enabled(Page(ROLLUP_TYPE_MAPPING), IDC_INSTANCE_PICK));
    storm->GetBlock()->SetValue(PID_PARTICLE_TYPES, 0, PARTICLES_META);
    EXPECT_FALSE(Enabled(Page(ROLLUP_TYPE_MAPPING), IDC_INSTANCE_PICK)) << "then it follows Particle Types";

    Press(Page(ROLLUP_MAIN), IDC_MAIN_EMITTER_PICK);
    EXPECT_TRUE(ip->PickListedNodes({ground}));
    EXPECT_EQ(storm->emitterNode, ground);
    EXPECT_EQ(ip->GetCommandMode(), GetQuillstormsCreateMode()) << "back to the creation";
    EXPECT_EQ(GetQuillstormsCreateMode()->manager.object, storm);
    GetQuillstormsCreateMode()->manager.object = nullptr;  // no creation runs in this test
}
