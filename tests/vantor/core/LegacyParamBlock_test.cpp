/*
 * Builds legacy chunk images byte by byte, loads them into ParamBlock objects and checks the
 * fields, the error results and the bytes written back. Other tests fill host parameter blocks
 * with fixed values, hang them under legacy blocks and run UpdateParameterBlock with PIDConvert
 * tables, so each value read from the new ParameterBlock can be traced back through a number pair.
 * The last test reaches the same conversion through ParameterBlockPLCB, with a Holder as the
 * owner. FilledHostBlock, hostRows and layout share one order of five values, so a change to one
 * has to be carried to the others and to the expected numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/chunk_bytes.h"
#include "ParamBlockFixture.h"
#include "Watcher.h"
#include "host/control.h"
#include "host/hostparamblock.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamBlockConvert.h"

namespace {

// A 64-byte name field.
Bytes Name(const char *s) {
    Bytes b(64, 0);
    // A string of 64 or more characters fills the field and leaves no terminator, while a shorter
    // one is padded by the zeros already there.
    std::memcpy(b.data(), s, std::strlen(s) < 64 ? std::strlen(s) : 64);
    return b;
}

Bytes Saved(ReferenceTarget *t) {
    MemoryISave s;
    EXPECT_EQ(t->Save(&s), IO_OK);
    return s.Written();
}

// Loads from an empty image and only records whether SetObsolete was called, which is how the
// callback test sees that the old data was reported as outdated.
class Obsolete : public MemoryILoad {
public:
    Obsolete() : MemoryILoad(Bytes()) {}
    void SetObsolete() override { obsolete = true; }
    bool obsolete = false;
};

// Holds whatever the test gives it as reference 0, like an owner of a block.
class Holder : public ReferenceTarget {
public:
    // The member initialiser has already made held null when this body runs, and virtual calls
    // made from here resolve to Holder's own overrides.
    explicit Holder(ReferenceTarget *t) { ReplaceReference(0, t); }
    // The references are dropped here because GetReference and SetReference would no longer
    // resolve to Holder once a base destructor runs.
    ~Holder() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return held; }
    void SetReference(int, RefTargetHandle t) override { held = t; }
    ReferenceTarget *held = nullptr;
};

const HostParamDesc hostRows[] = {
    {HOST_PARAM_FLOAT, 1}, {HOST_PARAM_INT, 0}, {HOST_PARAM_RGBA, 1}, {HOST_PARAM_POINT3, 0}, {HOST_PARAM_BOOL, 0},
};

// Each call makes a separate block and keeps no pointer to it, so the caller decides which
// reference will hold it.
HostParamBlock *FilledHostBlock() {
    HostParamBlock *h = new HostParamBlock(hostRows, 5, 2);
    h->SetValue(0, 0, 2.5f);
    h->SetValue(1, 0, 7);
    Color c(0.1f, 0.2f, 0.3f);
    h->SetValue(2, 0, c);
    Point3 p(4.0f, 5.0f, 6.0f);
    h->SetValue(3, 0, p);
    h->SetValue(4, 0, 1);
    return h;
}

// The new layout of a host block's five values (pids 1 to 5) and a nested group of pid 10.
ParameterDesc innerRows[] = {FloatRow(11, 1, "Inner Size"), EndRow()};
ParameterDesc layout[] = {
    FloatRow(1, 1, "Size"),
    Row(PARAM_INT, 2, 0, "Count", -100, 100),
    Row(PARAM_COLOR, 3, 1, "Tint"),
    Row(PARAM_POINT3, 4, 0, "At"),
    Row(PARAM_BOOL, 5, 0, "On", 0, 1),
    GroupRow(10, "Inner", innerRows),
    EndRow(),
};

}  // namespace

TEST(LegacyParamBlock, LoadsEachChunkFormat) {
    // Reference names come before parameter names in the image, so with two of each the first pair
    // names the references and the second pair the parameters. The 70 characters become a 64-byte
    // field without a terminator.
    Bytes names = Cat({Name("Host"), Name("Nested"), Name("Size"), Name(std::string(70, 'n').c_str())});
    Bytes dims = Cat({I32(2), I32(10)});
    struct Case {
        const char *what;
        Bytes image;
        // Values expected after the load. The 1001 image stores 9 but has to come back as version
        // 3, and neither 1001 nor 1000 stores a pid, so both expect 0.
        int version, pid;
    } cases[] = {
        // 1002 is what the class writes: its version comes back with it.
        {"1002", Chunk(1002, Cat({I32(9), I32(44), U32(2), U32(2), I32(0), names, dims})), 9, 44},
        {"1001", Chunk(1001, Cat({I32(9), U32(2), U32(2), I32(0), names, dims})), 3, 0},
        {"1000",
         Chunk(1000, Cat({Bytes(6, 0xEE), I32(9), U32(2), U32(2), I32(0), Bytes(24, 0xAA), names, dims, I32(-5)})), 9,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ParamBlock *b = new ParamBlock;
        MemoryILoad load(c.image);
        ASSERT_EQ(b->Load(&load), IO_OK);
        EXPECT_EQ(b->version, c.version);
        EXPECT_EQ(b->pid, c.pid);
        EXPECT_EQ(b->hostIndex, 0);
        // The count in the chunk alone sizes the reference table; no reference has been attached
        // yet.
        ASSERT_EQ(b->NumRefs(), 2);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(b->GetReference(i), nullptr) << "a placeholder until the scene's references come";
            EXPECT_EQ(b->GetReference(i)->ClassID(), OLDPARAMBLOCK_CLASS_ID);
        }
        EXPECT_EQ(b->SubAnimName(1), "Nested");
        ASSERT_EQ(b->paramNames.Count(), 2);
        EXPECT_STREQ(b->paramNames[0], "Size");
        EXPECT_EQ(std::string(b->paramNames[1]), std::string(63, 'n')) << "a full field is cut at 63";
        ASSERT_EQ(b->dims.Count(), 2);
        EXPECT_EQ(b->dims[1], 10);
        b->DeleteThis();
    }
}

TEST(LegacyParamBlock, BadChunksAreLoadErrors) {
    // Gives 128 bytes of names, far fewer than the counts below claim. In the second case
    // 0x04000000 names of 64 bytes come to 2^32, which is 0 in 32 bits, so a size worked out in 32
    // bits would seem to fit.
    Bytes two = Cat({Name("a"), Name("b")});
    struct Case {
        const char *what;
        // The last image is just six header bytes: the id 0x03EA is 1002 and the length is 255,
        // with no body behind it.
        Bytes image;
    } cases[] = {
        {"reference count past the chunk", Chunk(1002, Cat({I32(3), I32(0), U32(0x7FFFFFFF), U32(0), I32(-1), two}))},
        {"parameter count past the chunk", Chunk(1002, Cat({I32(3), I32(0), U32(0), U32(0x04000000), I32(-1), two}))},
        {"counts that wrap", Chunk(1001, Cat({I32(3), U32(0xFFFFFFFF), U32(0xFFFFFFFF), I32(-1), two}))},
        {"fixed fields cut short", Chunk(1002, Cat({I32(3), I32(0), U32(1)}))},
        {"names cut short", Chunk(1002, Cat({I32(3), I32(0), U32(1), U32(1), I32(0), Name("a"), Bytes(10, 'x')}))},
        {"oldest without its records",
         Chunk(1000, Cat({Bytes(6, 0), I32(3), U32(0), U32(1), I32(0), Name("p"), I32(0), I32(0)}))},
        {"chunk header past the end", Bytes{0xEA, 0x03, 0xFF, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        ParamBlock *b = new ParamBlock;
        MemoryILoad load(c.image);
        EXPECT_EQ(b->Load(&load), IO_ERROR) << c.what;
        // A block whose load failed is still deleted in the normal way, so loading must leave it
        // in a state that can be destroyed wherever it stopped.
        b->DeleteThis();
    }
}

TEST(LegacyParamBlock, SavesChunk1002AndReadsItBack) {
    // Version 3, pid 12 and dimension 5 differ from one another, so two fields swapped on the way
    // through would change the saved bytes.
    MemoryILoad load(Chunk(1002, Cat({I32(3), I32(12), U32(1), U32(1), I32(0), Name("Host"), Name("Speed"), I32(5)})));
    ParamBlock *b = new ParamBlock;
    ASSERT_EQ(b->Load(&load), IO_OK);
    Bytes want = Chunk(1002, Cat({I32(3), I32(12), U32(1), U32(1), I32(0), Name("Host"), Name("Speed"), I32(5)}));
    EXPECT_EQ(Saved(b), want);

    DefaultRemapDir remap;
    ParamBlock *c = static_cast<ParamBlock *>(b->Clone(remap));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Saved(c), want) << "a clone has the same names, dimensions, index, pid and version";
    ASSERT_NE(c->GetReference(0), nullptr);
    // No scene reference was attached after the load, so the two objects compared here are the
    // placeholder and its copy.
    EXPECT_NE(c->GetReference(0), b->GetReference(0)) << "references are cloned";
    c->DeleteThis();
    b->DeleteThis();
}

TEST(LegacyParamBlock, ReferencesGrowAndRequestsAreAnsweredForTheHostBlockOnly) {
    ParamBlock *b = new ParamBlock;
    HostParamBlock *h = FilledHostBlock();
    HostParamBlock *stranger = FilledHostBlock();
    // Reference numbers far past the table grow it.
    ASSERT_EQ(b->MakeRefByID(FOREVER, 0, h), REF_FAIL) << "an empty table has no reference 0 yet";
    // Setting even a null at 3 gives the table entries 0 to 3, after which MakeRefByID accepts
    // both 3 and 1.
    b->SetReference(3, nullptr);
    EXPECT_EQ(b->NumRefs(), 4);
    ASSERT_EQ(b->MakeRefByID(FOREVER, 3, h), REF_SUCCEED);
    ASSERT_EQ(b->MakeRefByID(FOREVER, 1, stranger), REF_SUCCEED);
    // Both h and stranger are now references of b, and this index alone makes h the one whose
    // requests are answered.
    b->hostIndex = 3;
    const char *names[] = {"Size", "Count"};
    b->paramNames.SetCount(2);
    // The table holds raw char pointers, so each entry needs storage before the copy; 8 bytes are
    // enough for "Count" and its terminator.
    b->paramNames[0] = static_cast<char *>(std::malloc(8));
    b->paramNames[1] = static_cast<char *>(std::malloc(8));
    std::strcpy(b->paramNames[0], names[0]);
    std::strcpy(b->paramNames[1], names[1]);
    // Entry i is the dimension index of parameter i: 2 gives the angle dimension and 10 the
    // boolean one, while 99 falls back to the default, as does parameter 7, which has no entry.
    int32_t dims[] = {2, 10, 99};
    b->dims.Append(3, dims);

    // The names were stored in b alone, so an answer from h shows that its request travelled over
    // the reference to b.
    EXPECT_EQ(h->SubAnimName(0), "Size");
    EXPECT_EQ(h->SubAnimName(1), "Count");
    EXPECT_EQ(h->SubAnimName(2), "") << "a request past the names";
    EXPECT_EQ(h->SubAnimName(-1), "");
    EXPECT_EQ(h->GetParamDimension(0), stdAngleDim);
    EXPECT_EQ(h->GetParamDimension(1), qnvBoolDim);
    EXPECT_EQ(h->GetParamDimension(2), defaultDim) << "an unknown dimension index";
    EXPECT_EQ(h->GetParamDimension(7), defaultDim);
    EXPECT_EQ(stranger->SubAnimName(0), "") << "not its host block";
    EXPECT_EQ(b->SubAnimName(9), "");
    b->DeleteThis();
}

TEST(LegacyParamBlock, ConvertsItsHostBlockAndNestedLegacyBlocks) {
    // A legacy block: host block at reference 1, nested legacy blocks of pid 10
    // (in the layout) and 20 (made from the converter's rows), each with a host block.
    ParamBlock *legacy = new ParamBlock;
    ParamBlock *inner = new ParamBlock, *extra = new ParamBlock;
    HostParamBlock *h = FilledHostBlock();
    Control *ctrl = NewDefaultFloatController();
    float v = 8.0f;
    ctrl->SetValue(0, &v);
    // The controller's 8.0 takes the place of the 2.5 set in FilledHostBlock, so reading 8.0 at
    // pid 1 later shows that the controller came along.
    h->SetController(0, ctrl, FALSE);
    const HostParamDesc one[] = {{HOST_PARAM_FLOAT, 1}};
    HostParamBlock *hi = new HostParamBlock(one, 1, 1), *he = new HostParamBlock(one, 1, 1);
    hi->SetValue(0, 0, 0.5f);
    he->SetValue(0, 0, 0.75f);
    // The pid is what ties each nested block to its entry in the converter's list.
    inner->pid = 10, extra->pid = 20;
    for (ParamBlock *n : {inner, extra}) {
        n->hostIndex = 0;
        n->SetReference(0, nullptr);
        n->MakeRefByID(FOREVER, 0, n == inner ? hi : he);
    }
    // Growing to three entries has to come first, because refNames[2] and references 0 to 2 are
    // filled in afterwards.
    legacy->SetReference(2, nullptr);
    legacy->refNames[2] = static_cast<char *>(std::malloc(8));
    std::strcpy(legacy->refNames[2], "Extra");
    legacy->MakeRefByID(FOREVER, 0, inner);
    legacy->MakeRefByID(FOREVER, 1, h);
    legacy->MakeRefByID(FOREVER, 2, extra);
    legacy->hostIndex = 1;
    // Attached before the conversion so that it can count the replacement messages for the outer
    // block and for the nested one.
    Owner heard(Class_ID(1, 2), legacy);

    // Pairs of old value number and new pid, ended by -1: host value 3, the point, goes to pid 4.
    int top[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, -1, 0};  // the legacy block's own pid is 0
    int nested10[] = {0, 11, -1, 0};
    int nested20[] = {0, 21, -1, 0};
    ParameterDesc extraRows[] = {FloatRow(21, 1, "Extra Size"), EndRow()};
    // The layout has no pid 20, so these rows describe the group to be made; its name gives way to
    // the legacy reference name "Extra".
    ParameterDesc rows[] = {GroupRow(20, "unused", extraRows), EndRow()};
    // Pair k belongs to tables[k]: block pid 0 uses top, 10 uses nested10 and 20 uses nested20. So
    // value 0 of the extra block, 0.75, ends up at pid 21.
    int list[] = {0, 0, 10, 10, 20, 20, -1, 0};
    int *tables[] = {top, nested10, nested20};
    PIDConvert convert(list, tables, rows);

    ParameterBlock *now = UpdateParameterBlock(legacy, 7, layout, 4, &convert);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetPid(), 7);
    EXPECT_EQ(heard.Heard(REFMSG_BLOCK_REPLACED, PartID(now)), 1);
    EXPECT_EQ(now->GetController(1), ctrl) << "the host block's controller is shared";
    EXPECT_EQ(now->GetFloat(1), 8.0f);
    EXPECT_EQ(now->GetInt(2), 7);
    EXPECT_NEAR(now->GetColor(3).g, 0.2f, 1e-6f);
    EXPECT_EQ(now->GetPoint3(4).z, 6.0f);
    EXPECT_EQ(now->GetInt(5), 1);
    EXPECT_EQ(now->GetFloat(11), 0.5f) << "nested legacy block into the layout's group";
    ParameterBlock *made = now->GetParameterBlock(20);
    ASSERT_NE(made, nullptr) << "a group the layout lacks comes from the converter's rows";
    EXPECT_EQ(now->GetParameterName(20), "Extra") << "named by the legacy reference name";
    EXPECT_EQ(made->GetFloat(21), 0.75f);
    EXPECT_EQ(heard.Heard(REFMSG_BLOCK_REPLACED, PartID(made)), 1);
    now->DeleteThis();
}

TEST(HostParamBlockConversion, CopiesValuesByNumberAndRefusesOtherClasses) {
    HostParamBlock *h = FilledHostBlock();
    // Attached before the first conversion, since h is read again by the second one below.
    Watcher keep(h);
    int pairs[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, -1, 0};
    PIDConvert convert(pairs);
    // The cast selects the overload for host blocks, and it is also what gives the null pointer
    // further down a type.
    ParameterBlock *now = UpdateParameterBlock(static_cast<IParamBlock *>(h), 0, layout, 4, &convert);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(keep.Heard(REFMSG_BLOCK_REPLACED), 1);
    EXPECT_EQ(now->GetFloat(1), 2.5f);
    EXPECT_EQ(now->GetInt(2), 7);
    EXPECT_NEAR(now->GetColor(3).b, 0.3f, 1e-6f);
    EXPECT_EQ(now->GetPoint3(4).x, 4.0f);
    EXPECT_EQ(now->GetInt(5), 1);

    // Without a converter value i goes to pid i: value 0 has no place, value 1 lands on pid 1.
    ParameterBlock *plain = UpdateParameterBlock(static_cast<IParamBlock *>(h), 0, layout, 4, nullptr);
    ASSERT_NE(plain, nullptr);
    // Value 1 is the integer 7, so it is converted to a float on its way into pid 1.
    EXPECT_EQ(plain->GetFloat(1), 7.0f);
    EXPECT_EQ(UpdateParameterBlock(static_cast<IParamBlock *>(now), 0, layout, 5, nullptr), nullptr)
        << "a library block is not a host block";
    EXPECT_EQ(UpdateParameterBlock(static_cast<IParamBlock *>(nullptr), 0, layout, 5, nullptr), nullptr);
    plain->DeleteThis();
    now->DeleteThis();
}

TEST(ParameterBlockPLCB, ReplacesLegacyAndHostBlocks) {
    struct Case {
        const char *what;
        ReferenceTarget *held;
    };
    ParamBlock *legacy = new ParamBlock;
    legacy->hostIndex = 0;
    legacy->SetReference(0, nullptr);
    legacy->MakeRefByID(FOREVER, 0, FilledHostBlock());
    Case cases[] = {{"legacy", legacy}, {"host", FilledHostBlock()}};
    // Only values 0 and 1 are mapped, to pids 1 and 2, which is why just those two are checked.
    int pairs[] = {0, 1, 1, 2, -1, 0};
    int list[] = {0, 0, -1, 0};
    int *tables[] = {pairs};
    // The same pairs serve both cases: a host block takes them directly, while a legacy block
    // reaches them through the list entry for its pid 0.
    PIDConvert flat(pairs), nested(list, tables);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Holder owner(c.held);
        // Each row joins a converter to the version it applies to, and -1 ends the table. The host
        // case uses 2, the number FilledHostBlock passes to the constructor.
        ParamBlockVersion table[] = {{c.held == legacy ? &nested : &flat, c.held == legacy ? 3 : 2}, {nullptr, -1}};
        Obsolete load;
        (new ParameterBlockPLCB(table, 0, layout, 4, &owner, 0))->proc(&load);
        // The old block may be gone by now, so its address is compared but never followed.
        ASSERT_NE(owner.held, c.held);
        ASSERT_NE(owner.held, nullptr);
        EXPECT_EQ(owner.held->ClassID(), PARAMETERBLOCK_CLASS_ID);
        EXPECT_TRUE(load.obsolete);
        ParameterBlock *now = static_cast<ParameterBlock *>(owner.held);
        EXPECT_EQ(now->GetFloat(1), 2.5f);
        EXPECT_EQ(now->GetInt(2), 7);
    }
}
