#include "vantor/interface/LibEntry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/mainwnd.h"
#include "resources/vantor/resource.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/interface/LibServices.h"

namespace {

TEST(LibraryEntry, PluginEntryFunctions) {
    EXPECT_EQ(LibVersion(), 0x0BB80700u);
    ASSERT_NE(LibDescription(), nullptr);
    EXPECT_NE(std::string(LibDescription()).find("1.1"), std::string::npos);
    int count = LibNumberClasses();
    EXPECT_EQ(LibNumberClasses(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(LibClassDesc(i), nullptr);
    EXPECT_EQ(LibClassDesc(count), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);
    // The legacy block class comes last, hidden, and makes legacy blocks for scene loads.
    ASSERT_EQ(count, 9);
    ClassDesc *legacy = LibClassDesc(8);
    EXPECT_STREQ(legacy->ClassName(), "ParamBlock");
    EXPECT_EQ(legacy->ClassID(), OLDPARAMBLOCK_CLASS_ID);
    EXPECT_EQ(legacy->SuperClassID(), SClass_ID(REF_TARGET_CLASS_ID));
    EXPECT_EQ(legacy->IsPublic(), 0);
    EXPECT_STREQ(legacy->Category(), "Default");
    ReferenceTarget *made = static_cast<ReferenceTarget *>(legacy->Create(1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassID(), OLDPARAMBLOCK_CLASS_ID);
    made->DeleteThis();
    EXPECT_EQ(GetBrenmoorVersion(), 17u);
    EXPECT_EQ(GetBrenmoorRevision(), 5u);
}

// A copy of a module under a name that ends in "splash.dll", like the host's splash screen.
TEST(LibraryEntry, FindsTheSplashWindow) {
    DestroyHostMainWindow();  // while the host's window is up there is no splash to find
    char folder[MAX_PATH], vantor[MAX_PATH], copy[MAX_PATH];
    GetModuleFileNameA(GetVantorInstance(), vantor, MAX_PATH);
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "quillsplash.dll";
    lstrcpyA(copy, path.c_str());
    ASSERT_TRUE(CopyFileA(vantor, copy, FALSE));
    HMODULE splashModule = LoadLibraryA(copy);
    ASSERT_NE(splashModule, nullptr);

    struct Case {
        DWORD exStyle;
        HINSTANCE module;
        bool found;
    } cases[] = {
        {0x10181, splashModule, true},
        {0x10181 | WS_EX_TOPMOST, splashModule, false},
        {WS_EX_TOOLWINDOW, splashModule, false},
        {0x10181, GetModuleHandleA(nullptr), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exStyle);
        HWND window =
            CreateWindowExA(c.exStyle, "Static", "splash", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, c.module, nullptr);
        ASSERT_NE(window, nullptr);
        if (c.found) {
            ASSERT_EQ((DWORD)GetWindowLongA(window, GWL_EXSTYLE), 0x10181u);
        }
        LibNumberClasses();
        EXPECT_EQ(GetSplashHWnd(), c.found ? window : nullptr);
        if (c.found) {
            // Once the host's main window is up, there is no splash window to speak of.
            ASSERT_NE(CreateHostMainWindow(), nullptr);
            EXPECT_EQ(GetSplashHWnd(), nullptr);
            DestroyHostMainWindow();
            EXPECT_EQ(GetSplashHWnd(), window);
        }
        DestroyWindow(window);
    }
    LibNumberClasses();
    EXPECT_EQ(GetSplashHWnd(), nullptr);
    FreeLibrary(splashModule);
    DeleteFileA(copy);
}

}  // namespace
