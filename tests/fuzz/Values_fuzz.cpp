// Parameter value chunks: every plain value kind and the gradient, each read
// from a memory stream. An input is one chunk whose id names the kind (modulo
// the kinds), holding the value's own chunks.
#include <memory>

#include "FuzzStreams.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamValues.h"

namespace {

const int kKinds = 9;

// Any number is accepted and reduced modulo kKinds, so chunk id 14 gives 14 % 9 = 5, a
// ColorParameter; remainder 8 falls to the gradient. The caller owns the result.
Parameter *NewValue(int kind) {
    switch (kind % kKinds) {
        case 0:
            return new FloatParameter;
        case 1:
            return new IntParameter;
        case 2:
            return new AColorParameter;
        case 3:
            return new Point3Parameter;
        case 4:
            return new BoolParameter;
        case 5:
            return new ColorParameter;
        case 6:
            return new StringParameter;
        case 7:
            return new FlagsParameter;
        default:
            return new AColorGradient;
    }
}

// A value of the kind that is not its default.
void Fill(Parameter *p, int kind, float f) {
    // The gradient is filled through its colour and alpha keys, not through SetValue as the other
    // kinds are.
    if (auto *g = dynamic_cast<AColorGradient *>(p)) {
        g->SetColor(0.0f, Color(f, 0.5f, 0.0f));
        g->SetColor(0.4f, Color(0.1f, f, 1.0f));
        g->SetAlpha(0.3f, 0.5f);
        return;
    }
    if (kind % kKinds == 6) {
        char text[] = "Velosity Axis";
        // Above 0.5 the whole text is stored, otherwise only "Axis", which starts at index 9. The
        // two seeds thus hold strings of different lengths.
        p->SetValue(9, 0, f > 0.5f ? text : text + 9);
        return;
    }
    if (kind % kKinds == 7) {
        uint32_t words[4] = {0x12345678u, 1u, uint32_t(f * 1000.0f), 0x7FFFFFFFu};
        p->SetValue(2, 0, words);
        return;
    }
    // For f = 0.25 this is {0.25, -0.25, 0.5, 0.5}, so a negative component is offered too.
    float v[4] = {f, -f, 2.0f * f, 0.5f};
    p->SetValue(2, 0, v);
}

Bytes ValueChunks(Parameter *p, IOResult *result = nullptr) {
    return SavedBy([p](AppSave *s) { return p->Save(s); }, result);
}

// Two fills of each of the 9 kinds give 18 seeds, each wrapped in a chunk whose id is the kind, as
// ValueAttempt expects.
std::vector<Bytes> ValueSeeds() {
    std::vector<Bytes> seeds;
    for (int kind = 0; kind < kKinds; ++kind) {
        for (float f : {0.25f, 0.75f}) {
            std::unique_ptr<Parameter> p(NewValue(kind));
            Fill(p.get(), kind, f);
            seeds.push_back(Chunk(USHORT(kind), ValueChunks(p.get())));
        }
    }
    return seeds;
}

// Calls the getters that suit the value's kind and then clones it. The returned text is always
// empty: the results are not compared, only the reading is exercised.
std::string ReadValue(Parameter *p) {
    Interval valid = FOREVER;
    float buf[64] = {};
    for (int type : {0, 1, 2, 3, 4, 8}) {
        if (!dynamic_cast<AColorGradient *>(p))
            p->GetValue(type, 0, buf, valid);
    }
    char text[16];
    ParamTextBuffer tb = {text, int(sizeof(text))};
    // Type 9 is given a text buffer with its size instead of the float array, so only the string
    // kind is asked for it.
    if (dynamic_cast<StringParameter *>(p))
        p->GetValue(9, 0, &tb, valid);
    ParamBitRequest bit = {40, 0};
    if (dynamic_cast<FlagsParameter *>(p))
        p->GetValue(12, 0, &bit, valid);
    if (auto *g = dynamic_cast<AColorGradient *>(p)) {
        // Positions before 0 and after 1 are asked for as well, outside the range the seeds' keys
        // lie in.
        for (float x : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
            g->GetAColor(x);
        g->NumColorKeysBeforeX(0.5f);
        g->NumAlphaKeysBehindX(0.5f);
    }
    std::unique_ptr<Parameter> copy(p->Clone());
    return std::string();
}

// Loads the input into a filled value first, to see that a refusal leaves it alone, then into a
// new one, whose saved form becomes the result. An input without a chunk that opens is simply not
// loaded.
FuzzAttempt ValueAttempt(const Bytes &input) {
    FuzzAttempt a;
    MemoryLoad load(input);
    if (load->OpenChunk() != IO_OK)
        return a;
    int kind = load->CurChunkID() % kKinds;
    std::unique_ptr<Parameter> p(NewValue(kind));
    // The fill of 0.5 differs from the seeds' 0.25 and 0.75, so a seed that was partly taken over
    // before a failure would show in the comparison.
    Fill(p.get(), kind, 0.5f);
    Bytes before = ValueChunks(p.get());
    IOResult res;
    {
        // The inner block ends the clock's life right after the load, leaving the comparisons and
        // saves outside it.
        FuzzLoadClock clock(a);
        res = p->Load(load);
    }
    if (res != IO_OK) {
        if (ValueChunks(p.get()) != before)
            a.fault = "a failed load changed the value it loaded into";
        return a;
    }
    // Bytes after the value's chunk make no value file.
    a.loaded = load->CloseChunk() == IO_OK && load->OpenChunk() == IO_END;
    if (!a.loaded)
        return a;
    // A file that leaves something out keeps the target's own: what is saved
    // again is what a new value makes of it.
    std::unique_ptr<Parameter> fresh(NewValue(kind));
    // The first load consumed its stream, so the same bytes are opened again from the start.
    MemoryLoad again(input);
    again->OpenChunk();
    {
        FuzzLoadClock clock(a);
        res = fresh->Load(again);
    }
    if (res != IO_OK) {
        a.fault = "the file loads into a value that holds something but not into a new one";
        return a;
    }
    a.fault = ReadValue(p.get());
    if (a.fault.empty())
        a.fault = ReadValue(fresh.get());
    // Starts as an error, so the attempt counts as loaded only if the save reports IO_OK.
    IOResult saved = IO_ERROR;
    a.saved = Chunk(USHORT(kind), ValueChunks(fresh.get(), &saved));
    a.loaded = saved == IO_OK;
    return a;
}

}  // namespace

FUZZ_READER(Values, 20000, ValueSeeds, ValueAttempt);
