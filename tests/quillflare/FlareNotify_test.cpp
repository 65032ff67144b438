// The module's notifications: helpers start before a render and end after it,
// and an opened scene gets its render effect back from the first helper that
// is on and drawn by it.
#include "tests/quillflare/FlareFixture.h"
#include "host/notify.h"
#include "quillflare/render/SceneLists.h"

namespace {

class FlareNotify : public FlareScene {};

TEST_F(FlareNotify, ASceneWithoutHelpersIsLeftAsItIs) {
    for (int code : {NOTIFY_PRE_RENDER, NOTIFY_POST_RENDER, NOTIFY_FILE_POST_OPEN})
        BroadcastNotification(code);
    EXPECT_EQ(GetCOREInterface()->NumEffects(), 0);
    EXPECT_EQ(GetCOREInterface()->NumAtmospheric(), 0);
}

TEST_F(FlareNotify, ARenderStartsAndEndsEveryHelperAndAddsTheRendererItsModeAsksFor) {
    INode *parent = nullptr;
    FlareObject *first = AddHelper(&parent);
    FlareObject *child = AddHelper(nullptr, parent);
    child->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    DeleteEffectByID(FLAREEFFECT_CLASS_ID, 0);
    DeleteAtmosphericByID(FLAREATMOS_CLASS_ID, 0);
    BroadcastNotification(NOTIFY_PRE_RENDER);
    EXPECT_TRUE(first->TestAFlag(A_RENDER));
    EXPECT_TRUE(child->TestAFlag(A_RENDER));
    EXPECT_EQ(Atmospherics(), 1);
    EXPECT_EQ(Effects(), 1);
    // A second start adds nothing more.
    BroadcastNotification(NOTIFY_PRE_RENDER);
    EXPECT_EQ(Atmospherics(), 1);
    EXPECT_EQ(Effects(), 1);
    BroadcastNotification(NOTIFY_POST_RENDER);
    EXPECT_FALSE(first->TestAFlag(A_RENDER));
    EXPECT_FALSE(child->TestAFlag(A_RENDER));
    EXPECT_EQ(Atmospherics(), 1);
    EXPECT_EQ(Effects(), 1);
}

TEST_F(FlareNotify, AnOpenedSceneGetsTheEffectFromTheFirstHelperThatIsOnAndInEffectMode) {
    struct Case {
        const char *what;
        int nimbrel[3], mode[3];
        int effects;
    } cases[] = {
        {"the second helper is on and in effect mode", {0, 1, 1}, {1, 1, 1}, 1},
        {"every helper in atmospheric mode", {1, 1, 1}, {0, 0, 0}, 0},
        {"in effect mode but all off", {0, 0, 0}, {1, 1, 1}, 0},
    };
    for (const Case &c : cases) {
        GetCOREInterface()->ResetScene();
        for (int i = 0; i < 3; ++i) {
            ParameterBlock *look = AddHelper()->GetLookBlock();
            look->SetValue(PID_USE_NIMBREL, 0, c.nimbrel[i]);
            look->SetValue(PID_RENDER_MODE, 0, c.mode[i]);
        }
        // As loaded: the renderers the helpers asked for are gone.
        while (DeleteEffectByID(FLAREEFFECT_CLASS_ID, 0)) {
        }
        while (DeleteAtmosphericByID(FLAREATMOS_CLASS_ID, 0)) {
        }
        BroadcastNotification(NOTIFY_FILE_POST_OPEN);
        EXPECT_EQ(Effects(), c.effects) << c.what;
        EXPECT_EQ(Atmospherics(), 0) << c.what;
        // An effect already there is not doubled.
        BroadcastNotification(NOTIFY_FILE_POST_OPEN);
        EXPECT_EQ(Effects(), c.effects) << c.what;
    }
}

}  // namespace
