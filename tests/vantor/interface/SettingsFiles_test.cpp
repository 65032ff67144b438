// The name a settings file's save dialog chose, completed with the file
// type's extension: never past the buffer, and never onto a file that the
// dialog did not ask about replacing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/temp_path.h"
#include "vantor/interface/SettingsFiles.h"

namespace {

TEST(SettingsFiles, AChosenNameIsCompletedOnlyWhereNothingIsReplacedUnasked) {
    std::string base = ProcessTempPath("settings_name");
    std::string taken = ProcessTempPath("settings_taken");
    std::remove((base + ".qsa").c_str());
    if (FILE *f = std::fopen((taken + ".qsa").c_str(), "wb"))
        std::fclose(f);
    struct Case {
        std::string name;
        size_t extOffset;  // as the dialog gives it: 0 or the name's length for none
        size_t size;
        bool ok;
        std::string result;
    } cases[] = {
        {base, 0, 256, true, base + ".qsa"},
        {base, base.size(), 256, true, base + ".qsa"},
        {taken, 0, 256, false, taken + ".qsa"},                         // completed, but the file is there
        {taken + ".qsa", taken.size() + 1, 256, true, taken + ".qsa"},  // the dialog asked about this one
        {base + ".txt", base.size() + 1, 256, true, base + ".txt"},
        {std::string(253, 'a'), 0, 256, false, std::string(253, 'a')},
    };
    for (const Case &c : cases) {
        char name[300];
        std::memset(name, 'x', sizeof name);
        std::strcpy(name, c.name.c_str());
        EXPECT_EQ(CompleteSettingsName(name, c.size, c.extOffset, ".qsa"), c.ok) << c.name;
        EXPECT_EQ(std::string(name), c.result) << c.name;
        EXPECT_EQ(name[c.size], 'x') << "written past the buffer";
    }
    std::remove((taken + ".qsa").c_str());
}

}  // namespace
