// The root of a settings file is the whole set of settings or nothing is
// taken: a file cut after one of its nested blocks, or holding a block of
// another layout under the current version, is refused with the load error
// and leaves what the blocks of its class share as it was. Older and newer
// versions are the plug-in's to convert or refuse.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/lefields.h"
#include "support/dialog_answerer.h"
#include "support/temp_path.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlockFixture.h"
#include "vantor/core/RefTargetParameter.h"
#include "support/whole_file.h"
#include "vantor/interface/SettingsFiles.h"

namespace {

const Class_ID kOwnerClass(0x7E20, 0x0001);
const unsigned long kFileType = 0x9010;
const int kVersion = 5;

ParameterDesc innerRows[] = {FloatRow(31, 1, "Depth", 0.0f, 10.0f), EndRow()};
ParameterDesc rows[] = {FloatRow(1, 1, "Size", 0.0f, 100.0f), Row(PARAM_INT, 2, 0, "Count", -10, 10),
                        StaticRow(PARAM_FLOAT, 20, 1, "Shared"), GroupRow(30, "Group", innerRows, kVersion),
                        EndRow()};
const SettingsLayout layout = {0, rows, kVersion};

// The same parameters with "Count" of another type.
ParameterDesc otherRows[] = {FloatRow(1, 1, "Size", 0.0f, 100.0f), FloatRow(2, 0, "Count"),
                             StaticRow(PARAM_FLOAT, 20, 1, "Shared"), GroupRow(30, "Group", innerRows, kVersion),
                             EndRow()};
// An older layout: no group, and a parameter the current one dropped.
ParameterDesc olderRows[] = {FloatRow(1, 1, "Size", 0.0f, 100.0f), Row(PARAM_INT, 9, 0, "Gone"),
                             StaticRow(PARAM_FLOAT, 20, 1, "Shared"), EndRow()};

void PutBytes(const std::string &path, const std::vector<BYTE> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class SettingsRoot : public testing::Test {
protected:
    void SetUp() override {
        GetClassDirectory().AddClass(GetParameterBlockRefClassDesc());
        GetClassDirectory().AddClass(GetRefTargetParameterClassDesc());
        // A block of the class in memory, whose shared value a load must not
        // change unless it takes the file.
        held = CreateParameterBlock(0, rows, kVersion);
        owner = new Owner(kOwnerClass, held);
    }
    void TearDown() override {
        delete owner;
        for (const std::string &f : files)
            std::remove(f.c_str());
    }

    // A file of a block of the given rows and version, with "Shared" 9 and a
    // nested depth of 4 where it has the group, as a block of the class saves it.
    std::string Saved(const char *name, ParameterDesc *blockRows, int version, int pid = 0) {
        files.push_back(ProcessTempPath(name));
        ParameterBlock *b = CreateParameterBlock(pid, blockRows, version);
        Owner keeper(kOwnerClass, b);
        b->SetValue(20, 0, 9.0f);
        b->SetValue(31, 0, 4.0f);
        IObjSave save;
        EXPECT_EQ(save.Open(&files.back()[0], kFileType), IO_OK);
        EXPECT_EQ(save.Save(b, nullptr), IO_OK);
        save.Close();
        return files.back();
    }

    // Loads path; the error boxes it showed are in errors.
    SettingsLoad Load(const std::string &path, ParameterBlock **block, std::vector<std::string> &errors) {
        DialogAnswerer answers;
        answers.Answer(IDOK);
        SettingsLoad result = LoadSettingsBlock(path.c_str(), kFileType, layout, block);
        for (const auto &d : answers.Dialogs())
            errors.push_back(d.text);
        return result;
    }

    ParameterBlock *held = nullptr;
    Owner *owner = nullptr;
    std::vector<std::string> files;
};

}  // namespace

TEST_F(SettingsRoot, AFileCutAfterANestedBlockOrOfAnotherLayoutIsRefusedAndChangesNothing) {
    std::string whole = Saved("root_whole.bin", rows, kVersion);
    // The records come in writing order, the nested block's first: cut after
    // it, the file's last whole object is that block.
    std::vector<BYTE> bytes = WholeFile(whole);
    size_t at = 0, firstRecordEnd = 0;
    while (at + 6 <= bytes.size() && !firstRecordEnd) {
        size_t length = lefields::Decode<uint32_t>(&bytes[at + 2]);
        if (lefields::Decode<uint16_t>(&bytes[at]) == OBJFILE_RECORD_CHUNK)
            firstRecordEnd = at + length;
        at += length;
    }
    ASSERT_NE(firstRecordEnd, 0u);
    bytes.resize(firstRecordEnd);
    files.push_back(ProcessTempPath("root_cut.bin"));
    std::string cut = files.back();
    PutBytes(cut, bytes);
    Class_ID last;
    ASSERT_TRUE(ObjFileRootClass(cut.c_str(), last));
    ASSERT_EQ(last, PARAMETERBLOCK_CLASS_ID) << "the cut file ends with a whole block";

    struct Case {
        const char *what;
        std::string path;
    } cases[] = {
        {"cut after the nested block", cut},
        {"a parameter of another type", Saved("root_other.bin", otherRows, kVersion)},
        {"no group", Saved("root_no_group.bin", olderRows, kVersion)},
        {"the group alone, of an older version", Saved("root_group.bin", innerRows, kVersion - 1, 30)},
    };
    // Saving shared the files' value with the class; now the class has one of its own.
    held->SetValue(20, 0, 1.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ParameterBlock *block = nullptr;
        std::vector<std::string> errors;
        EXPECT_EQ(Load(c.path, &block, errors), SETTINGS_FAILED);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(errors, std::vector<std::string>{"File couldn't be loaded !"});
        EXPECT_FLOAT_EQ(held->GetFloat(20), 1.0f) << "the class's shared value stays";
    }

    // The whole file is taken, and its shared value becomes the class's.
    ParameterBlock *block = nullptr;
    std::vector<std::string> errors;
    ASSERT_EQ(Load(whole, &block, errors), SETTINGS_LOADED);
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(block, nullptr);
    Owner taker(kOwnerClass, block);
    EXPECT_FLOAT_EQ(block->GetFloat(31), 4.0f);
    EXPECT_FLOAT_EQ(held->GetFloat(20), 9.0f);
}

// A root of another version is any layout the plug-in's conversion takes (an
// older one) or refuses itself (a newer one).
TEST_F(SettingsRoot, OlderAndNewerRootsAreLeftToThePlugin) {
    struct Case {
        const char *what;
        ParameterDesc *rows;
        int version;
    } cases[] = {
        {"an older layout", olderRows, kVersion - 1},
        {"a newer one", otherRows, kVersion + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Saved("root_version.bin", c.rows, c.version);
        ParameterBlock *block = nullptr;
        std::vector<std::string> errors;
        ASSERT_EQ(Load(path, &block, errors), SETTINGS_LOADED);
        EXPECT_TRUE(errors.empty());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(int(block->GetVersion()), c.version);
        block->DeleteThis();
    }
}
