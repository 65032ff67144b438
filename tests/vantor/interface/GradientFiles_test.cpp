/*
 * Checks that a gradient control loads and saves gradient files and colour lists through window
 * messages, and that a refused file leaves its keys as they were. The expected bytes are put
 * together by hand, so the tests pin the layout on disk and not just that loader and saver agree.
 * Bad files are made by patching or cutting those bytes at named offsets, written to a temporary
 * folder and handed to the control by path. A snapshot taken before and after a load shows whether
 * the keys moved. The fixture deletes the files listed in it when a test ends.
 */
#include "vantor/interface/GradientFiles.h"

#include <windows.h>

#include <gtest/gtest.h>
#include "support/temp_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gradient_fixture.h"
#include "support/failing_allocations.h"
#include "vantor/interface/GradientControlState.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low byte first whatever the host's byte order, so 16 becomes 10 00 00 00.
void Put(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((unsigned char)(v >> (8 * i)));
}
// ftoi has to give the float's bit pattern here, not a rounded integer: 0.25f is expected back as
// 0.25.
void PutF(Bytes &b, float f) {
    Put(b, uint32_t(ftoi(f)));
}

// A file of two colour keys and one alpha key, as a control saves it.
Bytes Fixture() {
    // The sizes add up to 148 bytes: a header of 16, a part header of 16, two colour keys of 36
    // each, another part header of 16 and an alpha key of 28.
    Bytes b;
    for (uint32_t w : {0x52474144u, 0x46445247u, 16u, 3u})
        Put(b, w);
    // A part opens with its tag, 1 for colour or 2 for alpha, which are the bits of the 3 in the
    // file header. Its key count follows.
    Put(b, 1), Put(b, 2), Put(b, 1), PutF(b, 1.0f);                            // colour part
    // Within a key the position comes first, the id third, then two tangents and the multiplier;
    // the colour or alpha value starts at byte 24.
    PutF(b, 0.25f), Put(b, 0), Put(b, 1), PutF(b, 0), PutF(b, 0), PutF(b, 1);  // key 1
    PutF(b, 1.0f), PutF(b, 0.0f), PutF(b, 0.0f);
    // The tangents differ in sign, so a reader that mixes them up is caught where the test expects
    // -0.5 as the second one.
    PutF(b, 0.75f), Put(b, 1), Put(b, 2), PutF(b, 0.5f), PutF(b, -0.5f), PutF(b, 2);  // key 2
    PutF(b, 0.0f), PutF(b, 2.0f), PutF(b, 0.0f);
    Put(b, 2), Put(b, 1), Put(b, 1), PutF(b, 1.0f);  // alpha part
    PutF(b, 0.5f), Put(b, 0), Put(b, 1), PutF(b, 0), PutF(b, 0), PutF(b, 1), PutF(b, 0.5f);
    return b;
}
// Offsets into the fixture.
const size_t kParts = 12, kColorCount = 20, kKey1 = 32, kKey2 = kKey1 + 36, kAlphaKey = kKey2 + 36 + 16;

std::string TempPath(const char *name) {
    return ProcessTempPath(name);
}

// Returns void because ASSERT_NE needs that. A failed open ends this function alone, and the
// caller carries on.
void WriteFile(const std::string &path, const Bytes &b) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// A file that cannot be opened gives an empty vector, so a comparison with expected bytes fails.
Bytes ReadFile(const std::string &path) {
    Bytes b;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return b;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        b.push_back((unsigned char)c);
    std::fclose(f);
    return b;
}

// The control answers with the parts the file names (3 for colour and alpha, 1 for a colour list),
// or 0 when it refuses. SendMessage returns after the load, so the path outlives its use.
LRESULT LoadPath(HWND c, const std::string &path) {
    return SendMessageA(c, GC_LOADFILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
}
LRESULT SavePath(HWND c, const std::string &path) {
    return SendMessageA(c, GC_SAVEFILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

// Equality covers key positions and the colour at 0, not ids, types or tangents.
struct Snapshot {
    std::vector<float> color, alpha;
    Color at0;
    bool operator==(const Snapshot &o) const { return color == o.color && alpha == o.alpha && at0 == o.at0; }
};
Snapshot Take(HWND c) {
    AColorGradient g;
    SendMessageA(c, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&g), 0);
    return {Positions(g.GetColorList()), Positions(g.GetAlphaList()), g.GetColor(0.0f)};
}

class GradientFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The keys at 0.6 and 0.1 sit where the fixture has none, so even a half-applied load
        // changes the positions in a snapshot.
        control = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY, 1, 0, 0, 60, 20);
        AddColorKey(control, 0.6f, Color(0.0f, 1.0f, 1.0f));
        SendMessageA(control, GC_CREATEALPHAKEY, F(0.1f), 0);
    }
    void TearDown() override {
        for (const std::string &p : made)
            DeleteFileA(p.c_str());
    }
    std::string File(const char *name, const Bytes &b) {
        std::string path = TempPath(name);
        WriteFile(path, b);
        made.push_back(path);
        return path;
    }
    GradientParent parent;
    HWND control = nullptr;
    // Paths for TearDown to delete. File() adds its own; a test that has the control write a new
    // file must add that path itself.
    std::vector<std::string> made;
};

TEST_F(GradientFileTest, SavesWhatItLoadsByteForByte) {
    std::string in = File("gradient_in.grd", Fixture()), out = TempPath("gradient_out.grd");
    made.push_back(out);
    EXPECT_EQ(LoadPath(control, in), 3);
    EXPECT_EQ(ColorAt(control, 0.25f), Color(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(AlphaAt(control, 0.5f), 0.5f);
    float tan[2];
    // The 2 is the id of the key at 0.75.
    SendMessageA(control, GC_GETCOLORTAN, 2, reinterpret_cast<LPARAM>(tan));
    EXPECT_EQ(tan[1], -0.5f);
    EXPECT_EQ(SavePath(control, out), 1);
    EXPECT_EQ(ReadFile(out), Fixture());
}

TEST_F(GradientFileTest, ABadFileIsRefusedAndChangesNothing) {
    auto with = [](size_t at, uint32_t v) {
        Bytes b = Fixture();
        for (int i = 0; i < 4; ++i)
            b[at + i] = (unsigned char)(v >> (8 * i));
        return b;
    };
    // Keeps the first n bytes: 14 ends inside the header, 26 inside the colour part's header, 78
    // ten bytes into key 2, and 147 one byte before the end.
    auto cut = [](size_t n) {
        Bytes b = Fixture();
        b.resize(n);
        return b;
    };
    // NaN has cases of its own because it compares false with everything: a test for below 0 or
    // above 1 would let it through.
    const uint32_t nan = uint32_t(ftoi(std::numeric_limits<float>::quiet_NaN()));
    const uint32_t inf = uint32_t(ftoi(std::numeric_limits<float>::infinity()));
    struct Case {
        const char *what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"bad magic", with(0, 0x52474145)},
        {"bad second magic", with(4, 0)},
        {"header size not 16", with(8, 17)},
        {"short header", cut(14)},
        {"short colour part", cut(kColorCount + 6)},
        {"short key", cut(kKey2 + 10)},
        {"short alpha key", cut(Fixture().size() - 1)},
        {"position above 1", with(kKey2, uint32_t(ftoi(1.5f)))},
        {"position below 0", with(kKey1, uint32_t(ftoi(-0.1f)))},
        {"NaN position", with(kKey1, nan)},
        {"NaN colour", with(kKey1 + 24, nan)},
        {"infinite multiplier", with(kKey2 + 20, inf)},
        {"NaN alpha", with(kAlphaKey + 24, nan)},
        {"too many keys", with(kColorCount, kMaxGradientFileKeys + 1)},
        {"a huge count", with(kColorCount, 0xFFFFFFF0u)},
        {"no parts", with(kParts, 0)},
    };
    Snapshot before = Take(control);
    // A selected key stays selected through a refused load.
    GradientControlState *gc = GradientControlOf(control);
    ASSERT_NE(gc, nullptr);
    // The node's address is kept, not its position: a load that rebuilt equal keys would match the
    // snapshot yet leave the selection pointing elsewhere.
    GradientNode *selected = FirstKey(gc->colorList);
    gc->selection.Append(1, &selected);
    for (const Case &c : cases) {
        std::string path = File("gradient_bad.grd", c.file);
        EXPECT_EQ(LoadPath(control, path), 0) << c.what;
        EXPECT_TRUE(Take(control) == before) << c.what;
        ASSERT_EQ(gc->selection.Count(), 1) << c.what;
        EXPECT_EQ(gc->selection[0], selected) << c.what;
    }
    EXPECT_EQ(LoadPath(control, TempPath("no_such_gradient.grd")), 0);
    EXPECT_EQ(SendMessageA(control, GC_LOADFILE, 0, 0), 0);
    EXPECT_EQ(SendMessageA(control, GC_SAVEFILE, 0, 0), 0);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    EXPECT_EQ(SavePath(control, dir), 0) << "a folder cannot be written";
}

// Without memory for a key (of either list) the file is refused whole: no
// list of the control changes, and none answers with keys left out.
TEST_F(GradientFileTest, AFileWhoseKeysFindNoMemoryIsRefusedAndChangesNothing) {
    Bytes ig;
    // Two entries of four words: position, red, green, blue.
    for (uint32_t w : {2u, 0u, 255u, 0u, 0u, 300u, 0u, 0u, 255u})
        Put(ig, w);
    struct Case {
        const char *what, *name;
        Bytes file;
        size_t refused;
    } cases[] = {
        {"colour keys", "gradient_mem.grd", Fixture(), sizeof(GradientColorNode)},
        {"alpha keys (after the colour part)", "gradient_mem.grd", Fixture(), sizeof(GradientAlphaNode)},
        {"a colour list's keys", "gradient_mem.IG", ig, sizeof(GradientColorNode)},
    };
    Snapshot before = Take(control);
    for (const Case &c : cases) {
        std::string path = File(c.name, c.file);
        LRESULT loaded;
        {
            // The refusal covers the load alone; the snapshot after it runs with memory available
            // again. In the alpha case the colour part has been read by then, so colour keys
            // applied too early would show.
            FailingModuleAllocations refuse("vantor.dlu", {c.refused});
            loaded = LoadPath(control, path);
        }
        EXPECT_EQ(loaded, 0) << c.what;
        EXPECT_TRUE(Take(control) == before) << c.what;
    }
    // With memory back the same files load.
    EXPECT_EQ(LoadPath(control, File("gradient_mem.grd", Fixture())), 3);
}

// A save replaces the file with the new one, written whole beside it.
TEST_F(GradientFileTest, ASaveReplacesTheOldFileOnlyWhenItIsWhole) {
    std::string path = File("gradient_saved.grd", Fixture());
    EXPECT_EQ(SavePath(control, path), 1);
    Bytes saved = ReadFile(path);
    // The control's own keys differ from the fixture's, so unequal bytes prove that the old
    // content was replaced.
    EXPECT_NE(saved, Fixture());
    EXPECT_EQ(LoadPath(control, path), 3);
    EXPECT_EQ(ReadFile(path), saved);

    // A save into a folder that does not exist makes nothing.
    std::string nowhere = TempPath("no_such_folder\\gradient.grd");
    EXPECT_EQ(SavePath(control, nowhere), 0);
    EXPECT_EQ(GetFileAttributesA(nowhere.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(GradientFileTest, PartsTheControlLacksAreSkippedAndKeysAtOnePositionMerge) {
    HWND colorOnly = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 2, 0, 30, 60, 20);
    // The answer is the file's parts word, not what the control took from it.
    EXPECT_EQ(LoadPath(colorOnly, File("gradient_both.grd", Fixture())), 3) << "counts as loaded";
    EXPECT_EQ(Take(colorOnly).color, std::vector<float>({0.25f, 0.75f}));

    Bytes b = Fixture();
    for (int i = 0; i < 4; ++i)
        b[kKey1 + i] = b[kKey2 + i];  // both colour keys at 0.75
    EXPECT_EQ(LoadPath(control, File("gradient_same.grd", b)), 3);
    Snapshot s = Take(control);
    EXPECT_EQ(s.color, std::vector<float>({0.75f}));
    // Key 2 holds a green of 2 and a multiplier of 2; the result is 2, not 4, so the colour is
    // read without multiplying again.
    EXPECT_EQ(s.at0, Color(0.0f, 2.0f, 0.0f)) << "the second key's values";

    Bytes emptyColor;  // parts 3, but the colour tag lacks its bit: the alpha tag follows at once
    // After the parts word 3, the 0 stands where the colour tag belongs. The 2 is then the alpha
    // tag and the next 0 its key count, which empties the alpha list.
    for (uint32_t w : {0x52474144u, 0x46445247u, 16u, 3u, 0u, 2u, 0u, 1u})
        Put(emptyColor, w);
    PutF(emptyColor, 1.0f);
    EXPECT_EQ(LoadPath(control, File("gradient_empty.grd", emptyColor)), 3);
    s = Take(control);
    EXPECT_EQ(s.color, std::vector<float>({0.75f})) << "an empty part leaves the colour keys";
    EXPECT_TRUE(s.alpha.empty());
}

// Keys get the control's own ids in the order of their positions, whatever
// order a file lists them in, so a file saves the same after every load.
TEST_F(GradientFileTest, KeysListedOutOfOrderSaveInPositionOrder) {
    Bytes b = Fixture();
    // Swaps the two 36-byte records whole, ids included: the file now lists 0.75 with id 2 before
    // 0.25 with id 1.
    std::swap_ranges(b.begin() + kKey1, b.begin() + kKey2, b.begin() + kKey2);
    std::string out = TempPath("gradient_sorted.grd");
    made.push_back(out);
    EXPECT_EQ(LoadPath(control, File("gradient_swapped.grd", b)), 3);
    EXPECT_EQ(SavePath(control, out), 1);
    EXPECT_EQ(ReadFile(out), Fixture());
}

TEST_F(GradientFileTest, ReadsColourListsByTheirExtension) {
    Bytes ig;
    Put(ig, 3);
    for (uint32_t w : {0u, 0u, 0u, 0u, 150u, 255u, 510u, 51u, 400u, 1u, 2u, 3u})
        Put(ig, w);
    std::string path = File("colours.ig", ig);
    EXPECT_EQ(LoadPath(control, path), 1);
    AColorGradient g;
    SendMessageA(control, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&g), 0);
    // Positions are not scaled by the largest one in the file: 150 of 400 would give 0.375.
    EXPECT_EQ(Positions(g.GetColorList()), std::vector<float>({0.0f, 0.49833885f, 1.0f}));
    GradientColorNode *mid = static_cast<GradientColorNode *>(AColorGradient::FindKey(g.GetColorList(), 0.49833885f));
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->r, 1.0f);
    EXPECT_EQ(mid->g, 2.0f) << "not clamped";
    // Channels are divided by 255: 255 gives 1, 510 gives 2 and 51 gives 0.2.
    EXPECT_FLOAT_EQ(mid->b, 0.2f);
    EXPECT_EQ(mid->multiplier, 1.0f) << "the multiplier it was made with";
    EXPECT_EQ(Take(control).alpha, std::vector<float>({0.1f})) << "alpha untouched";

    std::string upper = File("COLOURS.IG", ig);
    EXPECT_EQ(LoadPath(control, upper), 1);
    File(".ig", ig);
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    // The path has to be exactly ".ig", without a folder, so the test moves into the folder that
    // holds the file and goes back afterwards.
    SetCurrentDirectoryA(TempPath("").c_str());
    EXPECT_EQ(LoadPath(control, ".ig"), 0) << "three characters are read as a gradient file";
    SetCurrentDirectoryA(cwd);

    // Two bytes less cut into the blue of the last entry.
    Bytes shortIg(ig.begin(), ig.end() - 2);
    Snapshot before = Take(control);
    EXPECT_EQ(LoadPath(control, File("short.ig", shortIg)), 0);
    EXPECT_TRUE(Take(control) == before);

    HWND alphaOnly = parent.Control(GC_MODE_ALPHA | GC_MODE_DISPLAY, 2, 0, 30, 60, 20);
    EXPECT_EQ(LoadPath(alphaOnly, File("short2.ig", shortIg)), 1) << "nothing to read without colour";
}

}  // namespace
