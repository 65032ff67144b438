// A settings file's root is held for a moment while it is checked, then
// taken by the plug-in's object: its nested blocks carry the object's class
// as a block made by the object does, so what was loaded saves again as it
// came, and a second round gives the same file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/chunk_bytes.h"
#include "ParamBlockFixture.h"
#include "support/whole_file.h"
#include "host/lefields.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlockHold.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

const Class_ID kSystemClass(0x7E30, 0x0001);
const unsigned long kType = 0x9010;

ParameterDesc groupRows[] = {FloatRow(31, 1, "Depth", 0.0f, 10.0f), Row(PARAM_INT, 32, 0, "Steps", 0, 9), EndRow()};
ParameterDesc rootRows[] = {FloatRow(1, 1, "Size", 0.0f, 100.0f), GroupRow(30, "Group", groupRows, 4),
                            GroupRow(40, "Other", groupRows, 4), EndRow()};

std::string TempFile(const char *name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

Bytes SaveGraph(ParameterBlock *root, const std::string &path) {
    IObjSave save;
    std::string p = path;
    EXPECT_EQ(save.Open(&p[0], kType), IO_OK);
    EXPECT_EQ(save.Save(root, nullptr), IO_OK);
    save.Close();
    return WholeFile(path);
}

// Loads the file's root as a plug-in takes a settings file: held by a
// holder of no class while it is looked at, then referenced by the system.
ParameterBlock *LoadInto(const Bytes &file, const std::string &path, Owner &system) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    std::string p = path;
    IObjLoad load;
    if (load.Open(&p[0], kType, nullptr) != IO_OK)
        return nullptr;
    ReferenceTarget *root = load.Load(nullptr);
    load.Close();
    if (!root || root->ClassID() != PARAMETERBLOCK_CLASS_ID)
        return nullptr;
    ParameterBlock *block = static_cast<ParameterBlock *>(root);
    ParameterBlockHold hold(block);
    system.ReplaceReference(0, block);
    return block;
}

// Where the words of the parameter chunks of every block record lie, at
// offset within each chunk's body.
std::vector<size_t> ParameterWords(const Bytes &b, size_t offset) {
    std::vector<size_t> at;
    auto walk = [&b](size_t from, size_t to, auto visit) {
        while (from + 6 <= to) {
            size_t n = lefields::Decode<uint32_t>(&b[from + 2]);
            if (n < 6 || from + n > to)
                return;
            visit(lefields::Decode<uint16_t>(&b[from]), from + 6, from + n);
            from += n;
        }
    };
    walk(0, b.size(), [&](USHORT id, size_t body, size_t end) {
        if (id != OBJFILE_RECORD_CHUNK)
            return;
        walk(body, end, [&](USHORT sub, size_t data, size_t dataEnd) {
            if (sub != OBJFILE_DATA_CHUNK)
                return;
            walk(data, dataEnd, [&](USHORT chunk, size_t p, size_t) {
                if (chunk == 0x2002)
                    at.push_back(p + offset);
            });
        });
    });
    return at;
}

}  // namespace

TEST(OwnerClassFiles, ALoadedSettingsRootSavesAsItCameAndAgainTheSame) {
    GetClassDirectory().AddClass(GetParameterBlockRefClassDesc());
    GetClassDirectory().AddClass(GetRefTargetParameterClassDesc());
    std::string path = TempFile("owner_class_files.bin");
    Bytes original;
    {
        ParameterBlock *b = CreateParameterBlock(0, rootRows, 4);
        Owner system(kSystemClass, b);
        b->SetValue(31, 0, 2.5f);
        ASSERT_EQ(b->GetParameterBlock(30)->GetOwnerClassID(), kSystemClass);
        original = SaveGraph(b, path);
    }
    {
        Owner system(kSystemClass);
        ParameterBlock *b = LoadInto(original, path, system);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetOwnerClassID(), kSystemClass);
        for (int pid : {30, 40})
            EXPECT_EQ(b->GetParameterBlock(pid)->GetOwnerClassID(), kSystemClass) << pid;
        EXPECT_EQ(SaveGraph(b, path), original);
    }

    // Changed words of the files' parameter records (the static switch on,
    // damaged order keys; a static word other than 0 or 1 is refused, see
    // ParamBlockIO): whatever loads saves a file that the next round saves alike.
    struct Case {
        const char *what;
        size_t offset;  // in the parameter chunk's body
        uint32_t value;
    } cases[] = {
        {"static word 1", 20, 1},
        {"order key 0", 16, 0},
        {"order key -1", 16, 0xFFFFFFFF},
        {"order key past the others", 16, 0x7FFFFFFF},
    };
    for (const Case &c : cases) {
        std::vector<size_t> words = ParameterWords(original, c.offset);
        ASSERT_EQ(words.size(), 7u) << "a size, two groups and their four parameters";
        for (size_t k = 0; k < words.size(); ++k) {
            SCOPED_TRACE(std::string(c.what) + " in parameter record " + std::to_string(k));
            Bytes damaged = original;
            lefields::Encode<uint32_t>(&damaged[words[k]], c.value);
            Bytes first, second;
            {
                Owner system(kSystemClass);
                ParameterBlock *b = LoadInto(damaged, path, system);
                if (!b)
                    continue;  // refused: nothing to save
                first = SaveGraph(b, path);
            }
            {
                Owner system(kSystemClass);
                ParameterBlock *b = LoadInto(first, path, system);
                ASSERT_NE(b, nullptr) << "what was saved loads again";
                second = SaveGraph(b, path);
            }
            EXPECT_EQ(second, first);
        }
    }
    std::remove(path.c_str());
}
