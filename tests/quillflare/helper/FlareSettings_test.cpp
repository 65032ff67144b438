// Settings files of a cluster's look: what they hold and what the loader
// refuses, the folder and help file in the registry, and the file dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/Mutator.h"
#include "host/ioapi.h"
#include "quillflare/helper/FlareObjectDlg.h"
#include "quillflare/helper/FlareSettings.h"
#include "resources/quillflare/resource.h"
#include "vantor/core/Bits.h"
#include "support/temp_path.h"
#include "support/dialog_answerer.h"
#include "support/whole_file.h"
#include "tests/quillflare/FlareRollupFixture.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ObjFile.h"
#include "vantor/interface/SettingsFiles.h"

namespace {

// An object whose class counts the objects made of it, saved as a file's root.
int madeCounters = 0;
const Class_ID kCounterClass(0x5C0117E2, 0x0B1E55ED);

class Counter : public ReferenceTarget {
public:
    Counter() { ++madeCounters; }
    Class_ID ClassID() override { return kCounterClass; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    void DeleteThis() override { delete this; }
};

class CounterDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void *Create(int) override { return new Counter; }
    const char *ClassName() override { return "Counter"; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return kCounterClass; }
    const char *Category() override { return ""; }
} counterDesc;

class FlareSettingsTest : public FlareRollupScene {
protected:
    void TearDown() override {
        for (const std::string &f : files)
            std::remove(f.c_str());
        FlareRollupScene::TearDown();
    }
    std::string File(const char *name) {
        files.push_back(ProcessTempPath(name));
        return files.back();
    }
    // Writes root as an object-graph file of the given type.
    static void Write(ReferenceTarget *root, const std::string &path, unsigned long type) {
        IObjSave save;
        std::string p = path;
        ASSERT_EQ(save.Open(&p[0], type), IO_OK);
        ASSERT_EQ(save.Save(root, nullptr), IO_OK);
        save.Close();
    }
    std::vector<std::string> files;
};

TEST_F(FlareSettingsTest, ALookComesBackWholeAndThePagesShowTheLoadedBlock) {
    FlareObject *h = SelectedHelper();
    ParameterBlock *look = h->GetLookBlock();
    look->SetValue(PID_PARTICLE_RADIUS, 0, 31.0f);
    look->SetValue(PID_FRACTAL_TYPE, 0, 2);
    look->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    look->GetAColorGradient(PID_PARTICLE_GRADIENT)->SetColor(0.25f, Color(0.0f, 1.0f, 0.0f));
    std::string path = File("flare_round.nbl");
    ASSERT_EQ(SaveFlareSettings(h, path.c_str()), 1);

    FlareObject *other = SelectedHelper();
    other->SetRollupMask(0xFF);
    Open(other);
    ASSERT_EQ(LoadFlareSettings(other, path.c_str()), 1);
    ParameterBlock *loaded = other->GetLookBlock();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, look);
    EXPECT_FLOAT_EQ(loaded->GetFloat(PID_PARTICLE_RADIUS, 0), 31.0f);
    EXPECT_EQ(loaded->GetInt(PID_FRACTAL_TYPE, 0), 2);
    EXPECT_EQ(loaded->GetAColorGradient(PID_PARTICLE_GRADIENT)->GetColor(0.25f).g, 1.0f);
    for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i)
        EXPECT_EQ(Map(i)->getIPBlock(), static_cast<IParamArray *>(loaded)) << i;
    // The setup text follows the loaded mode at once.
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_SETUP), "Setup Effect");
    // The loaded "Shadow Color Filter" is still the one value of every helper.
    look->SetValue(PID_SHADOW_COLOR_FILTER, 0, 0);
    EXPECT_EQ(loaded->GetInt(PID_SHADOW_COLOR_FILTER, 0), 0);
    loaded->SetValue(PID_SHADOW_COLOR_FILTER, 0, 1);
    EXPECT_EQ(look->GetInt(PID_SHADOW_COLOR_FILTER, 0), 1);
    // The value is the module's, not the scene's: later helpers of this
    // process would start with it.
    loaded->SetValue(PID_SHADOW_COLOR_FILTER, 0, 0);
}

uint32_t Word(const std::vector<BYTE> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void PutWord(std::vector<BYTE> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = BYTE(v >> (8 * i));
}

// Where the data of the first chunk of id inside [from, to) begins; 0 when none.
size_t FindChunk(const std::vector<BYTE> &b, size_t from, size_t to, USHORT id) {
    while (from + 6 <= to) {
        USHORT at = USHORT(b[from] | b[from + 1] << 8);
        uint32_t length = Word(b, from + 2);
        if (length < 6)
            return 0;
        if (at == id)
            return from + 6;
        from += length;
    }
    return 0;
}

// Where the reference list of a settings file's last record, its root
// block's, begins; 0 when none.
size_t RootReferences(const std::vector<BYTE> &b) {
    size_t root = 0;
    for (size_t at = 0; at + 6 <= b.size(); at += Word(b, at + 2))
        if (b[at] == 0xFE && b[at + 1] == 0xFF)
            root = at;
    return FindChunk(b, root + 6, root + Word(b, root + 2), OBJFILE_REFS_CHUNK);
}

// A root's reference list longer than its chunk fails the load after every
// other block has loaded.
void SpoilRootReferences(std::vector<BYTE> &b) {
    size_t refs = RootReferences(b);
    ASSERT_NE(refs, 0u);
    PutWord(b, refs, 0x7FFFFFFF);
}

// The record that the root block's first reference names, made a record of
// a class no program has: the load meets a bare object of its own where the
// look keeps the wrapper of its first group.
void ForeignFirstReference(std::vector<BYTE> &b) {
    size_t refs = RootReferences(b);
    ASSERT_NE(refs, 0u);
    ASSERT_GT(Word(b, refs), 0u);
    uint32_t first = Word(b, refs + 4);
    for (size_t at = 0; at + 6 <= b.size(); at += Word(b, at + 2)) {
        size_t cls =
            b[at] == 0xFE && b[at + 1] == 0xFF ? FindChunk(b, at + 6, at + Word(b, at + 2), OBJFILE_CLASS_CHUNK) : 0;
        if (cls && Word(b, cls) == first) {
            PutWord(b, cls + 12, 0x0BADC1A5);
            return;
        }
    }
    FAIL() << "no record of id " << first;
}

// The root block's version: in the last block header of the file.
void SetRootVersion(std::vector<BYTE> &b, uint32_t version) {
    const BYTE header[] = {0x01, 0x20, 0x22, 0, 0, 0, 0x26, 0, 0, 0};
    auto at = std::find_end(b.begin(), b.end(), header, header + sizeof header);
    ASSERT_NE(at, b.end());
    PutWord(b, size_t(at - b.begin()) + sizeof header, version);
}

// What the loader refuses leaves the helper's block as it was, and the one
// "Shadow Color Filter" of every helper with it.
TEST_F(FlareSettingsTest, RefusedFilesChangeNothing) {
    FlareObject *h = SelectedHelper();
    ParameterBlock *look = h->GetLookBlock();
    look->SetValue(PID_PARTICLE_RADIUS, 0, 5.0f);
    // Files of a look whose filter is on, refused after its block has loaded.
    ASSERT_EQ(look->IsStatic(PID_SHADOW_COLOR_FILTER), 1);
    look->SetValue(PID_SHADOW_COLOR_FILTER, 0, 1);
    std::string spoiled = File("flare_spoiled.nbl");
    std::string newerLook = File("flare_newer_look.nbl");
    std::string foreignGroup = File("flare_foreign_group.nbl");
    ASSERT_EQ(SaveFlareSettings(h, spoiled.c_str()), 1);
    std::vector<BYTE> bytes = WholeFile(spoiled);
    std::vector<BYTE> newerBytes = bytes;
    std::vector<BYTE> foreignBytes = bytes;
    ForeignFirstReference(foreignBytes);
    ASSERT_TRUE(PutWholeFile(foreignGroup, foreignBytes));
    SpoilRootReferences(bytes);
    ASSERT_TRUE(PutWholeFile(spoiled, bytes));
    SetRootVersion(newerBytes, FLARE_BLOCK_VERSION + 1);
    ASSERT_TRUE(PutWholeFile(newerLook, newerBytes));
    look->SetValue(PID_SHADOW_COLOR_FILTER, 0, 0);
    FlareObject *other = AddHelper();

    std::string newer = File("flare_newer.nbl");
    ParameterBlock *v20 = CreateParameterBlock(0, GetFlareGroupTable(), 20);
    v20->SetValue(PID_PARTICLE_RADIUS, 0, 50.0f);
    Write(v20, newer, FLARE_SETTINGS_FILE_TYPE);
    v20->DeleteThis();
    std::string particles = File("flare_particles.nbl");
    Write(look, particles, 0x9010);
    std::string truncated = File("flare_truncated.nbl");
    Write(look, truncated, FLARE_SETTINGS_FILE_TYPE);
    {
        std::vector<BYTE> whole = WholeFile(truncated);
        ASSERT_GT(whole.size(), 9u);
        whole.resize(whole.size() - 9);
        ASSERT_TRUE(PutWholeFile(truncated, whole));
    }
    struct Case {
        std::string path;
        std::vector<std::string> messages;
    } cases[] = {
        {newer, {"File couldn't be loaded !\n(Newer Version)"}},
        {particles, {"File couldn't be loaded !"}},
        {truncated, {"File couldn't be loaded !"}},
        {ProcessTempPath("flare_missing.nbl"), {"File couldn't be loaded !"}},
        {spoiled, {"File couldn't be loaded !"}},
        {newerLook, {"File couldn't be loaded !\n(Newer Version)"}},
        {foreignGroup, {"File couldn't be loaded !"}},
    };
    for (const Case &c : cases) {
        DialogAnswerer answers;
        for (size_t i = 0; i < 2; ++i)
            answers.Answer(IDOK);
        EXPECT_EQ(LoadFlareSettings(h, c.path.c_str()), 0) << c.path;
        std::vector<std::string> seen;
        for (const auto &d : answers.Dialogs())
            if (d.caption == "Error")
                seen.push_back(d.text);
        EXPECT_EQ(seen, c.messages) << c.path;
        EXPECT_EQ(h->GetLookBlock(), look) << c.path;
        EXPECT_FLOAT_EQ(look->GetFloat(PID_PARTICLE_RADIUS, 0), 5.0f) << c.path;
        EXPECT_EQ(look->GetInt(PID_SHADOW_COLOR_FILTER, 0), 0) << c.path;
        EXPECT_EQ(other->GetLookBlock()->GetInt(PID_SHADOW_COLOR_FILTER, 0), 0) << c.path;
    }
    // The same look whole, and as a look of the version before, which the
    // load brings to the current one: its filter is every helper's.
    std::string whole = File("flare_whole.nbl");
    for (uint32_t version : {uint32_t(FLARE_BLOCK_VERSION), uint32_t(FLARE_BLOCK_VERSION - 1)}) {
        h->GetLookBlock()->SetValue(PID_SHADOW_COLOR_FILTER, 0, 0);
        SetRootVersion(newerBytes, version);
        ASSERT_TRUE(PutWholeFile(whole, newerBytes));
        ASSERT_EQ(LoadFlareSettings(h, whole.c_str()), 1) << version;
        EXPECT_EQ(h->GetLookBlock()->GetVersion(), DWORD(FLARE_BLOCK_VERSION)) << version;
        EXPECT_EQ(h->GetLookBlock()->GetInt(PID_SHADOW_COLOR_FILTER, 0), 1) << version;
        EXPECT_EQ(other->GetLookBlock()->GetInt(PID_SHADOW_COLOR_FILTER, 0), 1) << version;
    }
}

// A file whose root is no parameter block is dropped without a message, and
// none of its objects is made.
TEST_F(FlareSettingsTest, AForeignRootIsDroppedBeforeItsObjectsAreMade) {
    GetClassDirectory().AddClass(&counterDesc);
    FlareObject *h = SelectedHelper();
    ParameterBlock *look = h->GetLookBlock();
    std::string path = File("flare_foreign.nbl");
    auto *root = new Counter;
    Write(root, path, FLARE_SETTINGS_FILE_TYPE);
    root->DeleteThis();
    madeCounters = 0;
    DialogAnswerer answers;
    EXPECT_EQ(LoadFlareSettings(h, path.c_str()), 0);
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(madeCounters, 0);
    EXPECT_EQ(h->GetLookBlock(), look);
}

// A look of an older version keeps its values; what it lacks gets its default.
ParameterDesc oldGlobals[] = {
    ParameterDesc(0, PID_PARTICLE_RADIUS, 1, "Particle Radius", ftoi(0.0f), ftoi(1e30f)),
    ParameterDesc(1, PID_RENDER_MODE, 0, "Render Mode", 0, 1),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};
ParameterDesc oldGroups[] = {
    ParameterDesc(7, PID_GLOBALS, 0, "Globals", 0, 18, oldGlobals),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

TEST_F(FlareSettingsTest, AnOlderLookKeepsItsValuesAndGetsTheDefaultsOfWhatItLacks) {
    FlareObject *h = SelectedHelper();
    h->GetLookBlock()->SetValue(PID_DETAIL, 0, 9.0f);
    ParameterBlock *old = CreateParameterBlock(0, oldGroups, 18);
    old->SetValue(PID_PARTICLE_RADIUS, 0, 42.0f);
    old->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    std::string path = File("flare_old.nbl");
    Write(old, path, FLARE_SETTINGS_FILE_TYPE);
    old->DeleteThis();
    ASSERT_EQ(LoadFlareSettings(h, path.c_str()), 1);
    ParameterBlock *look = h->GetLookBlock();
    EXPECT_EQ(look->GetVersion(), DWORD(FLARE_BLOCK_VERSION));
    EXPECT_FLOAT_EQ(look->GetFloat(PID_PARTICLE_RADIUS, 0), 42.0f);
    EXPECT_EQ(look->GetInt(PID_RENDER_MODE, 0), FLARE_MODE_EFFECT);
    EXPECT_FLOAT_EQ(look->GetFloat(PID_DETAIL, 0), 4.0f);
    EXPECT_FLOAT_EQ(look->GetFloat(PID_FAR_DISTANCE, 0), 200.0f);
    EXPECT_EQ(look->GetInt(PID_RECEIVE_SHADOWS, 0), 1);
    EXPECT_TRUE(look->IsStatic(PID_SHADOW_COLOR_FILTER));
}

// Files altered as the mutation run alters them (tests/fuzz/Mutator.h; its
// reader of these files checks that a refused file changes nothing and that
// what loads saves and loads again): what loads is a whole look no newer than
// the helper's own.
TEST_F(FlareSettingsTest, CutOrAlteredFilesLoadWholeOrNotAtAll) {
    FlareObject *h = SelectedHelper();
    std::string seed = File("flare_seed.nbl");
    h->GetLookBlock()->SetValue(PID_INTENSITY, 0, 3.0f);
    ASSERT_EQ(SaveFlareSettings(h, seed.c_str()), 1);
    const std::vector<Bytes> seeds = {WholeFile(seed)};
    ASSERT_GT(seeds[0].size(), 100u);
    std::string path = File("flare_mutant.nbl");
    DialogAnswerer answers;  // ends the error boxes at once
    int loaded = 0, refused = 0;
    for (uint64_t input = 1; input <= 48; ++input) {
        ASSERT_TRUE(PutWholeFile(path, MutatedInput(seeds, &seeds, FLARE_SETTINGS_FILE_TYPE, input)));
        FlareObject *target = AddHelper();
        ParameterBlock *before = target->GetLookBlock();
        if (LoadFlareSettings(target, path.c_str())) {
            ++loaded;
            ASSERT_NE(target->GetLookBlock(), nullptr) << input;
            EXPECT_LE(target->GetLookBlock()->GetVersion(), DWORD(FLARE_BLOCK_VERSION)) << input;
        } else {
            ++refused;
            EXPECT_EQ(target->GetLookBlock(), before) << input;
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(FlareSettingsTest, TheExtensionIsAddedOnlyWhereItFits) {
    struct Case {
        std::string name;
        size_t extOffset;
        size_t size;
        bool ok;
        std::string result;
    } cases[] = {
        {"look", 0, 256, true, "look.nbl"},
        {"look", 4, 256, true, "look.nbl"},
        {"look.txt", 5, 256, true, "look.txt"},
        {std::string(251, 'a'), 0, 256, true, std::string(251, 'a') + ".nbl"},
        {std::string(252, 'a'), 0, 256, false, std::string(252, 'a')},
        {std::string(255, 'a'), 255, 256, false, std::string(255, 'a')},
    };
    for (const Case &c : cases) {
        char name[300];
        std::memset(name, 'x', sizeof name);
        std::strcpy(name, c.name.c_str());
        EXPECT_EQ(AddSettingsExtension(name, c.size, c.extOffset, FLARE_SETTINGS_EXT), c.ok) << c.name.size();
        EXPECT_EQ(std::string(name), c.result) << c.name.size();
        EXPECT_EQ(name[c.size], 'x') << "written past the buffer";
    }
}

// All registry values of this module live in this one case: the processes
// that run the cases side by side share the registry.
TEST_F(FlareSettingsTest, TheFolderAndTheHelpFileLiveInTheRegistry) {
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, FLARE_REGISTRY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegDeleteValueA(key, "QFlare-SettingPath");
    RegDeleteValueA(key, "HelpFile-Quillflare");
    char folder[256] = "untouched";
    EXPECT_EQ(ReadSettingPath(folder), 1);
    EXPECT_STREQ(folder, "untouched");

    ip->SetDir(APP_HELP_DIR, "C:\\help");
    EXPECT_STREQ(GetHelpFilePath(), "C:\\help\\Quillflare.CHM");
    ip->SetDir(APP_HELP_DIR, "C:\\help\\");
    EXPECT_STREQ(GetHelpFilePath(), "C:\\help\\Quillflare.CHM");
    const char named[] = "Other.chm";
    ASSERT_EQ(
        RegSetValueExA(key, "helpfile-quillflare", 0, REG_SZ, reinterpret_cast<const BYTE *>(named), sizeof named),
        ERROR_SUCCESS);
    EXPECT_STREQ(GetHelpFilePath(), "C:\\help\\Other.chm");
    // A help folder too long for the buffer is cut, never overrun.
    ip->SetDir(APP_HELP_DIR, std::string(300, 'h').c_str());
    EXPECT_EQ(std::strlen(GetHelpFilePath()), 255u);
    RegDeleteValueA(key, "helpfile-quillflare");

    // A save through the file dialog appends the extension and stores the
    // folder. The file dialogs move the current folder: it is put back.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    FlareObject *h = SelectedHelper();
    h->GetLookBlock()->SetValue(PID_INTENSITY, 0, 2.5f);
    Open(h);
    std::string base = File("flare_dialog");
    files.push_back(base + ".nbl");
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, base);
        EXPECT_EQ(GetFlareObjectDlg()->SaveSettingFile(Page(FLARE_ROLLUP_GLOBALS)), 1);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Save Nimbrel-File");
    }
    EXPECT_EQ(GetFileAttributesA((base + ".nbl").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    std::string dir = base.substr(0, base.rfind('\\') + 1);
    EXPECT_EQ(ReadSettingPath(folder), 1);
    EXPECT_EQ(std::string(folder), dir);
    // And a load through its dialog brings the look back.
    h->GetLookBlock()->SetValue(PID_INTENSITY, 0, 1.0f);
    StoreSettingPath("C:\\elsewhere\\");
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, base + ".nbl");
        EXPECT_EQ(GetFlareObjectDlg()->LoadSettingFile(Page(FLARE_ROLLUP_GLOBALS)), 1);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Load Nimbrel-File");
    }
    EXPECT_FLOAT_EQ(h->GetLookBlock()->GetFloat(PID_INTENSITY, 0), 2.5f);
    EXPECT_EQ(ReadSettingPath(folder), 1);
    EXPECT_EQ(std::string(folder), dir);
    // Cancel stores nothing.
    StoreSettingPath("C:\\elsewhere\\");
    {
        DialogAnswerer answers;
        answers.Answer(IDCANCEL);
        EXPECT_EQ(GetFlareObjectDlg()->LoadSettingFile(Page(FLARE_ROLLUP_GLOBALS)), 0);
    }
    EXPECT_EQ(ReadSettingPath(folder), 1);
    EXPECT_STREQ(folder, "C:\\elsewhere\\");
    // The load dialog opens a name as typed: without its extension it names
    // no file, though the one with ".nbl" is there.
    h->GetLookBlock()->SetValue(PID_INTENSITY, 0, 1.0f);
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, base);
        answers.Answer(IDOK);
        EXPECT_EQ(GetFlareObjectDlg()->LoadSettingFile(Page(FLARE_ROLLUP_GLOBALS)), 0);
        ASSERT_EQ(answers.Dialogs().size(), 2u);
        EXPECT_EQ(answers.Dialogs()[1].caption, "Error");
        EXPECT_EQ(answers.Dialogs()[1].text, "File couldn't be loaded !");
    }
    EXPECT_FLOAT_EQ(h->GetLookBlock()->GetFloat(PID_INTENSITY, 0), 1.0f);
    EXPECT_EQ(ReadSettingPath(folder), 1);
    EXPECT_STREQ(folder, "C:\\elsewhere\\");
    RegDeleteValueA(key, "QFlare-SettingPath");
    RegCloseKey(key);
    SetCurrentDirectoryA(cwd);
}

}  // namespace
