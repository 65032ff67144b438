// The block in the reference graph: clones, track-view copy and paste,
// render walks, rescaling, sub-anim names and the text dump.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_path.h"
#include "ParamBlockFixture.h"
#include "host/control.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

// Builds parameter blocks from descriptor rows that end with EndRow(), drives them through the
// host's reference and sub-anim calls, and checks what comes back. Most tests give the block to an
// Owner, which references it and records the messages it hears; a test clears that record just
// before the step whose messages it counts. Values are addressed by pid, while many host calls
// take a sub-anim or reference number, so the tests translate with GetAnimNum and GetRefNum at the
// point of use.
const Class_ID kObjectClass(0x1234, 0x5678);

// Casts down in two steps through IParamBlock, with no run-time check, so the target must really
// be a ParameterBlock. Null stays null, which lets the clone test check the result afterwards.
ParameterBlock *BlockOf(ReferenceTarget *t) {
    return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(t));
}

TEST(ParamBlockGraph, ClonesAreIndependentAndReachTheirOwnGroups) {
    ParameterDesc inner[] = {FloatRow(100, 1, "Inner"), EndRow()};
    ParameterDesc rows[] = {FloatRow(1, 1, "Speed"), Row(PARAM_TEXMAP, 2, 1, "Map"), GroupRow(10, "Group", inner),
                            Row(PARAM_INT, 3, 1, "Count"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(7, rows, 12);
    Owner owner(kObjectClass, b);
    b->SetValue(1, 0, 1.5f);
    // Pid 100 is not in rows: it lives in the block of group 10, and the outer block finds it
    // there. This gives the nested block a value of its own to be cloned.
    b->SetValue(100, 0, 2.5f);
    b->SetValue(2, 0, new PointMap("Stone"));
    b->SetController(3, NewDefaultFloatController(), TRUE);

    DefaultRemapDir remap;
    ParameterBlock *c = BlockOf(remap.CloneRef(b));
    ASSERT_NE(c, nullptr);
    Owner cloneOwner(kObjectClass, c);
    EXPECT_EQ(c->GetPid(), 7);
    EXPECT_EQ(c->GetVersion(), 12u);
    EXPECT_EQ(c->NumParams(), b->NumParams());
    EXPECT_EQ(c->NumSubs(), b->NumSubs());
    EXPECT_FLOAT_EQ(c->GetFloat(1), 1.5f);
    EXPECT_FLOAT_EQ(c->GetFloat(100), 2.5f);
    ASSERT_NE(c->GetTexmap(2), nullptr);
    // Another object with the same name means that the map itself was cloned, not just the wrapper
    // around a shared map.
    EXPECT_NE(c->GetTexmap(2), b->GetTexmap(2));
    EXPECT_EQ(c->GetTexmap(2)->GetName(), "Stone");
    EXPECT_NE(c->GetController(3), nullptr);
    EXPECT_NE(c->GetController(3), b->GetController(3));

    // The clone's group is its own, reached through the clone only.
    ParameterBlock *group = c->GetParameterBlock(10);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group, b->GetParameterBlock(10));
    EXPECT_EQ(c->GetParameterParent(100), group);
    // A count of 1 shows that pid 100 leads to a single record in the clone; a source group still
    // reachable from it would add a second.
    EXPECT_EQ(c->GetNumberOfSamePids(100), 1);
    // Equal values alone would also pass if both blocks shared records. Writing 9 to the clone and
    // still reading 1.5 and 2.5 from the source rules that out, for the outer level and for the
    // group.
    c->SetValue(1, 0, 9.0f);
    c->SetValue(100, 0, 9.0f);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 1.5f);
    EXPECT_FLOAT_EQ(b->GetFloat(100), 2.5f);
}

// A clip of some other class.
class ForeignClip : public TrackClipObject {
public:
    // Reports the superclass of float controllers and is later offered to a float parameter: a
    // fitting superclass alone must not make a clip pasteable.
    ForeignClip() : TrackClipObject(FOREVER) {}
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x2101, 0); }
    // For instances made with new. The test below keeps its clip on the stack, so nothing may call
    // this on that one.
    void DeleteThis() override { delete this; }
};

TEST(ParamBlockGraph, SubTracksCopyAndPasteOnlyPlainValuesOfTheSameType) {
    ParameterDesc rows[] = {FloatRow(1, 1, "Speed"), Row(PARAM_INT, 2, 1, "Count"), Row(PARAM_STRING, 3, 1, "Label"),
                            FloatRow(4, 1, "Driven"), EndRow()};
    ParameterBlock *a = CreateParameterBlock(0, rows, 1);
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    a->SetValue(1, 0, 3.25f);
    std::string longText(300, 'q');
    a->SetValue(3, 0, longText.c_str());
    a->SetController(4, NewDefaultFloatController(), TRUE);

    EXPECT_TRUE(a->CanCopySubTrack(a->GetAnimNum(1), FOREVER, 0));
    // Pid 4 has a controller, so there is no plain value to copy. The next check passes NumSubs(),
    // which is one past the last sub-anim.
    EXPECT_FALSE(a->CanCopySubTrack(a->GetAnimNum(4), FOREVER, 0));
    EXPECT_FALSE(a->CanCopySubTrack(a->NumSubs(), FOREVER, 0));

    TrackClipObject *speed = a->CopySubTrack(a->GetAnimNum(1), FOREVER, 0);
    ASSERT_NE(speed, nullptr);
    EXPECT_TRUE(b->CanPasteSubTrack(b->GetAnimNum(1), speed, FOREVER, 0));
    b->PasteSubTrack(b->GetAnimNum(1), speed, FOREVER, 0);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 3.25f);
    // Another type is refused.
    EXPECT_FALSE(b->CanPasteSubTrack(b->GetAnimNum(2), speed, FOREVER, 0));
    // Pasting in spite of the refusal must change nothing: PasteSubTrack checks the type itself,
    // and Count stays 0.
    b->PasteSubTrack(b->GetAnimNum(2), speed, FOREVER, 0);
    EXPECT_EQ(b->GetInt(2), 0);
    // The clip belongs to whoever asked for the copy, and is let go only after its last paste.
    speed->DeleteThis();

    // A text is pasted as far as the clipboard's buffer holds.
    TrackClipObject *label = a->CopySubTrack(a->GetAnimNum(3), FOREVER, 0);
    b->PasteSubTrack(b->GetAnimNum(3), label, FOREVER, 0);
    // The clip goes before the text is read back, so what is read must be the block's own copy.
    label->DeleteThis();
    // Larger than the 300 characters set, so this read cannot be what shortens the text: the cut
    // to 255 happens in copy and paste.
    char text[400];
    Interval valid = FOREVER;
    EXPECT_EQ(b->GetValue(3, 0, text, sizeof(text), valid), 1);
    EXPECT_EQ(std::string(text), std::string(255, 'q'));

    ForeignClip foreign;
    EXPECT_FALSE(b->CanPasteSubTrack(b->GetAnimNum(1), &foreign, FOREVER, 0));
    // No Owner holds these two blocks, so the test destroys them itself.
    DestroyParameterBlock(a);
    DestroyParameterBlock(b);
}

TEST(ParamBlockGraph, SubAnimsNamesDimensionsAndTreeView) {
    ParameterDesc rows[] = {FloatRow(1, 1, "Speed", 0.0f, 2.0f), Row(PARAM_TEXMAP, 2, 1, "Map"),
                            Row(PARAM_MATERIAL, 3, 1, "Material"), Row(PARAM_INT, 4, 0, "Hidden"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    // Without a map the sub-anim shows the bare parameter name; once a map is set, its name
    // follows after a colon.
    EXPECT_EQ(b->SubAnimName(b->GetAnimNum(2)), "Map");
    b->SetValue(2, 0, new PointMap("Stone"));
    EXPECT_EQ(b->SubAnimName(b->GetAnimNum(2)), "Map: Stone");
    EXPECT_EQ(b->SubAnim(b->GetAnimNum(2)), b->GetParameter(2));
    EXPECT_EQ(b->GetParamDimension(b->GetAnimNum(1)), b->GetParameterDimension(1));
    EXPECT_EQ(b->GetParamDimension(-1), defaultDim);
    EXPECT_EQ(b->GetParamDimension(b->NumSubs()), defaultDim);
    // The two numberings can differ, because a plain float has a sub-anim but no reference.
    EXPECT_EQ(b->SubNumToRefNum(b->GetAnimNum(2)), b->GetRefNum(2));
    // The 0 in this row's third place keeps the parameter out of the sub-anims, hence -1 instead
    // of a number.
    EXPECT_EQ(b->GetAnimNum(4), -1);
    EXPECT_EQ(b->GetAnimParamControlType(b->GetAnimNum(1)), SClass_ID(CTRL_FLOAT_CLASS_ID));

    // A name request from a sub-anim is answered by the block.
    GetParamName request(b->GetAnimNum(1));
    // The request travels as a pointer inside the PartID: it carries the sub-anim number in and
    // the name out. REF_STOP tells that it was answered.
    PartID part = PartID(&request);
    EXPECT_EQ(b->NotifyRefChanged(FOREVER, nullptr, part, REFMSG_GET_PARAM_NAME), REF_STOP);
    EXPECT_EQ(request.name, "Speed");

    EXPECT_EQ(b->BypassTreeView(), 1);
    b->SetByPassTreeView(0);
    EXPECT_EQ(b->BypassTreeView(), 0);
    EXPECT_EQ(b->HasSubElements(1), 1);
    owner.heard.clear();
    b->SetVisible(0);
    EXPECT_EQ(owner.Heard(REFMSG_SUBANIM_STRUCTURE_CHANGED), 1);
    EXPECT_EQ(b->NumSubs(), 0);
    // A hidden block has no sub-anims and reports 1 here again, although SetByPassTreeView(0) had
    // turned it to 0.
    EXPECT_EQ(b->BypassTreeView(), 1);
}

// A wrapper another maker still holds outlives the block whose value it was
// (a damaged file can name a block's wrapper where the block belongs): it
// answers as a wrapper of no parameter, never through the parameter that went.
TEST(ParamBlockGraph, AWrapperThatOutlivesItsBlockAnswersAsNoParametersValue) {
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 2, 1, "Map"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    b->SetValue(2, 0, new PointMap("Stone"));
    ReferenceTarget *w = b->GetReference(b->GetRefNum(2));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ClassID(), REFTARGETPARAM_CLASS_ID);
    EXPECT_EQ(w->SubAnimName(0), "Map");
    // This second holder keeps the wrapper alive once the block lets go of it.
    Owner keeper(kObjectClass, w);
    // As a load drops what nothing holds: its references first.
    b->DeleteAllRefsFromMe();
    b->DeleteThis();
    // The name "Map" came from the parameter. With that gone the wrapper falls back to a fixed
    // name, still counts one sub-anim and refuses a controller.
    EXPECT_EQ(w->SubAnimName(0), "RefTarget-Parameter");
    EXPECT_EQ(w->NumSubs(), 1);
    EXPECT_FALSE(w->AssignController(NewDefaultFloatController(), 0));
}

// A file can name a bare value where a block keeps its wrapper (an older
// file, or a damaged one): the value gets a wrapper of its own, and the
// wrapper that was there goes as the reference's old target, never from under
// the parameter.
TEST(ParamBlockGraph, ABareValueInPlaceOfAWrapperIsWrappedAnew) {
    ParameterDesc inner[] = {FloatRow(100, 1, "Inner"), EndRow()};
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 2, 1, "Map"), GroupRow(10, "Group", inner), EndRow()};
    ParameterBlock *b = CreateParameterBlock(7, rows, 12);
    Owner owner(kObjectClass, b);
    // Fills the slot first, so that the replacement below has a wrapper with a value to displace.
    b->SetValue(2, 0, new PointMap("Stone"));
    ASSERT_NE(b->GetParameterBlock(10), nullptr);

    ParameterBlock *group = CreateParameterBlock(10, inner, 3);
    group->SetValue(100, 0, 4.5f);
    // Passes the block itself, not a wrapper around it. The reference number is looked up again
    // for each replacement.
    ASSERT_EQ(b->ReplaceReference(b->GetRefNum(10), group, TRUE), REF_SUCCEED);
    auto *map = new PointMap("Sand");
    ASSERT_EQ(b->ReplaceReference(b->GetRefNum(2), map, TRUE), REF_SUCCEED);

    for (int pid : {2, 10}) {
        ReferenceTarget *w = b->GetReference(b->GetRefNum(pid));
        ASSERT_NE(w, nullptr) << pid;
        EXPECT_EQ(w->ClassID(), REFTARGETPARAM_CLASS_ID) << pid;
        EXPECT_TRUE(w->HasDependent(b)) << pid;
    }
    // The wrapper is new but the value inside is the very object handed in, so the later write of
    // 6 through the outer block shows up in group.
    EXPECT_EQ(b->GetParameterBlock(10), group);
    EXPECT_FLOAT_EQ(b->GetFloat(100), 4.5f);
    ASSERT_NE(b->GetTexmap(2), nullptr);
    EXPECT_EQ(b->GetTexmap(2)->GetName(), "Sand");
    b->SetValue(100, 0, 6.0f);
    EXPECT_FLOAT_EQ(group->GetFloat(100), 6.0f);
}

TEST(ParamBlockGraph, RenderWalksAndRescalingReachWhatTheyShould) {
    ParameterDesc rows[] = {
        Row(PARAM_TEXMAP, 1, 1, "Map"), Row(PARAM_COLORTEXMAP, 2, 1, "Tinted"),
        ParameterDesc(PARAM_FLOAT, 3, 1, 0, 0, PARAMDESC_WORLD_DISTANCE, "Radius", ftoi(-1e30f), ftoi(1e30f)),
        FloatRow(4, 1, "Ratio"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    PointMap *m1 = new PointMap("One");
    PointMap *m2 = new PointMap("Two");
    b->SetValue(1, 0, m1);
    b->SetValue(2, 0, m2);
    EXPECT_EQ(b->RenderBegin(960), 1);
    EXPECT_EQ(m1->loads, 1);
    EXPECT_EQ(m2->loads, 1);
    EXPECT_EQ(m1->updates, 1);
    EXPECT_EQ(b->RenderEnd(960), 1);
    EXPECT_EQ(m2->releases, 1);
    Interval valid = FOREVER;
    b->Update(960, valid);
    // Update narrows the interval it is given: FOREVER goes in and only time 960 comes out.
    EXPECT_EQ(valid, Interval(960, 960));
    // One update came from RenderBegin, the second from Update.
    EXPECT_EQ(m1->updates, 2);

    b->SetValue(3, 0, 2.0f);
    b->SetValue(4, 0, 2.0f);
    owner.heard.clear();
    // The rescale marks the block with this flag and skips it while the flag is set. It must be
    // clear before a pass, or even the first call would do nothing.
    b->ClearAFlag(A_WORK1);
    b->RescaleWorldUnits(3.0f);
    b->RescaleWorldUnits(3.0f);  // once per pass
    // 2 × 3 = 6; a second scaling would give 18. Ratio has no world distance flag and stays at 2.
    EXPECT_FLOAT_EQ(b->GetFloat(3), 6.0f);
    EXPECT_FLOAT_EQ(b->GetFloat(4), 2.0f);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, 3), 1);
    // Names its parameter directly, so it scales Ratio even without the flag: 2 × 0.5 = 1.
    b->RescaleParam(4, 0.5f);
    EXPECT_FLOAT_EQ(b->GetFloat(4), 1.0f);
}

TEST(ParamBlockPrint, DumpsEveryOwnParameterAndIndentsNestedBlocks) {
    ParameterDesc inner[] = {Row(PARAM_INT, 40, 0, "N"), EndRow()};
    ParameterDesc rows[] = {FloatRow(1, 1, "Speed"), Row(PARAM_TEXMAP, 21, 1, "Map"), GroupRow(2, "Group", inner),
                            Row(PARAM_BOOL, 5, 0, nullptr), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    std::string path = ProcessTempPath("paramblock_dump.txt");
    b->Print(path.c_str());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Parameters come in row order, not pid order. Names are padded to the longest one in their
    // own block: five characters outside, as in "Speed", and one inside the group. A null name
    // prints as blanks of that width.
    EXPECT_EQ(text.str(),
              "ParameterBlock: PID: 0\n"
              "|\n"
              "-> Parameter\n"
              "   |\n"
              "    -> Speed: PID:   1 SubPID   0, SubAnimOK yes  , RefOK noref\n"
              "    -> Map  : PID:  21 SubPID   0, SubAnimOK yes  , RefOK yes  \n"
              "    -> Group: PID:   2 SubPID   0, SubAnimOK yes  , RefOK yes  \n"
              "        ParameterBlock: PID: 2\n"
              "        |\n"
              "        -> Parameter\n"
              "           |\n"
              "            -> N: PID:  40 SubPID   0, SubAnimOK nosub, RefOK noref\n"
              "    ->      : PID:   5 SubPID   0, SubAnimOK nosub, RefOK noref\n");
    // Windows will not delete the file while this stream holds it open, so it is closed first.
    in.close();
    DeleteFileA(path.c_str());

    // A path that cannot be opened writes nothing.
    b->Print(ProcessTempPath("no such folder\\dump.txt").c_str());
    // Neither the file nor its missing folder may have been created.
    EXPECT_EQ(GetFileAttributesA(ProcessTempPath("no such folder\\dump.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
