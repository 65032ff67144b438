#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "support/chunk_bytes.h"
#include "ParamBlockFixture.h"
#include "host/control.h"
#include "vantor/core/Bits.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

// Collects post-load callbacks and the obsolete mark, and runs them.
class RecordingLoad : public MemoryILoad {
public:
    explicit RecordingLoad(const Bytes &b) : MemoryILoad(b) {}
    void SetObsolete() override { obsolete = true; }
    void RegisterPostLoadCallback(PostLoadCallback *cb) override { callbacks.push_back(cb); }
    void Run() {
        for (PostLoadCallback *cb : callbacks)
            cb->proc(this);
        callbacks.clear();
    }
    std::vector<PostLoadCallback *> callbacks;
    bool obsolete = false;
};

Bytes Saved(ParameterBlock *b) {
    MemoryISave s;
    EXPECT_EQ(b->Save(&s), IO_OK);
    return s.Written();
}

Bytes ValueBytes(Parameter *p) {
    return SavedBy([p](AppSave *s) { return p->Save(s); });
}

Bytes Header(uint32_t format, int32_t version, int32_t pid) {
    Bytes body = Cat({U32(format), I32(version), I32(pid), I32(1)});
    if (format >= 35)
        body = Cat({body, U32(0x11), U32(0x22)});
    if (format >= 36)
        body = Cat({body, I32(0)});
    return Chunk(0x2001, body);
}

// A float parameter chunk of a format, without name or value.
Bytes FloatChunk(uint32_t format, int32_t pid, float lo, float hi) {
    Bytes body = Cat({I32(pid), I32(PARAM_FLOAT), I32(1), I32(0)});
    if (format >= 33)
        body = Cat({body, I32(7), I32(1)});
    if (format >= 35)
        body = Cat({body, I32(2)});
    if (format >= 37)
        body = Cat({body, U32(1)});
    return Chunk(0x2002, Cat({body, I32(-1), F32(lo), F32(hi), U32(0), U32(0)}));
}

// A map parameter held by reference: pid, order and reference number.
Bytes MapChunk(int32_t pid, int32_t order, int32_t ref) {
    return Chunk(0x2002, Cat({I32(pid), I32(PARAM_TEXMAP), I32(0), I32(0), I32(order), I32(0), I32(0), U32(0), I32(ref),
                              F32(0.0f), F32(0.0f), U32(0), U32(0)}));
}

ParameterDesc rows[] = {
    ParameterDesc(PARAM_FLOAT, 3, 1, "Size", ftoi(0.0f), ftoi(1.0f)),
    ParameterDesc(PARAM_FLOAT, 23, 1, nullptr, ftoi(-5.0f), ftoi(5.0f)),
    ParameterDesc(PARAM_INT, 4, 0, "Count", -10, 10),
    ParameterDesc(PARAM_TEXMAP, 5, 0, "Map", 0, 0),
    ParameterDesc(-1, -1, 0, nullptr, 0, 0),
};

}  // namespace

TEST(ParamBlockIO, SaveWritesTheHeaderAndEachParameterInBucketOrder) {
    ParameterBlock *b = CreateParameterBlock(9, rows, 4);
    b->SetValue(3, 0, 0.25f);
    b->SetValue(23, 0, 2.0f);
    Bytes got = Saved(b);

    FloatParameter f3, f23;
    float v = 0.25f;
    f3.SetValue(PARAM_FLOAT, 0, &v);
    v = 2.0f;
    f23.SetValue(PARAM_FLOAT, 0, &v);
    ParameterBlockDimension *dim3 = b->GetParameterDimension(3);
    float lo, hi;
    dim3->GetMinMax(lo, hi);
    ASSERT_EQ(lo, 0.0f);
    ASSERT_EQ(hi, 1.0f);
    Bytes v3 = ValueBytes(&f3), v23 = ValueBytes(&f23);
    Bytes want = Cat({
        Chunk(0x2001, Cat({U32(38), I32(4), I32(9), I32(1), U32(0), U32(0), I32(1)})),
        // bucket 3: pids 3 and 23 in the order they were made
        Chunk(0x2002, Cat({I32(3),
                           I32(PARAM_FLOAT),
                           I32(1),
                           I32(0),
                           I32(0),
                           I32(0),
                           I32(0),
                           U32(0),
                           I32(-1),
                           F32(0.0f),
                           F32(1.0f),
                           U32(5),
                           {'S', 'i', 'z', 'e', 0},
                           U32(uint32_t(v3.size())),
                           v3})),
        Chunk(0x2002, Cat({I32(23), I32(PARAM_FLOAT), I32(1), I32(0), I32(1), I32(0), I32(0), U32(0), I32(-1),
                           F32(-5.0f), F32(5.0f), U32(0), U32(uint32_t(v23.size())), v23})),
    });
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(Bytes(got.begin(), got.begin() + want.size()), want);

    // bucket 4: the integer; bucket 5: the map by reference, without value data
    Bytes rest(got.begin() + want.size(), got.end());
    Bytes mapChunk = Chunk(0x2002, Cat({I32(5),
                                        I32(PARAM_TEXMAP),
                                        I32(0),
                                        I32(0),
                                        I32(3),
                                        I32(0),
                                        I32(0),
                                        U32(0),
                                        I32(b->GetRefNum(5)),
                                        F32(0.0f),
                                        F32(0.0f),
                                        U32(4),
                                        {'M', 'a', 'p', 0},
                                        U32(0)}));
    ASSERT_GE(b->GetRefNum(5), 0);
    ASSERT_GE(rest.size(), mapChunk.size());
    EXPECT_EQ(Bytes(rest.end() - mapChunk.size(), rest.end()), mapChunk);
    b->DeleteThis();
}

TEST(ParamBlockIO, ReloadKeepsValuesClampsNamesAndReferenceNumbers) {
    ParameterBlock *b = CreateParameterBlock(9, rows, 4);
    b->SetValue(3, 0, 0.75f);
    b->SetValue(4, 0, 7);
    Bytes image = Saved(b);

    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(image);
    ASSERT_EQ(c->Load(&load), IO_OK);
    load.Run();
    EXPECT_FALSE(load.obsolete) << "a current block needs no repair";
    EXPECT_EQ(c->GetPid(), 9);
    EXPECT_EQ(int(c->GetVersion()), 4);
    EXPECT_EQ(c->GetFloat(3), 0.75f);
    EXPECT_EQ(c->GetInt(4), 7);
    EXPECT_EQ(c->GetParameterName(3), "Size");
    EXPECT_EQ(c->GetParameterName(23), "");
    // clamps intact
    float lo = 0, hi = 0;
    c->GetParameterDimension(3)->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    c->GetParameterDimension(4)->GetMinMax(lo, hi);
    EXPECT_EQ(lo, -10.0f);
    EXPECT_EQ(hi, 10.0f);
    // the map waits for its reference under the saved number
    EXPECT_EQ(c->GetRefNum(5), b->GetRefNum(5));
    EXPECT_EQ(c->NumRefs(), b->NumRefs());
    Bytes again = Saved(c);
    ASSERT_EQ(again.size(), image.size());
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(again[i], image[i]) << "at " << i;
    b->DeleteThis();
    c->DeleteThis();
}

// A load restores references in an order of its own, so while it does the
// block keeps the owner class its file names, and a maker of that class takes
// the block from one of another class that came first; after the load's
// callbacks the first maker keeps it, and when its owner lets go the block
// has none and keeps its class.
TEST(ParamBlockIO, ALoadKeepsTheOwnerClassItsFileNamesUntilItsCallbacksRun) {
    const Class_ID named(0x11, 0x22), other(0x33, 0x44);
    ParameterBlock *b = CreateParameterBlock(9, rows, 4);
    Owner original(named, b);
    Bytes image = Saved(b);

    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(image);
    ASSERT_EQ(c->Load(&load), IO_OK);
    Owner first(other, c);
    EXPECT_EQ(c->GetOwnerClassID(), named);
    EXPECT_EQ(c->GetOwner(), &first);
    Owner second(named, c);
    EXPECT_EQ(c->GetOwner(), &second);
    EXPECT_EQ(Saved(c), image);

    load.Run();
    {
        Owner late(named, c);
        EXPECT_EQ(c->GetOwner(), &second) << "after the load the first maker keeps it";
    }
    second.DeleteAllRefsFromMe();
    EXPECT_EQ(c->GetOwner(), nullptr) << "a maker that held it before does not take it";
    EXPECT_EQ(c->GetOwnerClassID(), named);
}

// A load restores references children first, but a cycle in a file is cut
// somewhere: the block may get the wrapper of a controlled parameter before
// the wrapper gets its controller. The parameter is controlled all the same,
// and saves as it loaded.
TEST(ParamBlockIO, AControllerThatReachesItsWrapperAfterTheBlockStillControls) {
    ParameterBlock *b = CreateParameterBlock(9, rows, 4);
    b->SetController(3, 0, NewDefaultFloatController(), 0);
    ASSERT_NE(b->GetController(3), nullptr);
    Bytes image = Saved(b);

    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(image);
    ASSERT_EQ(c->Load(&load), IO_OK);
    RefTargetParameter *w = new RefTargetParameter;
    c->MakeRefByID(FOREVER, c->GetRefNum(3), w);
    Control *late = NewDefaultFloatController();
    w->MakeRefByID(FOREVER, 0, late);
    load.Run();
    EXPECT_EQ(c->GetController(3), late);
    EXPECT_EQ(Saved(c), image);
    b->DeleteThis();
    c->DeleteThis();
}

// In that order a nested block is taken by its wrapper before the block
// takes the wrapper, so the wrapper is what the nested block knows as its
// owner. Another maker that takes the nested block later (a static group
// sharing it with a block of the same class) leaves it with its owner and
// the owner class it has through it.
TEST(ParamBlockIO, ANestedBlockTakenByItsWrapperFirstKeepsItsOwner) {
    const Class_ID top(0x11, 0x22), other(0x33, 0x44);
    ParameterDesc inner[] = {FloatRow(31, 0, "Depth", 0.0f, 10.0f), EndRow()};
    ParameterDesc outerRows[] = {GroupRow(10, "Group", inner), EndRow()};
    ParameterBlock *b = CreateParameterBlock(9, outerRows, 1);
    Bytes image = Saved(b);

    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(image);
    ASSERT_EQ(c->Load(&load), IO_OK);
    ParameterBlock *nested = CreateParameterBlock(0, inner, 3);
    RefTargetParameter *w = new RefTargetParameter;
    w->MakeRefByID(FOREVER, 0, nested);
    c->MakeRefByID(FOREVER, c->GetRefNum(10), w);
    load.Run();
    Owner owner(top, c);
    ASSERT_EQ(nested->GetOwnerClassID(), top);
    {
        Owner later(other, nested);
        EXPECT_EQ(nested->GetOwner(), w);
        EXPECT_EQ(nested->GetOwnerClassID(), top);
    }
    EXPECT_EQ(nested->GetOwnerClassID(), top);
    owner.DeleteAllRefsFromMe();
    b->DeleteThis();
}

// An integer parameter's limits are stored as floats: the widest ones come
// back as floats of 2^31 in size, which no int holds. They are held within
// the int range, so a second save writes the same limits.
TEST(ParamBlockIO, IntegerLimitsOfEveryFloatLoadWithinTheIntRange) {
    ParameterDesc wide[] = {ParameterDesc(PARAM_INT, 4, 0, "Flags", -2147483647, 2147483647),
                            ParameterDesc(-1, -1, 0, nullptr, 0, 0)};
    ParameterBlock *b = CreateParameterBlock(0, wide, 1);
    b->SetValue(4, 0, 5);
    Bytes image = Saved(b);
    b->DeleteThis();
    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(image);
    ASSERT_EQ(c->Load(&load), IO_OK);
    EXPECT_EQ(c->GetInt(4), 5);
    EXPECT_EQ(Saved(c), image);
    c->DeleteThis();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float lo, hi;          // as the file holds them
        float wantLo, wantHi;  // the loaded dimension
    } cases[] = {
        {-10.0f, 10.0f, -10.0f, 10.0f},
        {-2.9f, 2.9f, -2.0f, 2.0f},
        {-2147483648.0f, 2147483648.0f, -2147483648.0f, 2147483648.0f},
        {-1e30f, 1e30f, -2147483648.0f, 2147483648.0f},
        {nan, 3.0f, 0.0f, 3.0f},
    };
    for (const Case &k : cases) {
        Bytes chunk = Chunk(0x2002, Cat({I32(4), I32(PARAM_INT), I32(0), I32(0), I32(-1), I32(0), I32(0), U32(0),
                                         I32(-1), F32(k.lo), F32(k.hi), U32(0), U32(0)}));
        RecordingLoad in(Cat({Header(38, 1, 0), chunk}));
        ParameterBlock *d = new ParameterBlock;
        ASSERT_EQ(d->Load(&in), IO_OK) << k.lo;
        float lo = 0, hi = 0;
        d->GetParameterDimension(4)->GetMinMax(lo, hi);
        EXPECT_EQ(lo, k.wantLo) << k.lo;
        EXPECT_EQ(hi, k.wantHi) << k.hi;
        d->DeleteThis();
    }
}

TEST(ParamBlockIO, OlderFormatsGiveTheirDefaults) {
    // format 34: no owner class, no visible flag, no static group, no flags
    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(Cat({Header(34, 2, 5), FloatChunk(34, 3, 0.0f, 2.0f)}));
    ASSERT_EQ(c->Load(&load), IO_OK);
    EXPECT_EQ(c->GetOwnerClassID(), Class_ID(0, 0));
    EXPECT_EQ(c->IsVisible(), 1);
    EXPECT_EQ(c->IsStatic(3), 1);
    EXPECT_EQ(c->GetStaticGroup(3), 0);
    c->DeleteThis();

    c = new ParameterBlock;
    RecordingLoad old(Cat({Header(32, 2, 5), FloatChunk(32, 3, 0.0f, 2.0f), FloatChunk(32, 8, 0.0f, 1.0f)}));
    ASSERT_EQ(c->Load(&old), IO_OK);
    EXPECT_EQ(c->IsStatic(8), 0);
    EXPECT_GT(c->GetAnimNum(8), c->GetAnimNum(3)) << "ordered after every parameter before it";
    EXPECT_EQ(old.callbacks.size(), 1u) << "an old format registers its repair";
    old.Run();
    EXPECT_FALSE(old.obsolete) << "nothing to repair";
    c->DeleteThis();

    // formats 36 and 37: visible read, flags read from 37 on
    for (uint32_t format : {36u, 37u}) {
        c = new ParameterBlock;
        RecordingLoad l(Cat({Header(format, 2, 5), FloatChunk(format, 3, 0.0f, 2.0f)}));
        ASSERT_EQ(c->Load(&l), IO_OK) << format;
        EXPECT_EQ(c->GetOwnerClassID(), Class_ID(0x11, 0x22)) << format;
        EXPECT_EQ(c->IsVisible(), 0) << format;
        EXPECT_EQ(c->GetStaticGroup(3), 2) << format;
        c->DeleteThis();
    }
}

TEST(ParamBlockIO, RepairGivesAnOldTexmapParameterItsWrappedValue) {
    Bytes body = Cat({I32(5), I32(PARAM_TEXMAP), I32(0), I32(0), I32(0), I32(0), I32(0), I32(-1), F32(0.0f), F32(0.0f),
                      U32(0), U32(0)});
    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(Cat({Header(35, 1, 0), Chunk(0x2002, body)}));
    ASSERT_EQ(c->Load(&load), IO_OK);
    EXPECT_EQ(c->GetRefNum(5), -1);
    load.Run();
    EXPECT_TRUE(load.obsolete);
    EXPECT_EQ(c->GetRefNum(5), 0);
    ASSERT_NE(c->GetReference(0), nullptr);
    EXPECT_EQ(c->GetReference(0)->ClassID(), REFTARGETPARAM_CLASS_ID);
    c->DeleteThis();
}

// A file may leave a reference number unused; what the repair adds takes the
// free number, so the block's save loads again.
TEST(ParamBlockIO, ARepairedMapTakesAFreeReferenceNumber) {
    ParameterBlock *c = new ParameterBlock;
    RecordingLoad load(Cat({Header(37, 1, 0), MapChunk(5, 0, 1), MapChunk(6, 1, -1)}));
    ASSERT_EQ(c->Load(&load), IO_OK);
    load.Run();
    EXPECT_EQ(c->GetRefNum(5), 1);
    EXPECT_EQ(c->GetRefNum(6), 0);
    ParameterBlock *again = new ParameterBlock;
    MemoryILoad reload(Saved(c));
    EXPECT_EQ(again->Load(&reload), IO_OK);
    EXPECT_EQ(again->GetRefNum(6), 0);
    again->DeleteThis();
    c->DeleteThis();
}

TEST(ParamBlockIO, BadChunksAreLoadErrors) {
    Bytes fixed =
        Cat({I32(3), I32(PARAM_FLOAT), I32(1), I32(0), I32(0), I32(0), I32(0), U32(0), I32(-1), F32(0.0f), F32(1.0f)});
    struct Case {
        const char *what;
        Bytes image;
    } cases[] = {
        {"header cut short", Chunk(0x2001, Cat({U32(38), I32(1)}))},
        {"parameter cut short", Cat({Header(38, 1, 0), Chunk(0x2002, Bytes(fixed.begin(), fixed.begin() + 20))})},
        {"name longer than the chunk", Cat({Header(38, 1, 0), Chunk(0x2002, Cat({fixed, U32(0x7FFFFFF0), U32(0)}))})},
        {"value longer than the chunk", Cat({Header(38, 1, 0), Chunk(0x2002, Cat({fixed, U32(0), U32(64), U32(0)}))})},
        {"no value length", Cat({Header(38, 1, 0), Chunk(0x2002, Cat({fixed, U32(2), {'a', 0}}))})},
        {"negative pid",
         Cat({Header(38, 1, 0), Chunk(0x2002, Cat({I32(-4), Bytes(fixed.begin() + 4, fixed.end()), U32(0), U32(0)}))})},
        {"chunk header past the end", Cat({Header(38, 1, 0), Bytes{0x02, 0x20, 0xFF, 0, 0, 0}})},
        // A block has no more references than parameters, each under a number of its own.
        {"a reference number past the parameters", Cat({Header(38, 1, 0), MapChunk(5, 0, 999769945)})},
        {"one reference number twice", Cat({Header(38, 1, 0), MapChunk(5, 0, 0), MapChunk(6, 1, 0)})},
        // The static word is a switch: 0 or 1 (a damaged one would share the parameter).
        {"static word 2",
         Cat({Header(38, 1, 0), Chunk(0x2002, Cat({Bytes(fixed.begin(), fixed.begin() + 20), I32(2),
                                                   Bytes(fixed.begin() + 24, fixed.end()), U32(0), U32(0)}))})},
        {"static word 0xFFFF",
         Cat({Header(38, 1, 0), Chunk(0x2002, Cat({Bytes(fixed.begin(), fixed.begin() + 20), I32(0xFFFF),
                                                   Bytes(fixed.begin() + 24, fixed.end()), U32(0), U32(0)}))})},
        {"static word -1",
         Cat({Header(38, 1, 0), Chunk(0x2002, Cat({Bytes(fixed.begin(), fixed.begin() + 20), I32(-1),
                                                   Bytes(fixed.begin() + 24, fixed.end()), U32(0), U32(0)}))})},
        // One header, first: the parameters are read in its format and keyed to its owner.
        {"a second header", Cat({Header(38, 1, 0), Header(35, 1, 0)})},
        {"a header after a parameter", Cat({Header(34, 1, 0), MapChunk(5, 0, 0), Header(38, 1, 0)})},
    };
    for (const Case &c : cases) {
        ParameterBlock *b = new ParameterBlock;
        RecordingLoad load(c.image);
        EXPECT_EQ(b->Load(&load), IO_ERROR) << c.what;
        EXPECT_EQ(b->NumParams(), 0) << c.what << ": a bad file leaves an empty block";
        EXPECT_EQ(b->NumRefs(), 0) << c.what;
        b->DeleteThis();
    }
}

// What a file holds for an order or a switch is brought to what the block
// itself would write, so a block saves the same bytes after each load.
TEST(ParamBlockIO, OrdersAndSwitchesOfAFileSaveAsTheyLoad) {
    Bytes image = Cat({Header(38, 1, 0),
                       Chunk(0x2002, Cat({I32(3), I32(PARAM_FLOAT), I32(0x7F800000), I32(0), I32(-7), I32(0), I32(0),
                                          U32(0), I32(-1), F32(0.0f), F32(1.0f), U32(0), U32(0)})),
                       MapChunk(5, -3, 0)});
    ParameterBlock *b = new ParameterBlock;
    RecordingLoad load(image);
    ASSERT_EQ(b->Load(&load), IO_OK);
    Bytes once = Saved(b);
    ParameterBlock *c = new ParameterBlock;
    RecordingLoad again(once);
    ASSERT_EQ(c->Load(&again), IO_OK);
    EXPECT_EQ(Saved(c), once);
    // The float's chunk comes first (bucket 3): animatable a switch, the order after every parameter.
    const size_t floatChunk = 34;
    ASSERT_GT(once.size(), floatChunk + 26);
    EXPECT_EQ(Bytes(once.begin() + floatChunk + 14, once.begin() + floatChunk + 18), I32(1));
    EXPECT_EQ(Bytes(once.begin() + floatChunk + 22, once.begin() + floatChunk + 26), I32(0));
    b->DeleteThis();
    c->DeleteThis();
}

TEST(ParamBlockIO, AnUnterminatedNameIsCutAtTheChunksText) {
    Bytes fixed =
        Cat({I32(3), I32(PARAM_FLOAT), I32(1), I32(0), I32(0), I32(0), I32(0), U32(0), I32(-1), F32(0.0f), F32(1.0f)});
    ParameterBlock *b = new ParameterBlock;
    RecordingLoad load(Cat({Header(38, 1, 0), Chunk(0x2002, Cat({fixed, U32(4), {'a', 'b', 'c', 'd'}, U32(0)}))}));
    ASSERT_EQ(b->Load(&load), IO_OK);
    EXPECT_EQ(b->GetParameterName(3), "abc");
    b->DeleteThis();
}
