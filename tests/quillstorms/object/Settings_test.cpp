// Settings files of a particle system, the reset to defaults and the help
// file path: what a file brings back, what the loader refuses, the older
// layouts and the catalogue's limits, the open pages rebound before the old
// block goes, and the registry with the real file dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/patternmaps.h"
#include "quillstorms/ui/LoadSaveRollupDlg.h"
#include "quillstorms/object/QuillstormsSettings.h"
#include "resources/quillstorms/LoadSaveResources.h"
#include "fuzz/Mutator.h"
#include "support/dialog_answerer.h"
#include "support/temp_path.h"
#include "support/whole_file.h"
#include "tests/support/current_folder.h"
#include "tests/quillstorms/DefaultTable.h"
#include "tests/quillstorms/ParticleFixture.h"
#include "tests/quillstorms/SettingsRegistryLock.h"
#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ObjFile.h"
#include "vantor/interface/Parammap.h"

namespace {

// A map whose own chunks cannot be written.
class UnsavableMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5C0217, 1); }
    IOResult Save(ISave *) override { return IO_ERROR; }
};

// Records, whenever its page shows values, which block the page shows and
// which block the system still holds.
class PageWatcher final : public ParamMapUserDlg {
public:
    explicit PageWatcher(QuillstormsObject *o) : object(o) {}
    BOOL DlgProc(TimeValue, ParamMap *map, HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == PMC_MAPPED) {
            shown.push_back(map->getIPBlock());
            held.push_back(object->GetBlock());
        }
        return msg == WM_INITDIALOG ? 1 : 0;  // 0 would have the map let go of it
    }
    void DeleteThis() override { delete this; }
    QuillstormsObject *object;
    std::vector<IParamArray *> shown;
    std::vector<ParameterBlock *> held;
};

// Writes root as an object-graph file of the given type.
void WriteGraph(ReferenceTarget *root, const std::string &path, unsigned long type) {
    IObjSave save;
    std::string p = path;
    ASSERT_EQ(save.Open(&p[0], type), IO_OK);
    ASSERT_EQ(save.Save(root, nullptr), IO_OK);
    save.Close();
}

// The error boxes a run of the settings code showed.
std::vector<std::string> Errors(const DialogAnswerer &answers) {
    std::vector<std::string> texts;
    for (const auto &d : answers.Dialogs())
        if (d.caption == "Error")
            texts.push_back(d.text);
    return texts;
}

class SettingsTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // The library's classes, as the host registers them: a file's blocks
        // and values are made by class.
        HMODULE vantor = GetModuleHandleA("vantor.dlu");
        auto number = reinterpret_cast<int (*)()>(GetProcAddress(vantor, "LibNumberClasses"));
        auto desc = reinterpret_cast<ClassDesc *(*)(int)>(GetProcAddress(vantor, "LibClassDesc"));
        ASSERT_TRUE(number && desc);
        for (int i = 0, n = number(); i < n; ++i)
            GetClassDirectory().AddClass(desc(i));
    }
    void TearDown() override {
        for (ParamMap *&map : QuillstormsRollups::maps) {
            if (map)
                DestroyParamMap(map);
            map = nullptr;
        }
        if (page)
            DestroyWindow(page);
        for (const std::string &f : files)
            std::remove(f.c_str());
        ParticleTest::TearDown();
    }
    std::string File(const char *name) {
        files.push_back(ProcessTempPath(name));
        std::remove(files.back().c_str());
        return files.back();
    }
    // A page showing the system's block, watched.
    PageWatcher *OpenPage(QuillstormsObject *o) {
        page = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ParamMap *map = CreateParamMap(nullptr, 0, static_cast<IParamArray *>(o->GetBlock()), nullptr, page);
        EXPECT_NE(map, nullptr);
        auto *watcher = new PageWatcher(o);
        map->setUserDlgClass(watcher);
        QuillstormsRollups::maps[ROLLUP_MAIN] = map;
        return watcher;
    }
    std::vector<std::string> files;
    HWND page = nullptr;
};

TEST_F(SettingsTest, AFileBringsBackTheBlockIntoTheOpenPagesBeforeTheOldBlockGoes) {
    block()->SetValue(PID_COUNT, 0, 1234);
    block()->SetValue(PID_SIZE, 0, 2.5f);
    block()->SetValue(PID_MANUAL_UPDATE, 0, 1);
    block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, 5);
    block()->GetAColorGradient(PID_LIFE_MASK_GRADIENT)->SetAlpha(0.4f, 0.75f);
    auto *checker = new Checker;
    checker->color1 = Color(1.0f, 0.0f, 0.0f);
    block()->SetValue(PID_LIFE_MASK, 0, checker);
    std::string path = File("round.qsa");
    ASSERT_EQ(SaveQuillstormsSettings(obj, path.c_str()), 1);

    QuillstormsObject *other = new QuillstormsObject;
    Listener hold;
    hold.MakeRefByID(FOREVER, 0, other);
    ParameterBlock *old = other->GetBlock();
    PageWatcher *watcher = OpenPage(other);
    watcher->shown.clear();
    watcher->held.clear();
    for (int s = 0; s < STAGE_COUNT; ++s)
        EmitterSamplerSetup::Stage(other, s, FOREVER);
    other->valid = TRUE;
    ASSERT_EQ(LoadQuillstormsSettings(other, path.c_str()), 1);

    ParameterBlock *loaded = other->GetBlock();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, old);
    EXPECT_EQ(loaded->GetVersion(), DWORD(kQuillstormsBlockVersion));
    EXPECT_EQ(loaded->GetInt(PID_COUNT), 1234);
    EXPECT_FLOAT_EQ(loaded->GetFloat(PID_SIZE), 2.5f);
    EXPECT_FLOAT_EQ(loaded->GetAColorGradient(PID_LIFE_MASK_GRADIENT)->GetAlpha(0.4f), 0.75f);
    Texmap *map = loaded->GetTexmap(PID_LIFE_MASK);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->ClassID(), CHECKER_CLASS_ID);
    EXPECT_NE(map, static_cast<Texmap *>(checker));
    // The page was pointed at the loaded block while the old one was still held.
    ASSERT_EQ(watcher->shown.size(), 1u);
    EXPECT_EQ(watcher->shown[0], static_cast<IParamArray *>(loaded));
    EXPECT_EQ(watcher->held[0], old);
    EXPECT_EQ(QuillstormsRollups::maps[ROLLUP_MAIN]->getIPBlock(), static_cast<IParamArray *>(loaded));
    // The switches the object keeps are those of the loaded block; every cache went.
    EXPECT_TRUE(other->IsManualMode());
    EXPECT_EQ(other->viewport.DisplayType(), 5);
    EXPECT_FALSE(other->valid);
    for (int s = 0; s < STAGE_COUNT; ++s)
        EXPECT_TRUE(other->sampler.StageValidity(s).Empty()) << s;
    DestroyParamMap(QuillstormsRollups::maps[ROLLUP_MAIN]);
    QuillstormsRollups::maps[ROLLUP_MAIN] = nullptr;
}

// What the loader refuses leaves the system's block and its values as they were.
TEST_F(SettingsTest, RefusedFilesChangeNothing) {
    block()->SetValue(PID_COUNT, 0, 77);
    ParameterBlock *before = block();

    std::string wrongType = File("wrong_type.qsa");
    WriteGraph(block(), wrongType, 0x8010);
    std::string empty = File("empty.qsa");
    ASSERT_TRUE(PutWholeFile(empty, {}));
    std::string cut = File("cut.qsa");
    WriteGraph(block(), cut, QUILLSTORMS_SETTINGS_FILE_TYPE);
    std::vector<BYTE> whole = WholeFile(cut);
    whole.resize(whole.size() - 9);
    ASSERT_TRUE(PutWholeFile(cut, whole));
    std::string foreign = File("foreign.qsa");
    NamedMap notABlock;
    WriteGraph(&notABlock, foreign, QUILLSTORMS_SETTINGS_FILE_TYPE);
    // A current block whose "Size" is no float: another layout under the same version.
    std::string layout = File("layout.qsa");
    ParameterDesc rows[] = {ParameterDesc(PARAM_INT, PID_SIZE, 0, "Size", 0, 10),
                            ParameterDesc(-1, 0, 0, nullptr, 0, 0)};
    ParameterBlock *odd = CreateParameterBlock(0, rows, kQuillstormsBlockVersion);
    WriteGraph(odd, layout, QUILLSTORMS_SETTINGS_FILE_TYPE);
    odd->DeleteThis();

    struct Case {
        std::string path;
        std::vector<std::string> errors;
    } cases[] = {
        {wrongType, {"File couldn't be loaded !"}},
        {empty, {"File couldn't be loaded !"}},
        {cut, {"File couldn't be loaded !"}},
        {ProcessTempPath("missing.qsa"), {"File couldn't be loaded !"}},
        {foreign, {}},
        {layout, {"File couldn't be loaded !"}},
    };
    for (const Case &c : cases) {
        DialogAnswerer answers;
        answers.Answer(IDOK);
        answers.Answer(IDOK);
        EXPECT_EQ(LoadQuillstormsSettings(obj, c.path.c_str()), 0) << c.path;
        EXPECT_EQ(Errors(answers), c.errors) << c.path;
        EXPECT_EQ(block(), before) << c.path;
        EXPECT_EQ(block()->GetInt(PID_COUNT), 77) << c.path;
    }
}

TEST_F(SettingsTest, AnOlderBlockIsBroughtToTheCurrentLayoutWithItsValues) {
    // An early layout: a few parameters of the first group, version 30.
    ParameterDesc early[] = {ParameterDesc(PARAM_INT, PID_COUNT, 0, "Count", 1, 32767),
                             ParameterDesc(PARAM_FLOAT, PID_SPEED, 1, "Speed", ftoi(-1e30f), ftoi(1e30f)),
                             ParameterDesc(-1, 0, 0, nullptr, 0, 0)};
    ParameterBlock *old = CreateParameterBlock(0, early, 30);
    old->SetValue(PID_COUNT, 0, 321);
    old->SetValue(PID_SPEED, 0, 7.0f);
    std::string path = File("early.qsa");
    WriteGraph(old, path, QUILLSTORMS_SETTINGS_FILE_TYPE);
    old->DeleteThis();

    ASSERT_EQ(LoadQuillstormsSettings(obj, path.c_str()), 1);
    ParameterBlock *b = block();
    EXPECT_EQ(b->GetVersion(), DWORD(kQuillstormsBlockVersion));
    EXPECT_EQ(b->GetInt(PID_COUNT), 321);
    EXPECT_FLOAT_EQ(b->GetFloat(PID_SPEED), 7.0f);
    // What the early layout lacked starts at the defaults.
    ParameterBlock *defaults = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    SetQuillstormsDefaults(defaults);
    for (int pid : {int(PID_LIFE_TIME), int(PID_BIRTH_TYPE), int(PID_ROLLUP_FLAGS), int(PID_VIEWPORT_DISPLAY_TYPE)})
        EXPECT_EQ(b->GetInt(pid), defaults->GetInt(pid)) << pid;
    defaults->DeleteThis();
}

TEST_F(SettingsTest, LoadedValuesArePutInsideTheCatalogueLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int pid;
        bool isFloat;
        float written, expected;
    } cases[] = {
        {PID_COUNT, false, 0, 1},  // 1 .. 32767
        {PID_SHOT, false, 40000, 32767},
        {PID_BIRTH_TYPE, false, 9, 2},  // 0 .. 2
        {PID_FIRE, false, 5, 1},        // a switch
        {PID_LIFE_VARIATION, true, 250.0f, 100.0f},
        {PID_SPEED_VARIATION, true, nan, 0.0f},
        {PID_SIZE, true, 2.5f, 2.5f},  // inside: kept
    };
    for (const Case &c : cases) {
        if (c.isFloat)
            block()->SetValue(c.pid, 0, c.written);
        else
            block()->SetValue(c.pid, 0, int(c.written));
    }
    std::string path = File("limits.qsa");
    ASSERT_EQ(SaveQuillstormsSettings(obj, path.c_str()), 1);
    ASSERT_EQ(LoadQuillstormsSettings(obj, path.c_str()), 1);
    for (const Case &c : cases) {
        if (c.isFloat)
            EXPECT_FLOAT_EQ(block()->GetFloat(c.pid), c.expected) << c.pid;
        else
            EXPECT_EQ(block()->GetInt(c.pid), int(c.expected)) << c.pid;
    }
}

TEST_F(SettingsTest, DefaultAsksAndYesPutsAFreshBlockOfDefaultsInPlace) {
    block()->SetValue(PID_COUNT, 0, 999);
    block()->SetValue(PID_MANUAL_UPDATE, 0, 1);
    block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, 5);
    ASSERT_TRUE(obj->IsManualMode());
    ParameterBlock *before = block();
    PageWatcher *watcher = OpenPage(obj);
    LoadSaveRollupDlg *dlg = new LoadSaveRollupDlg(obj);
    HWND owner = page;
    {
        DialogAnswerer answers;
        answers.Answer(IDNO);
        EXPECT_EQ(dlg->DlgProc(0, nullptr, owner, WM_COMMAND, IDC_QSA_DEFAULT, 0), 1);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Request");
        EXPECT_EQ(answers.Dialogs()[0].text, "Do you really want to reset all Parameters ?");
        EXPECT_EQ(block(), before);
        EXPECT_EQ(block()->GetInt(PID_COUNT), 999);
    }
    watcher->shown.clear();
    watcher->held.clear();
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        EXPECT_EQ(dlg->DlgProc(0, nullptr, owner, WM_COMMAND, IDC_QSA_DEFAULT, 0), 2);
    }
    ParameterBlock *fresh = block();
    ASSERT_NE(fresh, before);
    ParameterBlock *defaults = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    SetQuillstormsDefaults(defaults);
    for (int pid : {int(PID_COUNT), int(PID_MANUAL_UPDATE), int(PID_VIEWPORT_DISPLAY_TYPE), int(PID_ROLLUP_FLAGS)})
        EXPECT_EQ(fresh->GetInt(pid), defaults->GetInt(pid)) << pid;
    EXPECT_FLOAT_EQ(fresh->GetFloat(PID_SIZE), defaults->GetFloat(PID_SIZE));
    defaults->DeleteThis();
    EXPECT_FALSE(obj->IsManualMode());
    EXPECT_EQ(obj->viewport.DisplayType(), fresh->GetInt(PID_VIEWPORT_DISPLAY_TYPE));
    ASSERT_EQ(watcher->shown.size(), 1u);
    EXPECT_EQ(watcher->shown[0], static_cast<IParamArray *>(fresh));
    EXPECT_EQ(watcher->held[0], before);
    dlg->DeleteThis();
}

// The "Default" button and a file written from the defaults both give every
// parameter its factory setting, "Map Type" with its third mode among them.
TEST_F(SettingsTest, TheResetAndARoundTripOfItGiveTheWholeTableOfDefaults) {
    block()->SetValue(PID_MAP_TYPE, 0, 0);
    block()->SetValue(PID_COUNT, 0, 999);
    block()->SetValue(PID_SIZE, 0, 3.0f);
    Point3 sideways(1.0f, 0.0f, 0.0f);
    block()->SetValue(PID_ALIGNMENT_VECTOR, 0, sideways);
    block()->GetAColorGradient(PID_SIZE_AGES_GRADIENT)->SetAlpha(0.3f, 0.5f);
    OpenPage(obj);
    LoadSaveRollupDlg *dlg = new LoadSaveRollupDlg(obj);
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        EXPECT_EQ(dlg->DlgProc(0, nullptr, page, WM_COMMAND, IDC_QSA_DEFAULT, 0), 2);
    }
    dlg->DeleteThis();
    {
        SCOPED_TRACE("after Default");
        ExpectDefaults(block());
    }
    std::string path = File("defaults.qsa");
    ASSERT_EQ(SaveQuillstormsSettings(obj, path.c_str()), 1);
    QuillstormsObject *other = new QuillstormsObject;
    Listener hold;
    hold.MakeRefByID(FOREVER, 0, other);
    other->GetBlock()->SetValue(PID_MAP_TYPE, 0, 1);
    ASSERT_EQ(LoadQuillstormsSettings(other, path.c_str()), 1);
    SCOPED_TRACE("after a save and a load");
    ExpectDefaults(other->GetBlock());
}

// Every value inside the catalogue's limits comes back from a file as it was
// written: each numeric row at its lowest and at its highest value, where
// "Map Type" reaches 2 (three modes behind a switch declared 0 to 1).
TEST_F(SettingsTest, ARoundTripKeepsEveryValueTheCatalogueAllows) {
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "highest" : "lowest");
        std::vector<std::pair<const ParameterDesc *, int>> ints;
        std::vector<std::pair<const ParameterDesc *, float>> floats;
        for (const ParameterDesc *g = QuillstormsParamDescs; g->type != -1; ++g)
            for (const ParameterDesc *r = g->nested; r->type != -1; ++r) {
                if (r->type == PARAM_INT || r->type == PARAM_BOOL) {
                    int hi = r->pid == PID_MAP_TYPE ? 2 : r->max;
                    ints.push_back({r, pass ? hi : r->min});
                } else if (r->type == PARAM_FLOAT) {
                    floats.push_back({r, pass ? itof(r->max) : itof(r->min)});
                }
            }
        for (auto &v : ints)
            block()->SetValue(v.first->pid, 0, v.second);
        for (auto &v : floats)
            block()->SetValue(v.first->pid, 0, v.second);
        // What the system holds after its own rules ("Per Emitter" puts the
        // amounts to 1) is what the file must bring back.
        EXPECT_EQ(block()->GetInt(PID_MAP_TYPE), pass ? 2 : 0);
        for (auto &v : ints)
            v.second = block()->GetInt(v.first->pid);
        for (auto &v : floats)
            v.second = block()->GetFloat(v.first->pid);
        std::string path = File(pass ? "highest.qsa" : "lowest.qsa");
        ASSERT_EQ(SaveQuillstormsSettings(obj, path.c_str()), 1);
        QuillstormsObject *other = new QuillstormsObject;
        Listener hold;
        hold.MakeRefByID(FOREVER, 0, other);
        ASSERT_EQ(LoadQuillstormsSettings(other, path.c_str()), 1);
        ParameterBlock *loaded = other->GetBlock();
        for (auto &v : ints)
            EXPECT_EQ(loaded->GetInt(v.first->pid), v.second) << v.first->name << " (pid " << v.first->pid << ")";
        for (auto &v : floats)
            EXPECT_EQ(loaded->GetFloat(v.first->pid), v.second) << v.first->name << " (pid " << v.first->pid << ")";
    }
}

// Files altered as the mutation run alters them (tests/fuzz/Mutator.h; its
// reader of these files checks that a refused file changes nothing and that
// what loads saves and loads again): what loads is a whole block of the
// current version inside the catalogue's limits.
TEST_F(SettingsTest, CutOrAlteredFilesLoadWholeOrNotAtAll) {
    block()->SetValue(PID_COUNT, 0, 250);
    block()->SetValue(PID_LIFE_MASK, 0, new Checker);
    std::string seed = File("seed.qsa");
    ASSERT_EQ(SaveQuillstormsSettings(obj, seed.c_str()), 1);
    const std::vector<Bytes> seeds = {WholeFile(seed)};
    ASSERT_GT(seeds[0].size(), 100u);
    std::string path = File("mutant.qsa");
    DialogAnswerer answers;  // ends the error boxes at once
    int loaded = 0, refused = 0;
    for (uint64_t input = 1; input <= 40; ++input) {
        ASSERT_TRUE(PutWholeFile(path, MutatedInput(seeds, &seeds, QUILLSTORMS_SETTINGS_FILE_TYPE, input)));
        ParameterBlock *before = block();
        int count = before->GetInt(PID_COUNT);
        if (LoadQuillstormsSettings(obj, path.c_str())) {
            ++loaded;
            ASSERT_NE(block(), nullptr) << input;
            EXPECT_EQ(block()->GetVersion(), DWORD(kQuillstormsBlockVersion)) << input;
            count = block()->GetInt(PID_COUNT);
            EXPECT_TRUE(count >= 1 && count <= 32767) << input << ": " << count;
        } else {
            ++refused;
            EXPECT_EQ(block(), before) << input;
            EXPECT_EQ(block()->GetInt(PID_COUNT), count) << input;
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(SettingsTest, AFailedSaveLeavesTheFileThatWasThere) {
    std::string path = File("kept.qsa");
    ASSERT_EQ(SaveQuillstormsSettings(obj, path.c_str()), 1);
    std::vector<BYTE> good = WholeFile(path);
    ASSERT_FALSE(good.empty());
    block()->SetValue(PID_LIFE_MASK, 0, new UnsavableMap);
    DialogAnswerer answers;
    answers.Answer(IDOK);
    EXPECT_EQ(SaveQuillstormsSettings(obj, path.c_str()), 0);
    EXPECT_EQ(Errors(answers), std::vector<std::string>{"File couldn't be saved !"});
    EXPECT_EQ(WholeFile(path), good);
}

// The registry is shared by every test process: this case holds the lock of
// the plug-in's values while it reads and writes them, and puts them back.
TEST_F(SettingsTest, TheFolderAndTheHelpFileLiveInTheRegistry) {
    SettingsRegistryLock registry;
    CurrentFolder cwd;  // the file dialogs below move it
    const char *key = QUILLSTORMS_REGISTRY_KEY;
    auto readValue = [&](const char *name, std::string &out) {
        HKEY k;
        out.clear();
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        char buffer[1024];
        DWORD size = sizeof buffer, type = 0;
        bool ok = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size) == ERROR_SUCCESS;
        if (ok)
            out.assign(buffer, strnlen(buffer, size));
        RegCloseKey(k);
        return ok;
    };
    auto setValue = [&](const char *name, const std::string *text) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        if (text)
            RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text->c_str()), DWORD(text->size() + 1));
        else
            RegDeleteValueA(k, name);
        RegCloseKey(k);
    };
    std::string savedPath, savedHelp;
    bool hadPath = readValue("SettingPath", savedPath), hadHelp = readValue("HelpFile", savedHelp);
    Interface *ip = GetCOREInterface();
    std::string savedDir = ip->GetDir(APP_HELP_DIR);

    // Help: the host's folder, one backslash, the registry's name or the default.
    setValue("HelpFile", nullptr);
    const std::string longDir = "C:\\" + std::string(300, 'h');
    const std::string longName(300, 'n');
    const std::string otherName = "Other.chm";
    struct HelpCase {
        const char *dir;
        const std::string *file;
        std::string expected;
    } helps[] = {
        {"C:\\help", nullptr, "C:\\help\\Quillstorms.CHM"},
        {"C:\\help\\", nullptr, "C:\\help\\Quillstorms.CHM"},
        {"C:\\help", &otherName, "C:\\help\\Other.chm"},
        {longDir.c_str(), nullptr, longDir.substr(0, 255)},
        {"C:\\help", &longName, "C:\\help\\" + longName.substr(0, 255 - 8)},
    };
    for (const HelpCase &h : helps) {
        ip->SetDir(APP_HELP_DIR, h.dir);
        setValue("HelpFile", h.file);
        EXPECT_EQ(std::string(GetHelpFilePath()), h.expected) << h.dir;
    }
    ip->SetDir(APP_HELP_DIR, savedDir.c_str());
    setValue("HelpFile", hadHelp ? &savedHelp : nullptr);

    // The folder: a missing value leaves the buffer; a value is read back.
    setValue("SettingPath", nullptr);
    char buffer[256] = "as it was";
    EXPECT_EQ(ReadSettingPath(buffer), 1);
    EXPECT_STREQ(buffer, "as it was");
    ASSERT_EQ(WriteSettingPath("C:\\settings\\"), 1);
    EXPECT_EQ(ReadSettingPath(buffer), 1);
    EXPECT_STREQ(buffer, "C:\\settings\\");

    // Saving through the real dialog: a typed name gets ".qsa" from the
    // dialog, the folder is stored with its backslash; a second save of the
    // same name asks before it replaces the file; another extension stays.
    char folder[MAX_PATH];
    std::string first = File("typed.qsa"), other = File("typed.set");
    lstrcpynA(folder, first.c_str(), sizeof folder);
    *strrchr(folder, '\\') = 0;
    auto *dlg = new LoadSaveRollupDlg(obj);
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, std::string(folder) + "\\typed");
        EXPECT_EQ(dlg->SaveSettings(nullptr), 1);
        EXPECT_EQ(GetFileAttributesA(first.c_str()) != INVALID_FILE_ATTRIBUTES, true);
        std::string stored;
        EXPECT_TRUE(readValue("SettingPath", stored));
        EXPECT_EQ(stored, std::string(folder) + "\\");
    }
    block()->SetValue(PID_COUNT, 0, 4321);
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, std::string(folder) + "\\typed");
        answers.Answer(IDYES);
        EXPECT_EQ(dlg->SaveSettings(nullptr), 1);
        ASSERT_EQ(answers.Dialogs().size(), 2u);
        EXPECT_EQ(answers.Dialogs()[1].caption, "Save Quillstorm-File");
        EXPECT_NE(answers.Dialogs()[1].text.find("already exists"), std::string::npos) << answers.Dialogs()[1].text;
    }
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, other);
        EXPECT_EQ(dlg->SaveSettings(nullptr), 1);
        EXPECT_NE(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // Loading through the dialog; a cancelled dialog changes nothing.
    block()->SetValue(PID_COUNT, 0, 5);
    {
        DialogAnswerer answers;
        answers.Answer(IDCANCEL);
        EXPECT_EQ(dlg->LoadSettings(nullptr), 0);
        EXPECT_EQ(block()->GetInt(PID_COUNT), 5);
    }
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, first);
        EXPECT_EQ(dlg->DlgProc(0, nullptr, nullptr, WM_COMMAND, IDC_QSA_LOAD, 0), 2);
        EXPECT_EQ(block()->GetInt(PID_COUNT), 4321);
    }
    dlg->DeleteThis();
    setValue("SettingPath", hadPath ? &savedPath : nullptr);
}

}  // namespace
