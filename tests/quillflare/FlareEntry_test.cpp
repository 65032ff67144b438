// The module as the host loads it: its entry functions found by name, its
// class table in its fixed order, and the classes another module registered
// first left out.
#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/abomb/PartExpl.h"

namespace {

// One expected entry of the class table, compared field by field with the descriptor the module
// returns.
struct Row {
    SClass_ID sid;
    Class_ID cid;
    const char *name;
    const char *category;
    int isPublic;
};

// The position in this array is the index passed to LibClassDesc, so the order is part of what is
// tested, and the array's length is the count LibNumberClasses must give.
const Row kRows[] = {
    {HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID, "Quillflare", "Nimbrel", 1},
    {ATMOSPHERIC_CLASS_ID, FLAREATMOS_CLASS_ID, "Quillflare", "", 1},
    {IMAGE_FILTER_CLASS_ID, FLAREFILTER_CLASS_ID, "Quillflare", "Image_Filter", 1},
    {RENDER_EFFECT_CLASS_ID, FLAREEFFECT_CLASS_ID, "Quillflare", "", 1},
    {GEOMOBJECT_CLASS_ID, ABOMB_CLASS_ID, "A-Bomb", "Flare-Particles", 1},
    {ATMOSPHERIC_CLASS_ID, DEPTHCAPTUREATMOS_CLASS_ID, "NB-VPost Atmospheric", "", 0},
};

// A class of another module with the given ids.
class ForeignDesc : public ClassDesc {
public:
    // In each initializer the outer name is the member and the inner one the parameter, which
    // hides it.
    ForeignDesc(SClass_ID sid, Class_ID cid) : sid(sid), cid(cid) {}
    int IsPublic() override { return 1; }
    // The tests only enter this class in the directory and never make an instance, so null is
    // enough.
    void *Create(int) override { return nullptr; }
    const char *ClassName() override { return "foreign"; }
    SClass_ID SuperClassID() override { return sid; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return ""; }

private:
    SClass_ID sid;
    Class_ID cid;
};

// Fn must match the exported function's real signature and calling convention, because the cast
// from GetProcAddress checks neither.
template <class Fn>
Fn Entry(const char *name) {
    // GetModuleHandleA finds only a module already loaded into the process and does not load it;
    // without it the result is null.
    HMODULE module = GetModuleHandleA("quillflare.dlo");
    return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

// Reads the count once, then the Class_ID at each index from 0 up. Every descriptor below the
// count must be non-null, since it is dereferenced at once.
std::vector<Class_ID> Table(LibNumberClassesFn number, LibClassDescFn desc) {
    std::vector<Class_ID> ids;
    int n = number();
    for (int i = 0; i < n; ++i)
        ids.push_back(desc(i)->ClassID());
    return ids;
}

TEST(FlareEntry, TheHostFindsTheFourFunctionsAndTheTableInItsOrder) {
    // What the directory holds can shorten the table, so entries left from elsewhere must go
    // before the full six are expected.
    GetClassDirectory().Clear();
    auto number = Entry<LibNumberClassesFn>("LibNumberClasses");
    auto desc = Entry<LibClassDescFn>("LibClassDesc");
    auto version = Entry<LibVersionFn>("LibVersion");
    auto description = Entry<LibDescriptionFn>("LibDescription");
    // Stops the test here, before a null function pointer could be called.
    ASSERT_TRUE(number && desc && version && description);
    EXPECT_EQ(version(), 0x0BB80700u);
    // With a start position of 0, rfind can match only at the beginning, so 0 means the text
    // starts with this prefix; whatever follows it is free.
    EXPECT_EQ(std::string(description()).rfind("Quillflare V1.0. ", 0), 0u) << description();

    ASSERT_EQ(number(), int(std::size(kRows)));
    for (int i = 0; i < int(std::size(kRows)); ++i) {
        ClassDesc *cd = desc(i);
        ASSERT_NE(cd, nullptr) << i;
        EXPECT_EQ(cd->SuperClassID(), kRows[i].sid) << i;
        EXPECT_EQ(cd->ClassID(), kRows[i].cid) << i;
        EXPECT_STREQ(cd->ClassName(), kRows[i].name) << i;
        EXPECT_STREQ(cd->Category(), kRows[i].category) << i;
        EXPECT_EQ(cd->IsPublic(), kRows[i].isPublic) << i;
    }
    // With six rows, 6 is the first index past the end; it and -1 must both give null.
    EXPECT_EQ(desc(int(std::size(kRows))), nullptr);
    EXPECT_EQ(desc(-1), nullptr);
}

TEST(FlareEntry, ASecondCallAfterTheHostListedTheClassesGivesTheSameTable) {
    GetClassDirectory().Clear();
    auto number = Entry<LibNumberClassesFn>("LibNumberClasses");
    auto desc = Entry<LibClassDescFn>("LibClassDesc");
    // Taken while the directory is empty, this is the reference for the later reads.
    std::vector<Class_ID> first = Table(number, desc);
    // The host enters what it was given; asking again changes nothing.
    for (int i = 0; i < int(first.size()); ++i)
        GetClassDirectory().AddClass(desc(i));
    // The directory now holds the module's own classes under the same ids, and they must not be
    // taken for another module's and left out.
    EXPECT_EQ(Table(number, desc), first);
    EXPECT_EQ(Table(number, desc), first);
    GetClassDirectory().Clear();
}

TEST(FlareEntry, AClassAnotherModuleRegisteredFirstIsLeftOutAndTheLaterOnesMoveUp) {
    struct Case {
        const char *what;
        // The directory is given the addresses of these descriptors, which live in the case array
        // until the test returns, after the last Clear.
        std::vector<ForeignDesc> foreign;
        std::vector<Class_ID> expected;
    } cases[] = {
        {"the atmospheric is known: the effect moves to index 2",
         {ForeignDesc(ATMOSPHERIC_CLASS_ID, FLAREATMOS_CLASS_ID)},
         {FLAREOBJECT_CLASS_ID, FLAREFILTER_CLASS_ID, FLAREEFFECT_CLASS_ID, ABOMB_CLASS_ID, DEPTHCAPTUREATMOS_CLASS_ID}},
        {"the helper is known, first of its super class",
         {ForeignDesc(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID)},
         {FLAREATMOS_CLASS_ID, FLAREFILTER_CLASS_ID, FLAREEFFECT_CLASS_ID, ABOMB_CLASS_ID, DEPTHCAPTUREATMOS_CLASS_ID}},
        {"the same Class_ID under another super class counts as unknown",
         {ForeignDesc(GEOMOBJECT_CLASS_ID, FLAREEFFECT_CLASS_ID)},
         {FLAREOBJECT_CLASS_ID, FLAREATMOS_CLASS_ID, FLAREFILTER_CLASS_ID, FLAREEFFECT_CLASS_ID,
          ABOMB_CLASS_ID, DEPTHCAPTUREATMOS_CLASS_ID}},
    };
    auto number = Entry<LibNumberClassesFn>("LibNumberClasses");
    auto desc = Entry<LibClassDescFn>("LibClassDesc");
    for (Case &c : cases) {
        // Keeps one case's foreign class from affecting the next.
        GetClassDirectory().Clear();
        // Taken by reference so that the address belongs to the stored descriptor, not to a copy
        // that ends with the iteration.
        for (ForeignDesc &f : c.foreign)
            GetClassDirectory().AddClass(&f);
        // Comparing whole tables checks both the omission and the shift: without the atmospheric,
        // the filter goes from index 2 to 1 and the effect from 3 to 2.
        EXPECT_EQ(Table(number, desc), c.expected) << c.what;
        EXPECT_EQ(Table(number, desc), c.expected) << c.what << " (second call)";
    }
    GetClassDirectory().Clear();
}

}  // namespace
