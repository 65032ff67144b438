// Parameter blocks: the library's block in the current format and in older
// ones, the legacy "ParamBlock" and the host's own block.
#include <cstring>
#include <utility>
#include <vector>

#include "FuzzScene.h"
#include "FuzzStreams.h"
#include "host/control.h"
#include "host/hostparamblock.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamBlockFixture.h"
#include "vantor/core/ParamValues.h"
#include "vantor/core/StaticGroups.h"

namespace {

// ---- the library's block

ParameterDesc innerRows[] = {FloatRow(31, 1, "Depth", 0.0f, 10.0f), Row(PARAM_STRING, 32, 0, "Label"), EndRow()};
ParameterDesc blockRows[] = {
    FloatRow(1, 1, "Size", 0.0f, 100.0f),    Row(PARAM_INT, 2, 0, "Count", -10, 10),
    Row(PARAM_ACOLOR, 3, 0, "Tint"),         Row(PARAM_POINT3, 4, 1, "At"),
    Row(PARAM_BOOL, 5, 0, "On", 0, 1),       Row(PARAM_GRADIENT, 6, 0, "Ramp"),
    Row(PARAM_COLOR, 8, 0, "Glow"),          Row(PARAM_STRING, 9, 0, nullptr),
    Row(PARAM_FLAGS, 12, 0, "Bits"),         Row(PARAM_TEXMAP, 13, 0, "Map"),
    StaticRow(PARAM_FLOAT, 20, 1, "Shared"), StaticRow(PARAM_INT, 21, 1, "Shared Count"),
    GroupRow(30, "Group", innerRows, 2),     EndRow(),
};

}  // namespace

ParameterBlock *RichBlock(int variant) {
    ParameterBlock *b = CreateParameterBlock(7 + variant, blockRows, 3 + variant);
    float f = 0.5f + float(variant);
    b->SetValue(1, 0, 12.5f * f);
    b->SetValue(2, 0, 3 - variant);
    b->SetValue(3, 0, 0, Color(0.1f, 0.2f * f, 0.3f));
    b->SetValue(4, 0, 0, Point3(f, -f, 2.0f));
    b->SetValue(5, 0, variant & 1);
    b->SetValue(8, 0, 0, Color(1.0f, 0.5f, 0.0f));
    b->SetValue(9, 0, variant ? "Manuel Update On" : "x");
    for (int bit : {0, 3, 31, 40 + variant})
        b->SetValue(12, 0, bit, true);
    b->SetValue(20, 0, 2.0f);
    if (AColorGradient *g = b->GetAColorGradient(6)) {
        g->SetColor(0.0f, Color(1.0f, 0.0f, 0.0f));
        g->SetColor(0.6f, Color(0.0f, 1.0f, f > 1.0f ? 1.0f : f));
        g->SetAlpha(0.25f, 0.5f);
    }
    if (ParameterBlock *inner = b->GetParameterBlock(30)) {
        inner->SetValue(31, 0, 4.0f);
        inner->SetValue(32, 0, "inner");
    }
    if (variant == 1)
        b->CloneParameter(1, 0, -1, "Size Copy");
    return b;
}

std::string ReadBlock(ParameterBlock *b, int depth) {
    Interval valid = FOREVER;
    std::vector<std::pair<int, int>> params;
    if (!b->GetParamPIDs(params))
        return "no memory for the list of parameters";
    for (const auto &param : params) {
        int pid = param.first, index = param.second;
        float f;
        int n;
        Point3 p;
        Color c;
        char text[32];
        b->GetValue(pid, index, 0, f, valid);
        b->GetValue(pid, index, 0, n, valid);
        b->GetValue(pid, index, 0, p, valid);
        b->GetValue(pid, index, 0, c, valid);
        b->GetValue(pid, index, 0, text, int(sizeof(text)), valid);
        b->GetParameterName(pid);
        b->GetFlag(pid, index, 0, 3);
        if (AColorGradient *g = b->GetAColorGradient(pid, index, 0))
            g->GetAColor(0.5f);
        b->GetRefNum(pid, index);
        b->GetAnimNum(pid, index);
    }
    for (int i = 0; i < b->NumSubs(); ++i)
        b->SubAnimName(i);
    if (depth < 8) {
        for (int i = 0; i < b->NumOwnParameterBlocks(); ++i) {
            int index = 0;
            int pid = b->OwnParameterBlockNumToPID(i, &index);
            if (ParameterBlock *inner = b->GetParameterBlock(pid, index)) {
                std::string fault = ReadBlock(inner, depth + 1);
                if (!fault.empty())
                    return fault;
            }
        }
    }
    return std::string();
}

namespace {

// Loads into a fresh object of the class, reads it and saves it.
template <class T, class Read>
FuzzAttempt LoadFresh(T *object, const Bytes &input, Read read) {
    FuzzAttempt a;
    {
        CallbackILoad load(input);
        FuzzLoadClock clock(a);
        a.loaded = object->Load(&load) == IO_OK;
        if (a.loaded)
            load.Run();
    }
    if (a.loaded) {
        a.fault = read(object);
        a.saved = SceneChunks(object, &a.loaded);
    }
    object->DeleteThis();
    return a;
}

std::vector<Bytes> BlockSeeds() {
    std::vector<Bytes> seeds;
    for (int variant = 0; variant < 3; ++variant) {
        ParameterBlock *b = RichBlock(variant);
        seeds.push_back(SceneChunks(b));
        b->DeleteThis();
    }
    return seeds;
}

FuzzAttempt BlockAttempt(const Bytes &input) {
    // Blocks of one owner class share their static parameters through one
    // process-wide table: a block that is gone must leave nothing in it.
    int groups = StaticGroupTable::NumGroups();
    FuzzAttempt a = LoadFresh(new ParameterBlock, input, [](ParameterBlock *b) { return ReadBlock(b); });
    if (a.fault.empty() && StaticGroupTable::NumGroups() != groups)
        a.fault = "a deleted block left " + std::to_string(StaticGroupTable::NumGroups() - groups) +
                  " static group(s) behind";
    return a;
}

// ---- older formats of the library's block (built field by field: the
// library writes only the current one)

Bytes OldHeader(uint32_t format, int32_t version, int32_t pid) {
    Bytes body = Cat({U32(format), I32(version), I32(pid), I32(1)});
    if (format >= 35)
        body = Cat({body, U32(0x11), U32(0x22)});
    if (format >= 36)
        body = Cat({body, I32(0)});
    return Chunk(0x2001, body);
}

Bytes OldParameter(uint32_t format, int32_t pid, int32_t type, const Bytes &name, const Bytes &value) {
    Bytes body = Cat({I32(pid), I32(type), I32(1), I32(0)});
    if (format >= 33)
        body = Cat({body, I32(7), I32(1)});
    if (format >= 35)
        body = Cat({body, I32(2)});
    if (format >= 37)
        body = Cat({body, U32(1)});
    return Chunk(0x2002, Cat({body, I32(-1), F32(0.0f), F32(10.0f), U32(uint32_t(name.size())), name,
                              U32(uint32_t(value.size())), value}));
}

std::vector<Bytes> OldBlockSeeds() {
    FloatParameter f;
    float v = 2.5f;
    f.SetValue(PARAM_FLOAT, 0, &v);
    Bytes floatValue = SavedBy([&f](AppSave *s) { return f.Save(s); });
    IntParameter n;
    int i = 4;
    n.SetValue(PARAM_INT, 0, &i);
    Bytes intValue = SavedBy([&n](AppSave *s) { return n.Save(s); });
    std::vector<Bytes> seeds;
    for (uint32_t format = 32; format <= 37; ++format)
        seeds.push_back(Cat({OldHeader(format, 2, 5), OldParameter(format, 3, PARAM_FLOAT, {'S', 'i', 0}, floatValue),
                             OldParameter(format, 8, PARAM_INT, {}, intValue),
                             OldParameter(format, 9, PARAM_TEXMAP, {'M', 0}, {})}));
    return seeds;
}

// ---- the legacy "ParamBlock"

Bytes Name(const char *s) {
    Bytes b(64, 0);
    std::memcpy(b.data(), s, std::strlen(s));
    return b;
}

std::vector<Bytes> LegacySeeds() {
    Bytes names = Cat({Name("Host"), Name("Nested"), Name("Size"), Name("Count")});
    Bytes dims = Cat({I32(2), I32(10)});
    std::vector<Bytes> seeds = {
        Chunk(1001, Cat({I32(9), U32(2), U32(2), I32(0), names, dims})),
        Chunk(1000, Cat({Bytes(6, 0xEE), I32(9), U32(2), U32(2), I32(0), Bytes(24, 0xAA), names, dims, I32(-5)})),
        Chunk(1000, Cat({Bytes(6, 0), I32(4), U32(1), U32(0), I32(-1), Name("Only"), I32(0)})),
    };
    // And what the class itself writes of them.
    for (size_t i = 0; i < 2; ++i) {
        ParamBlock *b = new ParamBlock;
        MemoryILoad load(seeds[i]);
        if (b->Load(&load) == IO_OK)
            seeds.push_back(SceneChunks(b));
        b->DeleteThis();
    }
    return seeds;
}

std::string ReadLegacy(ParamBlock *b) {
    for (int i = -1; i <= b->NumSubs(); ++i)
        b->SubAnimName(i);
    return std::string();
}

FuzzAttempt LegacyAttempt(const Bytes &input) {
    return LoadFresh(new ParamBlock, input, ReadLegacy);
}

// ---- the host's block

const HostParamDesc hostRows[] = {
    {HOST_PARAM_FLOAT, 1}, {HOST_PARAM_INT, 0}, {HOST_PARAM_RGBA, 1}, {HOST_PARAM_POINT3, 0}, {HOST_PARAM_BOOL, 0},
};

std::vector<Bytes> HostBlockSeeds() {
    std::vector<Bytes> seeds;
    for (int count : {1, 5}) {
        HostParamBlock *h = new HostParamBlock(hostRows, count, DWORD(count));
        h->SetValue(0, 0, 2.5f);
        h->SetValue(1, 0, 7);
        Color c(0.1f, 0.2f, 0.3f);
        h->SetValue(2, 0, c);
        Point3 p(4.0f, 5.0f, 6.0f);
        h->SetValue(3, 0, p);
        h->SetValue(4, 0, 1);
        seeds.push_back(SceneChunks(h));
        h->DeleteThis();
    }
    return seeds;
}

std::string ReadHostBlock(HostParamBlock *h) {
    Interval valid = FOREVER;
    for (int i = -1; i <= h->NumParams(); ++i) {
        float f;
        int n;
        Point3 p;
        Color c;
        h->GetValue(i, 0, f, valid);
        h->GetValue(i, 0, n, valid);
        h->GetValue(i, 0, p, valid);
        h->GetValue(i, 0, c, valid);
        h->GetParameterType(i);
        h->GetAnimParamControlType(i);
    }
    return std::string();
}

FuzzAttempt HostBlockAttempt(const Bytes &input) {
    return LoadFresh(new HostParamBlock, input, ReadHostBlock);
}

}  // namespace

FUZZ_READER(Block, 20000, BlockSeeds, BlockAttempt);
FUZZ_READER(BlockOlderFormats, 20000, OldBlockSeeds, BlockAttempt);
FUZZ_READER(LegacyBlock, 20000, LegacySeeds, LegacyAttempt);
FUZZ_READER(HostBlock, 20000, HostBlockSeeds, HostBlockAttempt);
