// EmitterSampler: the part of the particle object that samples its emitter,
// and the state it keeps for that: the emitter cache (the emitter's render
// mesh and transform, the faces that carry points, the settings their
// evaluation reads), the emission points laid over those faces, what the
// births keep of them (the shuffled order, the used marks, the active list),
// the faces fragmentation broke off, and one validity interval per stage.
//
// The block, the emitter node, the manual mode, the random seed, the lights
// and the direction helper stay the object's: the sampler reads them from its
// owner. The update and its stages (QuillstormsSampling.cpp), the evaluation
// of single points (QuillstormsEmitterShade.cpp), what the births, the
// fragments, the frame snapshot and the caches ask of it (EmitterSampler.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "host/bitarray.h"
#include "host/maths.h"
#include "host/tab.h"
#include "host/timeval.h"
#include "quillstorms/sampling/EmitterCache.h"
#include "quillstorms/sampling/EmitterSample.h"
#include "quillstorms/QuillstormsExport.h"

class GeomObject;
class INode;
class Mtl;
class QuillstormsObject;
class Texmap;

// The cache stages, each valid at the times its interval holds.
enum CacheStage {
    STAGE_EMITTER,   // the instant of the last emitter update
    STAGE_SAMPLES,   // the emitter sample table
    STAGE_GEOMETRY,  // the emitter's render mesh
    STAGE_MATERIAL,  // colour, lights and colour test of the samples
    STAGE_LIGHTS,
    STAGE_DIRECTION,
    STAGE_COLOR_TEST,
    STAGE_LIFE_MASK,
    STAGE_SPEED_MASK,
    STAGE_SIZE_MASK,
    STAGE_DISTANCE_MASK,
    STAGE_INSTANCE_MASK,
    STAGE_FRAGMENT_MASK,
    STAGE_COUNT
};

// What the frame snapshot keeps of the sampler: the points and what the
// births and the fragmentation keep of them, with the stage validities.
struct SamplerState {
    Tab<EmitterSample> samples;
    Tab<int> sampleOrder;
    BitArray usedSamples;
    Tab<int> activeSamples;
    BitArray fragmentedFaces;
    Interval stageValid[STAGE_COUNT];
    Interval activeValid;
};

class QUILLSTORMS_API EmitterSampler {
public:
    explicit EmitterSampler(QuillstormsObject &owner) : o(owner) {}
    EmitterSampler(const EmitterSampler &) = delete;
    EmitterSampler &operator=(const EmitterSampler &) = delete;

    // ---- The update (QuillstormsSampling.cpp). UpdateEmitter comes first at
    // a time; the mesh it keeps serves every EvaluateSample until the next
    // update. EvaluateSample takes a sample index (an entry of SampleOrder)
    // and answers TRUE when that sample may emit; it evaluates for the
    // owner's simulation time.
    void UpdateEmitter(TimeValue t, INode *node);
    void MarkSamples(uint16_t stages);
    BOOL EvaluateSample(int32_t sample);
    // Forgets the render mesh of the last update (its object may be going);
    // stale samples are then vetoed until the next update.
    void ReleaseEmitterMesh();
    // Deletes the "QS_Default" material the material stage made, if any.
    void ReleaseDefaultMaterial();
    // The emitter's object transform at t read from its node, without an update.
    void TakeEmitterTransform(TimeValue t);

    // ---- The points and what the births keep of them: the shuffled order
    // (positions to sample indices), one used mark per position, the active
    // positions; every rebuild of the samples replaces them all.
    const Tab<EmitterSample> &Samples() const { return samples; }
    const Tab<int> &SampleOrder() const { return sampleOrder; }
    const BitArray &UsedSamples() const { return usedSamples; }
    const Tab<int> &ActiveSamples() const { return activeSamples; }
    // The emitter's object transform at the last update, and its inverse.
    const Matrix3 &EmitterTM() const { return sampledEmitterTM; }
    const Matrix3 &EmitterInvTM() const { return sampledEmitterInvTM; }

    // ---- What the births ask (EmitterSampler.cpp). The active list: the
    // positions whose samples may emit (none with allEmitters), rebuilt when
    // its validity no longer holds t; fragedOnly keeps only positions on
    // broken faces.
    void BuildActiveList(TimeValue t, BOOL allEmitters, BOOL fragedOnly);
    // The position a birth uses, taking the next of counter's turns: every
    // position in turn with allEmitters, else every active one; false when
    // that position may not emit.
    bool ChooseSample(BOOL allEmitters, BOOL fragedOnly, uint32_t &counter, int &position);
    // Marks a chosen position used and answers its sample.
    const EmitterSample &UseSample(int position);
    void ClearUsedMarks() { usedSamples.ClearAll(); }

    // ---- The faces fragmentation broke off, one bit per emitter face
    const BitArray &FragmentedFaces() const { return fragmentedFaces; }
    void BreakFace(int face) { fragmentedFaces.Set(face); }
    void MendFaces() { fragmentedFaces.ClearAll(); }

    // ---- What the last update saw
    Mesh *EmitterMesh() const { return emitter.mesh; }
    // The faces that passed the filters and the reduction.
    const Tab<int> &SampledFaces() const { return emitter.faces; }
    BOOL MaskPresent(int mask) const { return emitter.maskPresent[mask]; }
    // The mask's map, null while the mask is not present.
    Texmap *MaskMap(int mask) const { return emitter.maskPresent[mask] ? emitter.maskMap[mask] : nullptr; }
    // The copy of a mask's gradient (the births and the fragmentation read
    // the instance and fragment gradients without a mask map).
    AColorGradient &MaskGradient(int mask) { return emitter.maskGradient[mask]; }
    // The surface shading: the material (the emitter node's or the own
    // "QS_Default"), or the emitter map that stands for it.
    Mtl *Material() const { return emitter.material; }
    BOOL OwnsDefaultMaterial() const { return emitter.ownsMaterial; }
    Texmap *EmitterMap() const { return emitter.emitterMap; }
    Texmap *DirectionMap() const { return emitter.directionMap; }
    // TRUE when the surface shading uses the emitter node's material.
    BOOL UsesEmitterMaterial() const { return usesEmitterMaterial; }
    // "Coordinate Source" and "Emit Direction" as the last sampling read them.
    int CoordinateSource() const { return sampledCoordinateSource; }
    int EmitDirection() const { return sampledEmitDirection; }

    // ---- The stage validities and the active list's
    const Interval &StageValidity(int stage) const { return stageValid[stage]; }
    void DropStages(std::initializer_list<int> stages);
    void DropAllStages();
    const Interval &ActiveValidity() const { return activeValid; }
    void DropActiveList() { activeValid.SetEmpty(); }

    // ---- The frame snapshot: stores this state, puts it back.
    void Store(SamplerState &s) const;
    void Restore(const SamplerState &s);

private:
    // The test suites' setup of this state.
    friend struct EmitterSamplerSetup;

    // The update's steps; the stage steps OR what they mark into marks.
    GeomObject *FetchEmitterMesh(TimeValue t);
    // False when the update must stop here (no samples this time).
    bool SelectFaces(TimeValue te, GeomObject *geom, uint16_t &marks);
    bool LaySamples();
    bool LayGridSamples(uint16_t dirty);
    void ClearSamples();
    void ShuffleSamples();
    void MaterialStage(TimeValue te, uint16_t &marks);
    void LightStage(TimeValue te, uint16_t &marks);
    void DirectionStage(TimeValue t, TimeValue te, uint16_t &marks);
    void ColorStage(TimeValue te, uint16_t &marks);
    void MaskStages(TimeValue te, uint16_t &marks);

    QuillstormsObject &o;
    EmitterCache emitter;
    Tab<EmitterSample> samples;
    Tab<int> sampleOrder;
    BitArray usedSamples;
    Tab<int> activeSamples;
    Matrix3 sampledEmitterTM, sampledEmitterInvTM;
    BitArray fragmentedFaces;
    int sampledCoordinateSource = 0;
    int sampledEmitDirection = 0;
    BOOL usesEmitterMaterial = FALSE;
    Interval stageValid[STAGE_COUNT];
    Interval activeValid;  // the active list
};
