/*
 * Checks class registration, string resources and registry lookup against the real services. The
 * class test fills the process-wide class directory with fake host classes and looks at which of
 * the library's own descriptors are picked as absent. The string test reads the tables of the
 * executable and of the library's module, and the registry tests use a scratch key under the
 * current user that the fixture builds and removes around each test.
 */
#include "vantor/interface/LibServices.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/vantor/resource.h"
#include "vantor/interface/LibEntry.h"

namespace {

// A descriptor with just the identity a directory lookup needs. Create gives null, so these
// classes can be listed and compared but not instantiated.
class FakeClassDesc : public ClassDesc {
public:
    FakeClassDesc(SClass_ID s, Class_ID c, const char *n) : sid(s), cid(c), name(n) {}
    int IsPublic() override { return 0; }
    void *Create(int) override { return nullptr; }
    const char *ClassName() override { return name; }
    SClass_ID SuperClassID() override { return sid; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return ""; }

private:
    SClass_ID sid;
    Class_ID cid;
    // The pointer is kept, not the text, so the caller's string must outlive the descriptor; the
    // tests pass literals.
    const char *name;
};

const SClass_ID kSuper = 0x9003, kOther = 0x0C10;

// A class at position 0 is answered like an unknown one, so it is registered again. Of the four
// cases only (2, 2) under kSuper, at position 1, is held to be present, which leaves three.
TEST(LibraryServices, RegistersOnlyClassesTheHostDoesNotListAboveTheFirstPosition) {
    // The host already lists two classes of kSuper: first (position 0) and second (position 1).
    FakeClassDesc hostFirst(kSuper, Class_ID(1, 1), "host first"), hostSecond(kSuper, Class_ID(2, 2), "host second");
    ClassDirectory &directory = GetClassDirectory();
    // The directory is shared by the process; entries left from elsewhere would shift the
    // positions this test depends on.
    directory.Clear();
    directory.AddClass(&hostFirst);
    directory.AddClass(&hostSecond);

    struct Case {
        SClass_ID sid;
        Class_ID cid;
        ClassDesc *plugged;  // what IsClassPlugged answers
    } cases[] = {
        {kSuper, Class_ID(1, 1), nullptr},      // at the first position: counts as absent
        {kSuper, Class_ID(2, 2), &hostSecond},  // above it: already there
        {kOther, Class_ID(2, 2), nullptr},      // same Class_ID under another super class
        {kSuper, Class_ID(2, 3), nullptr},      // unknown
    };
    std::vector<FakeClassDesc> ours;
    for (const Case &c : cases) {
        EXPECT_EQ(IsClassPlugged(c.sid, c.cid), c.plugged) << c.cid.PartA() << "," << c.cid.PartB();
        ours.emplace_back(c.sid, c.cid, "ours");
    }
    std::vector<ClassDesc *> descs;
    // The addresses are taken only after the vector has stopped growing, since emplace_back may
    // move the elements and leave earlier pointers dangling.
    for (FakeClassDesc &d : ours)
        descs.push_back(&d);

    Tab<ClassDesc *> list;
    // Rebuilding gives the same list, not a longer one.
    for (int round = 0; round < 2; ++round) {
        // The picked descriptors keep their input order and close the gap: index 1 is left out, so
        // list[1] is descs[2].
        ASSERT_EQ(RegisterUnpluggedClasses(list, descs.data(), (int)descs.size()), 3);
        EXPECT_EQ(list[0], descs[0]);
        EXPECT_EQ(list[1], descs[2]);
        EXPECT_EQ(list[2], descs[3]);
    }
    // The directory holds pointers to the two local host descriptors, so it must be emptied before
    // they go out of scope.
    directory.Clear();
}

TEST(LibraryServices, GetStringReadsTheModulesStringTable) {
    HINSTANCE exe = GetModuleHandleA(nullptr);
    char *first = GetString(9001, exe);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Particle Systems");
    // One shared buffer: the next call overwrites it.
    EXPECT_EQ(GetString(9003, exe), first);
    EXPECT_STREQ(first, "Quillstorms");
    // A caller can't tell an empty string from a missing one: both come back as null.
    EXPECT_EQ(GetString(9002, exe), nullptr);  // empty
    EXPECT_EQ(GetString(9004, exe), nullptr);  // missing
    EXPECT_EQ(GetString(9001, nullptr), nullptr);
    // The null check has to come first, because EXPECT_STREQ takes two null pointers as equal and
    // would pass without any text.
    ASSERT_NE(GetString(IDS_LIBDESCRIPTION, GetVantorInstance()), nullptr);
    EXPECT_STREQ(GetString(IDS_LIBDESCRIPTION, GetVantorInstance()), LibDescription());
}

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // Removes what an interrupted run may have left. The result is ignored because the key is
        // normally absent.
        RegDeleteTreeA(HKEY_CURRENT_USER, kPath);
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The sizes of the string values include the terminating zero: this path has 12 characters
        // and is stored as 13 bytes, the help file name has 25 and takes 26.
        Set("SettingPath", REG_SZ, "C:\\Settings\\", 13);
        Set("GradientDialog", REG_BINARY, "\x10\x00\x00\x00\x20\x00\x00\x00", 8);
        Set("HelpFile", REG_SZ, "Quillstorms help file.chm", 26);
        DWORD last = 7;
        Set("Last", REG_DWORD, &last, 4);
    }
    void TearDown() override {
        // The handle is closed before the delete, since Windows keeps a deleted key until its last
        // handle is closed.
        RegCloseKey(key);
        RegDeleteTreeA(HKEY_CURRENT_USER, kPath);
    }
    void Set(const char *name, DWORD type, const void *data, DWORD size) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
    }
    static constexpr const char *kPath = "Software\\QuillTests\\FindRegKey";
    HKEY key = nullptr;
};

// Names match without regard to case, and length goes in as the buffer's size and comes out as the
// bytes delivered. A string that doesn't fit is cut but still terminated: 9 bytes hold "Quillsto"
// and a zero. Binary data is cut with no terminator, so 4 bytes are simply the first 4. A missing
// name returns 0 and leaves length and buffer as they were.
TEST_F(RegistryTest, FindRegKeyCases) {
    struct Case {
        const char *name;
        ULONG length;
        int found;
        ULONG type;  // REG_NONE: not looked at
        ULONG lengthAfter;
        // Built with an explicit count where the data contains zero bytes, at which a plain
        // literal would end.
        std::string data;  // the bytes expected at the start of the buffer
    } cases[] = {
        {"settingpath", 256, 1, REG_SZ, 13, std::string("C:\\Settings\\\0", 13)},
        {"SETTINGPATH", 13, 1, REG_SZ, 13, std::string("C:\\Settings\\\0", 13)},
        {"HelpFile", 9, 1, REG_SZ, 9, std::string("Quillsto\0", 9)},
        {"gradientdialog", 256, 1, REG_BINARY, 8, std::string("\x10\0\0\0\x20\0\0\0", 8)},
        {"GradientDialog", 4, 1, REG_BINARY, 4, std::string("\x10\0\0\0", 4)},
        {"Missing", 256, 0, REG_NONE, 256, std::string("####")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.length));
        char buffer[300];
        // The fill makes untouched bytes recognisable. The buffer is larger than the greatest
        // length, 256, so the byte just past the caller's length can be checked in every case.
        std::memset(buffer, '#', sizeof(buffer));
        ULONG type = 12345, length = c.length;
        EXPECT_EQ(FindRegKey(key, const_cast<char *>(c.name), type, buffer, length), c.found);
        if (c.type != REG_NONE) {
            EXPECT_EQ(type, c.type);
        }
        EXPECT_EQ(length, c.lengthAfter);
        EXPECT_EQ(std::string(buffer, c.data.size()), c.data);
        // Nothing is written past the caller's length.
        EXPECT_EQ(buffer[c.length], '#');
    }
}

}  // namespace
