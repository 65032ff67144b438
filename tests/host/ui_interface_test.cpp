/*
 * Reaches the main window and the command panel's rollup through the interface, checks that a task
 * mode set there is read back, and destroys the window at the end.
 */
#include <gtest/gtest.h>

#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/rollup.h"

TEST(InterfaceWindows, RollupPagesThroughTheInterface) {
    Interface *ip = GetCOREInterface();
    HWND main = ip->GetMAXHWnd();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, GetHostMainWindow());
    IRollupWindow *rollup = ip->GetCommandPanelRollup();
    ASSERT_NE(rollup, nullptr);
    int before = rollup->GetNumPanels();
    ip->SetCommandPanelTaskMode(TASK_MODE_MODIFY);
    EXPECT_EQ(ip->GetCommandPanelTaskMode(), TASK_MODE_MODIFY);
    DestroyHostMainWindow();
    EXPECT_GE(before, 0);
}
