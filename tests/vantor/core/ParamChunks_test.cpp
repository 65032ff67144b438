/*
 * Pins down the exact bytes in which the parameter value classes save themselves, and how they
 * load them back. A table pairs each class with a way to make a blank object, a step that gives it
 * a value and the chunk that value must become. The first four tests run over the whole table:
 * saving, loading among other chunks, loading a cut chunk, and saving to a stream that fails.
 * Objects are compared by saving them again, so the loading tests lean on the saving test. The
 * rest covers text lengths and the map and material classes in scene files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/chunk_bytes.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"

namespace {

// unique_ptr would call delete by default; these objects are released through their own
// DeleteThis() instead.
struct Deleter {
    void operator()(Parameter *p) const { p->DeleteThis(); }
};
typedef std::unique_ptr<Parameter, Deleter> Owned;

struct Row {
    const char *what;
    std::function<Parameter *()> blank;     // a new object of the class
    std::function<void(Parameter *)> fill;  // gives it the value of chunk
    Bytes chunk;
    // The caller owns the result, so the tests put it into an Owned at once.
    Parameter *Make() const {
        Parameter *p = blank();
        fill(p);
        return p;
    }
};

// The + 1 takes the terminating zero along: "ab" becomes three bytes, which is the U32(3) in front
// of it in the String row.
Bytes Text(const char *s) {
    return Bytes(s, s + std::strlen(s) + 1);
}

template <class P>
std::function<Parameter *()> New() {
    return [] { return new P; };
}

// Built on the first call and shared by the tests, which only read it. Every chunk but that of
// Flags starts its body with the word 38; Flags starts with its bit count.
const std::vector<Row> &Rows() {
    static const std::vector<Row> rows = {
        {"Float", New<FloatParameter>(), [](Parameter *p) { static_cast<FloatParameter *>(p)->value = 2.5f; },
         Chunk(0x2010, Cat({U32(38), F32(2.5f)}))},
        {"Int", New<IntParameter>(), [](Parameter *p) { static_cast<IntParameter *>(p)->value = -3; },
         Chunk(0x2011, Cat({U32(38), I32(-3)}))},
        {"AColor", New<AColorParameter>(),
         [](Parameter *p) {
             auto *q = static_cast<AColorParameter *>(p);
             q->r = 0.1f, q->g = 0.2f, q->b = 0.3f, q->a = 0.4f;
         },
         Chunk(0x2012, Cat({U32(38), F32(0.1f), F32(0.2f), F32(0.3f), F32(0.4f)}))},
        {"Point3", New<Point3Parameter>(),
         [](Parameter *p) {
             auto *q = static_cast<Point3Parameter *>(p);
             q->x = 1, q->y = -2, q->z = 3;
         },
         Chunk(0x2013, Cat({U32(38), F32(1), F32(-2), F32(3)}))},
        {"Bool", New<BoolParameter>(), [](Parameter *p) { static_cast<BoolParameter *>(p)->value = 1; },
         Chunk(0x2014, Cat({U32(38), I32(1)}))},
        {"String", New<StringParameter>(), [](Parameter *p) { p->SetValue(PARAM_STRING, 0, const_cast<char *>("ab")); },
         Chunk(0x2015, Cat({U32(38), U32(3), Text("ab")}))},
        {"Color", New<ColorParameter>(),
         [](Parameter *p) {
             auto *q = static_cast<ColorParameter *>(p);
             q->r = 1, q->g = 0.5f, q->b = 0.25f;
         },
         Chunk(0x2016, Cat({U32(38), F32(1), F32(0.5f), F32(0.25f)}))},
        {"ColorTexmap", New<ColorTexmapParameter>(),
         [](Parameter *p) {
             auto *q = static_cast<ColorTexmapParameter *>(p);
             q->r = 1, q->g = 0.5f, q->b = 0.25f;
         },
         Chunk(0x2017, Cat({U32(38), F32(1), F32(0.5f), F32(0.25f), I32(0)}))},
        {"Texmap", New<TexmapParameter>(), [](Parameter *) {}, Chunk(0x2018, Cat({U32(38), I32(0)}))},
        {"Material", New<MaterialParameter>(), [](Parameter *) {}, Chunk(0x2019, Cat({U32(38), I32(0)}))},
        {"Flags", New<FlagsParameter>(),
         [](Parameter *p) {
             auto *q = static_cast<FlagsParameter *>(p);
             // 33 is one bit more than a word holds, so the chunk carries two words. The second is
             // expected full, although only its lowest bit belongs to the set.
             q->bits.SetSize(33);
             q->bits.SetAll();
         },
         Chunk(0x2700, Cat({I32(33), U32(0xFFFFFFFF), U32(0xFFFFFFFF)}))},
    };
    return rows;
}

Bytes Saved(Parameter *p, IOResult *res = nullptr) {
    return SavedBy([&](AppSave *s) { return p->Save(s); }, res);
}

}  // namespace

TEST(ValueChunks, SaveWritesTheValueAfterTheVersionWord) {
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.what);
        Owned p(row.Make());
        // Starts as an error, so an IO_OK below must come from the save.
        IOResult res = IO_ERROR;
        EXPECT_EQ(Saved(p.get(), &res), row.chunk);
        EXPECT_EQ(res, IO_OK);
    }
}

TEST(ValueChunks, LoadTakesItsOwnChunkAndSkipsOthers) {
    Bytes other = Chunk(0x7777, U32(1));
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.what);
        Owned p(row.blank());
        // The foreign chunks stand on both sides, so the load must skip one before its own and one
        // after it.
        MemoryLoad load(Cat({other, row.chunk, other}));
        EXPECT_EQ(p->Load(load), IO_OK);
        EXPECT_EQ(Saved(p.get()), row.chunk);

        // A stream with only another chunk leaves the value as it was.
        Owned q(row.Make());
        MemoryLoad only(other);
        EXPECT_EQ(q->Load(only), IO_OK);
        EXPECT_EQ(Saved(q.get()), row.chunk);
    }
}

TEST(ValueChunks, ATruncatedChunkIsAnErrorAndKeepsTheValue) {
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.what);
        // The same chunk one byte short: its length says so, its last field is cut.
        Bytes body(row.chunk.begin() + 6, row.chunk.end() - 1);
        Owned p(row.Make());
        Bytes before = Saved(p.get());
        // A good Float chunk behind the cut one: in the Float row, a load that went on after the
        // error would end at 9.
        Bytes later = Chunk(0x2010, Cat({U32(38), F32(9.0f)}));
        // The id is stored low byte first: 0x10, 0x20 gives 0x2010. The body above starts at byte
        // 6, after the id and the length.
        USHORT id = USHORT(row.chunk[0] | (row.chunk[1] << 8));
        MemoryLoad load(Cat({Chunk(id, body), later}));
        EXPECT_EQ(p->Load(load), IO_ERROR);
        EXPECT_EQ(Saved(p.get()), before);

        // Nor does a good chunk (of another value) before the cut one change it.
        Owned blank(row.blank());
        Owned q(row.Make());
        // The good chunk's value must be held back until the whole stream has loaded. A blank
        // String saves no chunk, so in that row the cut one stands alone.
        MemoryLoad after(Cat({Saved(blank.get()), Chunk(id, body)}));
        EXPECT_EQ(q->Load(after), IO_ERROR);
        EXPECT_EQ(Saved(q.get()), before);
    }
}

TEST(ValueChunks, AFailedWriteIsReportedAsAFailure) {
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.what);
        Owned p(row.Make());
        // The last limit is one less than the body's length: Float's chunk has 14 bytes, 6 of them
        // header, and 14 - 7 is 7 where the body needs 8.
        for (ULONG limit : {ULONG(0), ULONG(4), ULONG(row.chunk.size() - 7)}) {
            FailingSave s(limit);
            EXPECT_EQ(p->Save(&s), IO_ERROR) << limit;
        }
    }
}

TEST(ValueChunks, StringTextsAreBoundedByTheirChunk) {
    // A length past the chunk's end is an error that keeps the old text.
    StringParameter p;
    p.SetValue(PARAM_STRING, 0, const_cast<char *>("old"));
    MemoryLoad tooLong(Chunk(0x2015, Cat({U32(38), U32(1000), Text("new")})));
    EXPECT_EQ(p.Load(tooLong), IO_ERROR);
    EXPECT_STREQ(p.GetText(), "old");

    // A text stored without its terminating zero is terminated.
    MemoryLoad unterminated(Chunk(0x2015, Cat({U32(38), U32(3), Bytes{'x', 'y', 'z'}})));
    EXPECT_EQ(p.Load(unterminated), IO_OK);
    EXPECT_STREQ(p.GetText(), "xyz");

    // n = 0 keeps the text.
    MemoryLoad empty(Chunk(0x2015, Cat({U32(38), U32(0)})));
    EXPECT_EQ(p.Load(empty), IO_OK);
    EXPECT_STREQ(p.GetText(), "xyz");
}

TEST(ValueChunks, ReferenceHoldingClassesWriteTheSameChunkIntoSceneFiles) {
    for (const char *what : {"ColorTexmap", "Texmap", "Material"}) {
        SCOPED_TRACE(what);
        const Row *row = nullptr;
        for (const Row &r : Rows())
            if (std::string(r.what) == what)
                row = &r;
        // Must end the test on failure, since row is dereferenced from here on.
        ASSERT_NE(row, nullptr);
        Owned p(row->Make());
        MemoryISave save;
        // The cast picks the Save that takes a scene file stream over the one that takes an
        // AppSave.
        EXPECT_EQ(static_cast<ReferenceMaker *>(p.get())->Save(&save), IO_OK);
        EXPECT_EQ(save.Written(), row->chunk);

        Bytes onChunk = row->chunk;
        // The switch is the last four bytes, low byte first, so setting the first of them makes
        // the integer 1.
        onChunk[onChunk.size() - 4] = 1;  // on = 1
        Owned q(row->blank());
        MemoryILoad load(onChunk);
        EXPECT_EQ(static_cast<ReferenceMaker *>(q.get())->Load(&load), IO_OK);
        // IsOn() gives the stored switch. GetValue would not do here, because it reads 0 while
        // there is no map.
        EXPECT_EQ(static_cast<MapParameterBase *>(q.get())->IsOn(), 1);
    }
}
