/*
 * Tests that SafeFile leaves the target as it was until Commit puts the new content in its place,
 * and that a write given up leaves no trace. Each test works in a temporary folder of its own
 * process; Put and Text write and read the target past SafeFile, and Names lists the folder, so a
 * leftover working file is noticed. The order under test is Open, write to the FILE, then Commit
 * or Abandon.
 */
#include "vantor/core/SafeFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "support/failing_allocations.h"

#include <string>
#include <vector>

namespace {

class SafeFileTest : public testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // GetTempPathA ends its path with a backslash, so the folder name can follow directly.
        folder = std::string(dir) + "safefile_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        target = folder + "target.bin";
    }
    void TearDown() override {
        // RemoveDirectoryA takes only an empty folder, so whatever a failed test left goes first.
        for (const std::string &name : Names())
            DeleteFileA((folder + name).c_str());
        RemoveDirectoryA(folder.c_str());
    }
    void Put(const std::string &text) {
        FILE *f = std::fopen(target.c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // A missing target reads as empty text, the same as an empty file.
    std::string Text() {
        std::string text;
        if (FILE *f = std::fopen(target.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF)
                text += char(c);
            std::fclose(f);
        }
        return text;
    }
    // The files of the folder.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            // Skips the entries "." and ".." too, which are directories.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }
    std::string folder, target;
};

TEST_F(SafeFileTest, TheTargetChangesOnlyAtCommit) {
    Put("old");
    SafeFile file;
    FILE *f = file.Open(target.c_str());
    ASSERT_NE(f, nullptr);
    std::fputs("new text", f);
    EXPECT_EQ(Text(), "old");
    // The target and one working file beside it.
    EXPECT_EQ(Names().size(), 2u);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Text(), "new text");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.bin"});
    EXPECT_EQ(file.File(), nullptr);
    // The first Commit ended the write, so there is nothing left to commit.
    EXPECT_FALSE(file.Commit());
}

TEST_F(SafeFileTest, AnAbandonedWriteLeavesTheOldFileAndNothingElse) {
    Put("old");
    {
        SafeFile file;
        ASSERT_NE(file.Open(target.c_str()), nullptr);
        std::fputs("half", file.File());
        file.Abandon();
        EXPECT_EQ(Text(), "old");
        // Reopened and dropped with the object.
        ASSERT_NE(file.Open(target.c_str()), nullptr);
        // Neither Commit nor Abandon follows: the end of the block runs the destructor, which must
        // drop the write before the checks below.
        std::fputs("other", file.File());
    }
    EXPECT_EQ(Text(), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.bin"});
}

TEST_F(SafeFileTest, ANewTargetIsMadeAndABadPathGivesNoFile) {
    SafeFile file;
    // No Put before this, so Commit has to work without an old file to replace.
    ASSERT_NE(file.Open(target.c_str()), nullptr);
    std::fputs("first", file.File());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Text(), "first");

    EXPECT_EQ(file.Open(nullptr), nullptr);
    EXPECT_EQ(file.Open(""), nullptr);
    EXPECT_EQ(file.Open((folder + "no such folder\\x.bin").c_str()), nullptr);
}

// With no memory at all for the library a file is made, written and put in
// place all the same: the names need none.
TEST_F(SafeFileTest, NeedsNoMemory) {
    Put("old");
    SafeFile file;
    bool committed;
    {
        FailingModuleAllocations refuse("vantor.dlu", {});
        FILE *f = file.Open(target.c_str());
        // The result is kept and checked after the block, once allocations work again. A null f
        // ends the chain before fputs could use it.
        committed = f && std::fputs("new", f) >= 0 && file.Commit();
    }
    EXPECT_TRUE(committed);
    EXPECT_EQ(Text(), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.bin"});
}

}  // namespace
