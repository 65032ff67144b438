// The control tables of the particle object's rollups, row by row against the
// pages their dialog templates make.
#include <gtest/gtest.h>

#include "quillstorms/ui/QuillstormsRollupItems.h"
#include "support/param_map_rows.h"
#include "tests/quillstorms/RollupFixture.h"

namespace {

class RollupItems : public RollupScene {};

TEST_F(RollupItems, EveryRowFitsTheControlsOfItsPage) {
    Open(System("Storm"));
    const char *names[] = {"Main",     "Emitter",  "Emitter Distance", "Type & Mapping", "Size",
                           "Rotation", "Fragment", "Dynamics",         "Master System",  "Masks Control"};
    for (int i = ROLLUP_MAIN; i <= ROLLUP_MASKS_CONTROL; ++i)
        ExpectRowsFitTheirPage(Map(i), names[i]);
    EXPECT_EQ(Map(ROLLUP_MASTER_SYSTEM)->numItems(), 0) << "only the end row";
    EXPECT_EQ(MasterSystemRollupItems[0].item, nullptr);
}

// The eight "Witch" buttons, one per mask the viewport preview shows: each
// carries its mask's label and, pressed, chooses that mask.
TEST_F(RollupItems, EachWitchButtonChoosesItsMask) {
    QuillstormsObject *o = System("Storm");
    o->GetBlock()->SetValue(PID_SHOW_MASKS, 0, 1);
    Open(o);
    HWND page = Page(ROLLUP_MASKS_CONTROL);
    ASSERT_NE(page, nullptr);
    const char *labels[kWitchChoices] = {"Life",     "Speed",    "Size",    "Distance",
                                         "Instance", "Fragment", "Emitter", "Emit. Dir."};
    for (int mask = PREVIEW_LIFE; mask <= PREVIEW_DIRECTION; ++mask)
        EXPECT_EQ(Text(page, WitchButtons[mask]), labels[mask]) << mask;
    for (int mask : {PREVIEW_DIRECTION, PREVIEW_LIFE, PREVIEW_FRAGMENT, PREVIEW_MATERIAL}) {
        SendDlgItemMessageA(page, WitchButtons[mask], BM_CLICK, 0, 0);
        EXPECT_EQ(o->GetBlock()->GetInt(PID_WITCH), mask);
        EXPECT_EQ(IsDlgButtonChecked(page, WitchButtons[mask]), BST_CHECKED);
    }
}

}  // namespace
