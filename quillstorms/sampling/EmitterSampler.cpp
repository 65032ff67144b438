// What the births, the fragments, the frame snapshot and the caches ask of
// the emitter sampler: the active list and the choice of a birth's sample,
// the dropped stages, the stored state and the emitter transform on its own.
#include "quillstorms/sampling/EmitterSampler.h"

#include <algorithm>

#include "quillstorms/object/Quillstorms.h"

// Serves births from the laid points: BuildActiveList gathers the positions that may emit,
// ChooseSample turns a running counter into a position, and UseSample marks it used. A position
// indexes sampleOrder, whose entry indexes samples. Dropping a stage empties its validity interval
// and leaves its data in place.
void EmitterSampler::TakeEmitterTransform(TimeValue t) {
    sampledEmitterTM = o.emitterNode->GetObjectTM(t);
    sampledEmitterInvTM = Inverse(sampledEmitterTM);
}

void EmitterSampler::BuildActiveList(TimeValue t, BOOL allEmitters, BOOL fragedOnly) {
    if (allEmitters) {
        activeSamples.SetCount(0);
        return;
    }
    if (activeValid.InInterval(t))
        return;
    activeSamples.SetCount(0);
    activeValid = FOREVER;
    // The list holds only while the stages that lay or veto points hold. The mask stages are left
    // out because they set factors, not veto bits.
    for (int stage : {STAGE_SAMPLES, STAGE_GEOMETRY, STAGE_MATERIAL, STAGE_LIGHTS, STAGE_DIRECTION, STAGE_COLOR_TEST})
        activeValid &= stageValid[stage];
    int positions = std::min(sampleOrder.Count(), samples.Count());
    for (int j = 0; j < positions; ++j) {
        int s = sampleOrder[j];
        if (!EvaluateSample(s))
            continue;
        if (fragedOnly && !fragmentedFaces[samples[s].face])
            continue;
        // Stores the position j, not the sample s, since ChooseSample and the used marks count
        // positions.
        activeSamples.Append(1, &j, 100);
    }
    activeSamples.Shrink();
}

bool EmitterSampler::ChooseSample(BOOL allEmitters, BOOL fragedOnly, uint32_t &counter, int &position) {
    int positions = std::min(sampleOrder.Count(), samples.Count());
    if (positions == 0)
        return false;
    if (allEmitters) {
        // With 5 positions, counter 7 takes position 2. The counter steps before the evaluation,
        // so a vetoed position still uses up its turn.
        int j = int(counter % uint32_t(positions));
        ++counter;
        int s = sampleOrder[j];
        if (!EvaluateSample(s))
            return false;
        if (fragedOnly && !fragmentedFaces[samples[s].face])
            return false;
        position = j;
        return true;
    }
    int active = activeSamples.Count();
    if (active == 0)
        return false;
    int j = activeSamples[int(counter % uint32_t(active))];
    ++counter;
    if (j < 0 || j >= positions)
        return false;
    // The answer is ignored because the list already holds only points that may emit; the call
    // refreshes stale masks, which the list's validity does not cover.
    EvaluateSample(sampleOrder[j]);  // for its mask factors
    position = j;
    return true;
}

const EmitterSample &EmitterSampler::UseSample(int position) {
    usedSamples.Set(position);
    return samples[sampleOrder[position]];
}

void EmitterSampler::DropStages(std::initializer_list<int> stages) {
    for (int stage : stages)
        stageValid[stage].SetEmpty();
}

void EmitterSampler::DropAllStages() {
    for (Interval &stage : stageValid)
        stage.SetEmpty();
}

void EmitterSampler::Store(SamplerState &s) const {
    s.fragmentedFaces = fragmentedFaces;
    s.samples = samples;
    s.activeSamples = activeSamples;
    s.sampleOrder = sampleOrder;
    s.usedSamples = usedSamples;
    for (int k = 0; k < STAGE_COUNT; ++k)
        s.stageValid[k] = stageValid[k];
    s.activeValid = activeValid;
}

void EmitterSampler::Restore(const SamplerState &s) {
    // The emitter cache and the emitter transforms are not in the snapshot, so they stay as they
    // were.
    fragmentedFaces = s.fragmentedFaces;
    samples = s.samples;
    activeSamples = s.activeSamples;
    sampleOrder = s.sampleOrder;
    usedSamples = s.usedSamples;
    for (int k = 0; k < STAGE_COUNT; ++k)
        stageValid[k] = s.stageValid[k];
    activeValid = s.activeValid;
}
