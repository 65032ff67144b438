// The readers of the mutation run (tests/fuzz) loading and saving their own
// seeds: a load that meets a refusal fails, or loads the whole file and saves
// what the clean load saves; a failed load leaves the target it was given as
// it was (the reader's own check, its attempt's fault).
#include <map>

#include "AllocSweep.h"
#include "fuzz/FuzzReader.h"

namespace {

const std::vector<Bytes> &Seeds(const char *reader) {
    static std::map<std::string, std::vector<Bytes>> made;
    auto it = made.find(reader);
    if (it == made.end()) {
        const FuzzReader *r = FindFuzzReader(reader);
        it = made.emplace(reader, r ? r->seeds() : std::vector<Bytes>()).first;
    }
    return it->second;
}

void LoadAndSaveSeeds(AllocRun &run, const char *reader) {
    const FuzzReader *r = FindFuzzReader(reader);
    if (!r) {
        run.Fault(std::string("no reader ") + reader);
        return;
    }
    const std::vector<Bytes> &seeds = Seeds(reader);
    for (size_t i = 0; i < seeds.size(); ++i)
        run.Op("load and save seed " + std::to_string(i), [&](std::string &result) {
            FuzzAttempt a = r->attempt(seeds[i]);
            result = a.fault + "|" + AllocBytes(a.saved.data(), a.saved.size());
            return a.loaded && a.fault.empty();
        });
}

}  // namespace

#define READER_SCENARIO(reader)         \
    ALLOC_SCENARIO(Reader##reader) {    \
        LoadAndSaveSeeds(run, #reader); \
    }

READER_SCENARIO(BitArray)
READER_SCENARIO(Values)
READER_SCENARIO(KeyFloat)
READER_SCENARIO(KeyPoint3)
READER_SCENARIO(KTZBool)
READER_SCENARIO(Block)
READER_SCENARIO(BlockOlderFormats)
READER_SCENARIO(LegacyBlock)
READER_SCENARIO(HostBlock)
READER_SCENARIO(GradientFile)
READER_SCENARIO(GradientColorList)
READER_SCENARIO(ObjectGraph)
READER_SCENARIO(SceneFile)
READER_SCENARIO(ParticleSettings)
READER_SCENARIO(ParticleScene)
READER_SCENARIO(ClusterSettings)
READER_SCENARIO(ClusterHelper)
READER_SCENARIO(Explosion)
