// QuillstormsObject: the particle system. A host geometric object derived,
// through the shared QuillParticleBase, from the host's SimpleParticle, which
// keeps the particle tables and the valid time of the simulation.
//
// All settings live in one ParameterBlock, the object's only reference. Its
// links to scene nodes live in the embedded reference holders. What the
// object derives from the scene (emitter samples, masks, meshes) is cached
// behind validity intervals that the change dispatch empties per parameter;
// "Manuel Update On" holds them until the user asks for an update. Its parts
// keep their own state: the emitter samples (sampler), the simulation step
// and its particle records (step), the viewports (viewport) and the render
// mesh (renderBuilder).
//
// The fire effect reads the particles through the particle interface (by
// index; the time arguments are not looked at: every answer is the state of
// the last simulation step). Index n (the slot count) stands for the rest mesh
// of the emitter, which ParticleCount includes while it has faces.
#pragma once

#include <cstdint>
#include <vector>

#include "vantor/interface/QuillParticleBase.h"
#include "host/bitarray.h"
#include "host/geomobject.h"
#include "host/particlesys.h"
#include "host/mesh.h"
#include "host/tab.h"
#include "quillstorms/sim/DynamicMaster.h"
#include "quillstorms/sim/PairPass.h"
#include "quillstorms/sampling/EmitterSampler.h"
#include "quillstorms/display/QuillstormsViewport.h"
#include "quillstorms/sim/ParticleStep.h"
#include "quillstorms/sim/QuillstormsSim.h"
#include "quillstorms/render/RenderMeshBuilder.h"
#include "quillstorms/links/ReferenceHolders.h"
#include "quillstorms/QuillstormsExport.h"
#include "vantor/core/ParamBlock2.h"

// The render flag: bit 22 of the object's animatable flags, set between
// RenderBegin and RenderEnd.
#define QUILLSTORMS_RENDER_FLAG 0x400000

// All parts of a change the object announces of itself.
#define QUILLSTORMS_ALL_PARTS PartID(0x800017FF)

// The object as a mesh object: itself, a converted temporary (the caller
// deletes it) or null.
QUILLSTORMS_API Object *GetTriObject(Object *obj, TimeValue t);
// 1 when the object is or converts to a mesh object or is a particle system.
QUILLSTORMS_API int CanGiveMesh(Object *obj);

// The masks the viewport preview can show ("Witch").
enum PreviewMask {
    PREVIEW_LIFE = 0,
    PREVIEW_SPEED = 1,
    PREVIEW_SIZE = 2,
    PREVIEW_DISTANCE = 3,
    PREVIEW_INSTANCE = 4,
    PREVIEW_FRAGMENT = 5,
    PREVIEW_MATERIAL = 6,
    PREVIEW_DIRECTION = 7,
    PREVIEW_NONE = -1,    // a cache that no preview shows
    PREVIEW_ALWAYS = -2,  // a cache that every preview depends on
};

class QUILLSTORMS_API QuillstormsObject : public QuillParticleBase {
public:
    QuillstormsObject();
    ~QuillstormsObject() override;

    // ---- Identity, sub-anims and references
    Class_ID ClassID() override { return QUILLSTORMS_CLASS_ID; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::string GetClassName() override;
    int NumSubs() override { return 1; }
    Animatable *SubAnim(int i) override { return block; }
    std::string SubAnimName(int i) override { return "Parameter"; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return block; }
    // Only a parameter block (or null) is taken.
    void SetReference(int i, RefTargetHandle target) override;
    void RefAdded(RefMakerHandle maker) override;
    // The rows the change reactions hold for pid: one for every pid of the
    // catalogue, none for any other.
    static int ReactionRows(int pid);
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;
    void WSStateInvalidate() override;
    void *GetInterface(ULONG id) override;
    INode *GetNode(int index, INode *node) override;
    std::string GetParameterName(int i) { return ""; }

    // ---- Scene files: chunks 1 to 5 (the block is saved as reference 0)
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;
    // After a load: the own node, then every holder relinks.
    void RelinkAfterLoad();

    // ---- Render
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue t) override;
    BOOL IsRendering() { return TestAFlag(QUILLSTORMS_RENDER_FLAG); }

    // ---- Render mesh (QuillstormsRenderMesh.cpp): the update to t, then
    // renderBuilder's build. During a render every sub-frame sample starts
    // from the step's stored state of the whole frame below it.
    Mesh *GetRenderMesh(TimeValue t, INode *node, View &view, BOOL &needDelete) override;

    // ---- Simulation hooks (the step, the emitter icon and the validity)
    void UpdateParticles(TimeValue t, INode *node) override { step.UpdateParticles(t, node); }
    void BuildEmitter(TimeValue t, Mesh &amesh) override;
    Interval GetValidity(TimeValue t) override;
    // Pair interaction, spin and friction of every participant (whole frames;
    // QuillstormsDynamics.cpp).
    bool ParticipantPass(int dt, int tpf);
    void MapKeys(TimeMap *map, DWORD flags) override;

    // How the participant pass finds its pairs: the grid (the same result in
    // far less time) or the direct loop over every pair.
    enum PairPassKind { PAIRS_GRID, PAIRS_DIRECT };
    PairPassKind pairPass = PAIRS_GRID;
    int pairThreads = 0;  // threads of the grid (0: every processor)
    PairGrid pairGrid;    // kept from frame to frame for its tables' memory

    // ---- Particle interface
    Point3 ParticlePosition(TimeValue t, int i) override;
    Point3 ParticleVelocity(TimeValue t, int i) override;
    float ParticleSize(TimeValue t, int i) override;
    int ParticleCenter(TimeValue t, int i) override { return PARTICLE_CENTER_CENTER; }
    TimeValue ParticleAge(TimeValue t, int i) override;
    TimeValue ParticleLife(TimeValue t, int i) override;
    int ParticleCount() override;
    int ParticleIsFragment(int i) override;
    BOOL ParticleTM(int i, Matrix3 *tm) override;
    BOOL ParticleAlive(int i) override;

    // ---- Caches. The gated invalidations do nothing (and answer 1) while
    // manual mode holds the caches; otherwise they drop their stages, mark the
    // simulation invalid, drop the mask preview when it shows the mask they
    // feed, notify when asked and answer 0.
    void InvalidateAllCaches(int notify);
    int InvalidateSamples(int notify);
    int InvalidateMaterial(int notify);
    int InvalidateLights(int notify);
    int InvalidateDirection(int notify);
    int InvalidateColorTest(int notify);
    int InvalidateLifeMask(int notify);
    int InvalidateSpeedMask(int notify);
    int InvalidateSizeMask(int notify);
    int InvalidateDistanceMask(int notify);
    int InvalidateInstanceMask(int notify);
    int InvalidateFragmentMask(int notify);
    int InvalidateSimulation(int notify);
    // Drops the viewport display mesh, in any mode.
    void InvalidateDisplayMesh(int notify);
    // Tells the linked systems and every dependent that the particles changed.
    void NotifyParticleChange();
    // The "UPDATE" button: in manual mode, drops every cache at the current time.
    void ManualUpdate();

    // ---- The viewports (QuillstormsDisplay.cpp): display, picking and
    // bounds are the viewport part's (viewport); snapping goes to the pivot,
    // the local box is the host's with the icon.
    int Display(TimeValue t, INode *node, ViewExp *vpt, int flags) override {
        return viewport.Display(t, node, vpt, flags);
    }
    int HitTest(TimeValue t, INode *node, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) override {
        return viewport.HitTest(t, node, type, crossing, flags, p, vpt);
    }
    void Snap(TimeValue t, INode *node, SnapInfo *snap, IPoint2 *p, ViewExp *vpt) override;
    void GetWorldBoundBox(TimeValue t, INode *node, ViewExp *vpt, Box3 &box) override;
    void GetLocalBoundBox(TimeValue t, INode *node, ViewExp *vpt, Box3 &box) override;
    MarkerType GetMarkerType() override { return viewport.GetMarkerType(); }
    BOOL EmitterVisible() override { return FALSE; }
    // The open rollups' controls show the block's values again.
    void InvalidateUI();
    // Instanced particles are drawn as the boxes of their instances.
    BOOL DrawsInstanceBoxes();
    // "Boundbox" of instanced particles: the instance bounds rebuilt at t,
    // every piece's box placed at its particle, and the rest mesh's box.
    Box3 InstanceBoxes(TimeValue t, INode *node);

    // ---- Creation (cmdMode.cpp, QuillstormsCreate.cpp)
    // The host's generic creation asks for this; it places the node and picks the emitter.
    CreateMouseCallBack *GetCreateMouseCallBack() override;
    // A click of the creation mode made this object's node: the open rollups'
    // pick buttons become usable.
    void EnableCreationPicks();

    // ---- The command panel (QuillstormsEditParams.cpp): the rollup pages
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev = nullptr) override;
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next = nullptr) override;
    // String 3 of the module, "Quillstorms": the first page's title.
    const char *GetObjectName() override;
    // TRUE from a BeginEditParams in the create panel until the next EndEditParams.
    BOOL inCreatePanel = FALSE;
    // The "Selection" page becomes usable (the creation made the node).
    static void EnableSelectionRollup();

    // ---- Rollup refreshes: only while this object is edited and the rollup is open
    void UpdateLightListUI();
    void UpdateRefObjectUI();
    void UpdateEmitterNameUI();
    void UpdateEmitterMaterialUI();
    void UpdateInstanceListUI();
    void UpdateMasterListUI();

    // Keeps the particle node's material in step with the emitter's and the
    // instances' materials; a cleared layout record (negative counts) only
    // records the layout.
    void RebuildParticleMaterial();

    // Map files of a map tree and of a material tree, loaded for t.
    static void LoadTexmapFiles(TimeValue t, Texmap *map);
    static void LoadMaterialMapFiles(TimeValue t, Mtl *material);

    // The scene node whose object's base object is this object, found among
    // the dependents; null when none.
    INode *FindOwnNode();
    void RefreshOwnNode() { ownNode = FindOwnNode(); }

    ParameterBlock *GetBlock() { return block; }
    // Writes the catalogue's defaults into a block (null: nothing).
    void ResetParameters(ParameterBlock *fresh);
    // Makes pb the system's block (a settings file's root, or a block of
    // defaults): brought to the current layout and into the catalogue's
    // limits, the open rollups pointed at it, then installed, every cache
    // dropped. 0, with the system's block unchanged and pb released when
    // nothing else holds it, for null, the system's own block or a block
    // that does not fit the catalogue.
    int ReplaceParamBlock(ParameterBlock *pb);
    INode *GetOwnNode() { return ownNode; }
    INode *GetEmitterNode() { return emitterNode; }
    BOOL IsManualMode() const { return manualUpdate; }
    BOOL IsEditedHere();

    // ---- Members
    ParameterBlock *block = nullptr;
    // Interactive creation: while complete is 0 hit tests answer no hit; while
    // creationDrag is 1 snapping offers nothing; alignToEmitter asks the next
    // display to give the own node the emitter node's transform.
    int complete = 1;
    int creationDrag = 0;
    int alignToEmitter = 0;
    INode *ownNode = nullptr;
    INode *emitterNode = nullptr;  // references of the emitter holder
    Object *emitterObject = nullptr;
    Mtl *emitterMaterial = nullptr;
    BOOL notifying = FALSE;  // the re-entry guard of the object's own notifications

    BOOL manualUpdate = FALSE;  // "Manuel Update On" as last read
    TimeValue manualUpdateTime = 0;
    // What the viewports show: the display mesh, the drawer, the mask preview.
    QuillstormsViewport viewport{*this};
    BOOL perEmitter = FALSE;  // "Per Emitter" as last seen
    // The render mesh, its instance and rest-mesh caches.
    RenderMeshBuilder renderBuilder{*this};

    // The emitter cache, the emission points and what births keep of them,
    // the stage validities.
    EmitterSampler sampler{*this};

    // The particle records, the run's state, the fragmentation's bookkeeping
    // and the frame snapshot.
    ParticleStep step{*this};

    DynamicMaster dynamicMaster;
    EmitterNodeHolder emitterHolder;
    ReferenceObjectHolder referenceHolder;
    SceneLightList lights;
    InstanceObjectList instances;

private:
    int Install(ParameterBlock *current);
    // Reads the switches the dispatch keeps from the block.
    void ReadCachedSwitches();
    int Gated(int notify, std::initializer_list<int> stages, int previewIndex);
    // A value the object writes into its own block while it handles a change.
    void WriteOwn(int pid, int v);
    void WriteOwn(int pid, float v);
    void DispatchChange(int pid);
    // The steps of DispatchChange that read or write more than one value.
    // "Auto Coarseness" makes the coarseness follow "Size".
    void FollowSizeWithCoarseness();
    // "Per Emitter" on emits one particle per emitter: count, rate and shot 1.
    void ReadPerEmitter();
    // Drops the display mesh when shown; answers shown.
    bool DropDisplayMeshIf(bool shown);
    // Back to "MESH", the emitter's own u and v are used again.
    void ReadCoordinateSource();
    void ReadManualMode();
    void ReadSelfIllumination();
    void PassRenderToHiddenEmitter(TimeValue t, ULONG flags, bool begin);
    void SetKeepRenderMesh(BOOL on);
};

// The module-wide flag that marks a value the change dispatch itself writes,
// so that the change message of that write only refreshes the rollups.
QUILLSTORMS_API extern int quillstormsOwnWrite;

#include "quillstorms/object/QuillstormsClassDesc.h"
