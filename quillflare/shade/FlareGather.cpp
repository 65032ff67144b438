// Gathering the particles of every cluster helper into depth-sorted blobs.
#include "quillflare/shade/FlareGather.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "host/bitmap.h"
#include "host/gbuffer.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/noise.h"
#include "host/particle.h"
#include "host/renderinfo.h"
#include "quillflare/FlareIds.h"
#include "quillflare/shade/FlareLights.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/render/FlareRenderer.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/MsgPort.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ScanTree.h"
#include "vantor/interface/QuillParticleBase.h"

namespace {

// Particle systems of this class are asked for their particle count through ParticleLife with
// index -1 (see GatherBlobs).
const Class_ID kLifeCountClass(0x4AF46A9A, 0x7675162D);

// Copies the bit pattern unchanged into a float; a numeric conversion would give a different seed.
float SeedFromBits(unsigned bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The value starts at 0, so the result is defined even if the block does not write it; GetFloat
// and GetGradient do the same.
int GetInt(ParameterBlock *pb, int pid, TimeValue t, Interval &valid) {
    int v = 0;
    pb->GetValue(pid, t, v, valid);
    return v;
}
float GetFloat(ParameterBlock *pb, int pid, TimeValue t, Interval &valid) {
    float v = 0.0f;
    pb->GetValue(pid, t, v, valid);
    return v;
}
AColorGradient *GetGradient(ParameterBlock *pb, int pid, TimeValue t, Interval &valid) {
    AColorGradient *g = nullptr;
    pb->GetValue(pid, t, &g, valid);
    return g;
}
Color GradColor(AColorGradient *g, float x) {
    return g ? g->GetColor(x) : Color(0.0f, 0.0f, 0.0f);
}
float GradAlpha(AColorGradient *g, float x) {
    return g ? g->GetAlpha(x) : 0.0f;
}

// Where d lies between near and far (exchanged when near is the greater): 0 to 1.
float RangeFraction(float d, float nearD, float farD) {
    // With near 100 and far 20 the ends are exchanged, and a distance of 40 gives (40 - 20) / 80 =
    // 0.25. When both ends are equal, one of the two tests below returns first, so the division
    // never sees a zero span.
    if (nearD > farD)
        std::swap(nearD, farD);
    if (d <= nearD)
        return 0.0f;
    if (d >= farD)
        return 1.0f;
    return (d - nearD) / (farD - nearD);
}

// The projection of D onto the line along N: (D . N) N / |N|^2, whatever way
// N points (an emitter turned any way); zero when N vanishes.
Point3 ProjectOnto(const Point3 &D, const Point3 &N) {
    // Dividing by the squared length spares normalising N. For D = (3, 4, 0) and N = (0, -2, 0)
    // the factor is -8 / 4 = -2 and the result (0, 4, 0).
    float q = N.LengthSquared();
    if (!IsPositiveFinite(q))
        return Point3(0.0f, 0.0f, 0.0f);
    return (DotProd(D, N) / q) * N;
}

// A blob with its depth, to be sorted.
struct Keyed {
    float z;
    BlobNode *node;
};

// Appends (z, node); false when memory runs out.
bool PushKeyed(std::vector<Keyed> &keyed, float z, BlobNode *node) {
    // On failure the node still belongs to the caller, who has to free it.
    try {
        keyed.push_back({z, node});
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Nearest last; equal depths keep their order. (Without memory for its buffer
// the stable sort sorts in place: it throws nothing.)
void SortByDepth(std::vector<Keyed> &keyed) {
    // The view looks down -Z, so a greater z is nearer and ascending order puts the nearest blob
    // at the tail.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.z < b.z; });
}

}  // namespace

// Keeps alpha through the first three quarters of the life and then eases it to 0. At age 35 of 40
// the fraction is 0.875, halfway through the fade, and half of alpha is left. A life of 0 counts
// as the end and gives 0.
float LifeFade(TimeValue age, TimeValue life, float alpha) {
    float a = life > 0 ? float(age) / float(life) : 1.0f;
    if (a > 0.75f)
        return alpha * (1.0f - smoothstep(0.75f, 1.0f, a));
    return alpha;
}

static float DepthOf(const BlobNode *node, const Matrix3 &tm) {
    return (node->record->pos * tm).z;
}

void InsertByDepth(ListHeader *list, BlobNode *node, const Matrix3 &tm) {
    // The list is sorted, so "in front of the first deeper node" is "after the
    // last node that is not deeper": walk from the tail, where the nearer
    // blobs are.
    float z = DepthOf(node, tm);
    // On an empty list tailPred is the header itself, whose pred is null, so the loop does not run
    // and no header is read as a blob.
    ListNode *pred = list->tailPred;
    while (pred->pred && DepthOf(reinterpret_cast<BlobNode *>(pred), tm) > z)
        pred = pred->pred;
    // The walk ends on the header when every blob is nearer than this one. The header is no node
    // to insert after, so null is passed to mean the head of the list.
    Insert(list, &node->link, pred->pred ? pred : nullptr);
}

// The copy shares the record and does not own it, so it must not be used after the original node
// is freed. camPos is not carried over; the shadow lists sort by the record's position instead.
BlobNode *CopyBlobNode(BlobNode *node) {
    BlobNode *copy = new (std::nothrow) BlobNode;
    if (!copy)
        return nullptr;
    copy->ownsRecord = 0;
    copy->record = node->record;
    return copy;
}

void FreeBlobNode(BlobNode *node) {
    if (!node)
        return;
    if (node->ownsRecord)
        delete node->record;
    delete node;
}

void FreeBlobList(ListHeader *list) {
    // Each node is unlinked before it is freed, so the loop does not read freed memory. The cast
    // back to BlobNode relies on link being the node's first member.
    while (ListNode *n = RemHead(list))
        FreeBlobNode(reinterpret_cast<BlobNode *>(n));
}

FlareGatherState::FlareGatherState() {
    // The list header must be set up before anything walks it; the destructor does so even when no
    // frame was ever gathered.
    NewList(&blobs);
    ip = GetCOREInterface();
}

FlareGatherState::~FlareGatherState() {
    FreeBlobList(&blobs);
    FreeShadowLists();
    // EndClusters empties the table after deleting the lights, so this loop finds work only when
    // the frame was not ended.
    for (int i = 0; i < clusters.Count(); ++i)
        delete clusters[i].lights;
}

FlareRenderer::FlareRenderer() {}

FlareRenderer::~FlareRenderer() {
    // EndFrame sets the port to null after deleting it, which keeps it from being deleted twice.
    if (replyPort)
        DeleteMsgPort(replyPort);
}

Matrix3 FlareFrameView::WorldToCam() const {
    return renderInfo ? renderInfo->worldToCam[field & 1] : Matrix3();
}

// Readies a frame: drops the old blobs, takes the bitmap's channels and collects the clusters. The
// answer is 0 when helpers exist but the bitmap or a required channel is missing.
int FlareRenderer::SetupClusters(TimeValue t, int flags) {
    // Blobs of an earlier frame point into the table about to grow.
    FreeBlobList(&blobs);
    FreeShadowLists();
    rowStart.clear();
    rowNodes.clear();

    ScanTree scan;
    scan.ScanByClassID(ip->GetRootNode(), FLAREOBJECT_CLASS_ID);
    // A scene without helpers is a success and needs no channels, so this comes before the bitmap
    // is examined.
    if (scan.Count() == 0)
        return 1;

    if (!bitmap)
        return 0;
    ULONG present = bitmap->ChannelsPresent();
    const ULONG required = BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_BG;
    if ((present & required) != required)
        return 0;
    ULONG type = 0;
    zChannel = static_cast<float *>(bitmap->GetChannel(BMM_CHAN_Z, type));
    coverageChannel = static_cast<unsigned char *>(bitmap->GetChannel(BMM_CHAN_COVERAGE, type));
    bgChannel = static_cast<unsigned char *>(bitmap->GetChannel(BMM_CHAN_BG, type));
    // The three required channels are kept together or not at all, so the later code does not meet
    // a partial set.
    if (!zChannel || !coverageChannel || !bgChannel) {
        zChannel = nullptr, coverageChannel = nullptr, bgChannel = nullptr;
        return 0;
    }
    // Depth is read from the image's own Z channel to begin with; depthIn is a separate pointer so
    // that reading and writing can be parted later.
    depthIn = zChannel;
    // The normal and render id channels are optional: null stands for absent and does not fail the
    // setup.
    normalChannel =
        (present & BMM_CHAN_NORMAL) ? static_cast<unsigned int *>(bitmap->GetChannel(BMM_CHAN_NORMAL, type)) : nullptr;
    nodeRenderIdChannel = (present & BMM_CHAN_NODE_RENDER_ID)
                              ? static_cast<unsigned short *>(bitmap->GetChannel(BMM_CHAN_NODE_RENDER_ID, type))
                              : nullptr;
    gbuffer = bitmap->GetGBuffer();

    Interval iv;
    int renderObjects = 1, renderHidden = 0;
    // Without the globals, visible helpers are rendered and hidden ones are not, and affectAlpha
    // and affectZ keep the values they had.
    if (renderGlobals) {
        affectAlpha = GetInt(renderGlobals, PID_AFFECT_ALPHA, 0, iv);
        affectZ = GetInt(renderGlobals, PID_AFFECT_Z, 0, iv);
        renderObjects = GetInt(renderGlobals, PID_RENDER_OBJECTS, 0, iv);
        renderHidden = GetInt(renderGlobals, PID_RENDER_HIDDEN, 0, iv);
    }
    if (!replyPort)
        replyPort = CreateMsgPort(nullptr);
    time = t;
    CollectClusters(t, flags, renderObjects, renderHidden, WorldToCam());
    return 1;
}

// Appends one ClusterRecord for each helper that passes the filters: its hidden state, a parent
// node, a look block, and a particle object on that parent. The records hold no blobs yet;
// GatherBlobs makes those.
void FlareGatherState::CollectClusters(TimeValue t, int flags, int renderObjects, int renderHidden,
                                       const Matrix3 &worldToCam) {
    ScanTree scan;
    scan.ScanByClassID(ip->GetRootNode(), FLAREOBJECT_CLASS_ID);
    // The fixed seed gives the clusters the same seeds on every frame, as long as the scan finds
    // the same helpers in the same order. A helper that is filtered out draws no number.
    random.InitRand(SeedFromBits(FLARE_RENDER_SEED_BITS));

    for (int i = 0; i < scan.Count(); ++i) {
        INode *helperNode = scan[i];
        if (!helperNode)
            continue;
        // Hidden helpers are governed by renderHidden and visible ones by renderObjects, so either
        // kind can be rendered without the other.
        if (helperNode->IsHidden() ? !renderHidden : !renderObjects)
            continue;
        INode *parent = helperNode->GetParentNode();
        auto *helper = dynamic_cast<FlareObject *>(helperNode->GetObjectRef());
        if (!parent || !helper || !helper->GetLookBlock())
            continue;
        Object *parentObject = parent->GetObjectRef();
        if (!parentObject)
            continue;
        auto *particles = static_cast<ParticleObject *>(parentObject->GetInterface(I_PARTICLEOBJ));
        if (!particles)
            continue;

        ClusterRecord record;
        // A set A_RENDER flag means the particle system is already in a render. Only a system
        // whose RenderBegin is called here gets a RenderEnd from EndClusters, so the calls stay
        // paired.
        record.startedRender = particles->TestAFlag(A_RENDER) ? 0 : 1;
        record.particles = particles;
        record.seed = random.Rand();
        record.particleNode = parent;
        record.helperNode = helperNode;
        record.pblock = helper->GetLookBlock();
        // This may be null when memory runs out; the code that uses the lights tests for it. The
        // table's record owns the list, which the destructor or EndClusters deletes.
        record.lights = new (std::nothrow) FlareLightList(worldToCam, parent, t);
        Class_ID id = particles->ClassID();
        // The interface is tested before the class id, so a system that offers it is counted
        // through it whatever its class.
        record.sourceKind = AsQuillParticleBase(particles) ? FLARE_SOURCE_QUILLSTORMS
                            : id == kLifeCountClass        ? FLARE_SOURCE_LIFECOUNT
                                                           : FLARE_SOURCE_OTHER;
        clusters.Append(1, &record);
        if (record.startedRender)
            particles->RenderBegin(t, flags);
        parentObject->ReleaseInterface(I_PARTICLEOBJ, particles);
    }
}

void FlareRenderer::ReadClusterLook(ClusterRecord *r, TimeValue t, Interval &valid) {
    ReadLook(r, t, valid, FLARE_MODE_EFFECT, fieldRender);
}

// Refreshes the record from the look block at time t, reseeds the generator and brings the
// particles up to date. It has to run before any blob of the cluster is made, since MakeBlobIn
// reads these fields and draws from that generator.
void FlareGatherState::ReadLook(ClusterRecord *r, TimeValue t, Interval &valid, int mode, int fieldRender) {
    ParameterBlock *pb = r->pblock;
    // A helper set to the other render mode reads as disabled here, which keeps the effect and the
    // atmospheric from both drawing it.
    r->enabled = GetInt(pb, PID_RENDER_MODE, t, valid) == mode ? GetInt(pb, PID_USE_NIMBREL, t, valid) : 0;
    r->particleGradient = GetGradient(pb, PID_PARTICLE_GRADIENT, t, valid);
    r->ageEffects = GetInt(pb, PID_USE_AGE, t, valid);
    r->distanceEffects = GetInt(pb, PID_USE_DISTANCE, t, valid);
    r->radialEffects = GetInt(pb, PID_USE_RADIAL, t, valid);
    r->tumultOn = GetInt(pb, PID_USE_TUMULT, t, valid);
    r->lightIllumination = GetInt(pb, PID_USE_LIGHT, t, valid);
    r->illuminationMode = GetInt(pb, PID_ILLUMINATION_MODE, t, valid);
    // Stored as a percentage: 25 becomes 0.25. The illumination transparency below is scaled the
    // same way, while the shadow and darken values are used as stored.
    r->selfIllumination = GetFloat(pb, PID_SELF_ILLUMINATION, t, valid) * 0.01f;
    r->illuminationTrans = GetFloat(pb, PID_ILLUMINATION_TRANS, t, valid) * 0.01f;
    r->castShadows = GetInt(pb, PID_CAST_SHADOWS, t, valid);
    r->shadowDarkness = 1.0f - GetFloat(pb, PID_SHADOW_BRIGHTNESS, t, valid);
    r->shadowColorFilter = GetInt(pb, PID_SHADOW_COLOR_FILTER, t, valid);
    r->receiveShadows = GetInt(pb, PID_RECEIVE_SHADOWS, t, valid);
    r->darkenOpacity = GetInt(pb, PID_USE_DARKEN, t, valid);
    r->darkenFactor = GetFloat(pb, PID_DARKEN_FACTOR, t, valid);
    r->darkenBrightness = GetFloat(pb, PID_DARKEN_BRIGHTNESS, t, valid);
    // These fields are refreshed only while the noise is on; otherwise they keep earlier values,
    // so readers must test tumultOn first.
    if (r->tumultOn) {
        r->positionStatic = GetInt(pb, PID_POSITION_STATIC, t, valid);
        r->fractalType = GetInt(pb, PID_FRACTAL_TYPE, t, valid);
        r->intensity = GetFloat(pb, PID_INTENSITY, t, valid);
        float scale = GetFloat(pb, PID_SCALE, t, valid);
        // Written as a negated test so that a scale that is not a number is replaced too, along
        // with 0 and negatives. The scale divides below: 2 gives a noiseScale of 0.05.
        if (!(scale > 0.0f))
            scale = 0.0001f;
        r->noiseScale = 0.1f / scale;
        r->peakBlend = GetFloat(pb, PID_PEAK_BLEND, t, valid);
        r->detail = GetFloat(pb, PID_DETAIL, t, valid);
        r->phase = GetFloat(pb, PID_PHASE, t, valid);
        r->density = GetFloat(pb, PID_DENSITY, t, valid);
        r->expBlend = GetFloat(pb, PID_EXP_BLEND, t, valid);
        r->colorOn = GetInt(pb, PID_TUMULT_COLOR_ON, t, valid);
        r->colorGradient = GetGradient(pb, PID_TUMULT_COLOR, t, valid);
    }
    // Starting from the cluster's own seed makes its noise offsets independent of how many numbers
    // the clusters before it drew.
    random.InitRand(r->seed);
    // The particles are moved to t here when this render began them, or when fields are rendered
    // and each field has its own time.
    if (r->startedRender || fieldRender)
        if (SimpleParticle *sp = GetSimpleParticle(r->particles))
            sp->UpdateParticles(t, r->particleNode);
}

BlobNode *FlareRenderer::MakeBlob(ClusterRecord *r, TimeValue t, const Matrix3 *worldToCam, Point3 pos, Point3 vel,
                                  TimeValue age, TimeValue life) {
    return MakeBlobIn(r, t, worldToCam, renderInfo, field, invAspect, pos, vel, age, life);
}

// Makes one blob from a particle: the base look first, then the age, distance and radial effects
// on top of it, then the matrices, bounds and screen extent that follow from the final radius. The
// caller owns the node; null means out of memory.
BlobNode *FlareGatherState::MakeBlobIn(ClusterRecord *r, TimeValue t, const Matrix3 *worldToCam,
                                       const RenderInfo *screen, int field, float invAspect, Point3 pos, Point3 vel,
                                       TimeValue age, TimeValue life) {
    BlobNode *node = new (std::nothrow) BlobNode;
    BlobRecord *b = node ? new (std::nothrow) BlobRecord : nullptr;
    if (!b) {
        // Either allocation may have failed; the node is null in the first case, and deleting null
        // does nothing.
        delete node;
        return nullptr;
    }
    node->record = b;
    node->ownsRecord = 1;
    b->cluster = r;
    b->pos = pos;
    b->vel = vel;
    if (worldToCam)
        node->camPos = pos * *worldToCam;

    ParameterBlock *pb = r->pblock;
    Interval iv;
    b->radius = GetFloat(pb, PID_PARTICLE_RADIUS, t, iv);
    b->transparency = 1.0f - GetFloat(pb, PID_PARTICLE_LUMINOUS, t, iv);

    if (r->ageEffects) {
        // A life of 0 (or less) has no fraction: the particle counts as at its end.
        float a = life > 0 ? float(age) / float(life) : 1.0f;
        // Blends linearly from the birth radius to the end radius: 10 and 2 at a quarter of the
        // life give 0.75 * 10 + 0.25 * 2 = 8.
        b->radius = (1.0f - a) * b->radius + a * GetFloat(pb, PID_LIFE_END_RADIUS, t, iv);
        b->transparency =
            (1.0f - a) * b->transparency + a * (1.0f - GetFloat(pb, PID_LIFE_END_PARTICLE_LUMINOUS, t, iv));
        b->lifeColorMix = std::min(1.0f, GradAlpha(GetGradient(pb, PID_COLOR_MIX_GRADIENT, t, iv), a));
        AColorGradient *lifeGrad = GetGradient(pb, PID_LIFE_GRADIENT, t, iv);
        b->lifeColor = GradColor(lifeGrad, a);
        b->lifeAlpha = LifeFade(age, life, GradAlpha(lifeGrad, a));
    }

    if (r->distanceEffects || r->radialEffects) {
        Matrix3 M = r->particleNode->GetObjTMAfterWSM(t);
        Point3 T = M.GetTrans();
        Point3 D = pos - T;
        if (r->distanceEffects) {
            float d;
            // Transforming a point and subtracting the translation turns the emitter's local -Z
            // into a world direction. Its length carries the emitter's scale, which ProjectOnto
            // divides out. The distance is then measured from the emitter's plane instead of from
            // its centre.
            if (GetInt(pb, PID_USE_EMITTER_PLANE, t, iv))
                d = ProjectOnto(D, Point3(0.0f, 0.0f, -1.0f) * M - T).Length();
            else
                d = D.Length();
            float f = RangeFraction(d, GetFloat(pb, PID_NEAR_DISTANCE, t, iv), GetFloat(pb, PID_FAR_DISTANCE, t, iv));
            // The greater value wins, so distance can enlarge a blob but not shrink it. With
            // radius 10 and f = 0.5, an end radius of 20 gives 15, while one of 4 would give 7 and
            // leaves 10. Transparency takes the lesser value in the same way, and the radial
            // effects repeat both rules.
            b->radius = std::max(b->radius, (1.0f - f) * b->radius + f * GetFloat(pb, PID_DISTANCE_END_RADIUS, t, iv));
            b->transparency =
                std::min(b->transparency,
                         (1.0f - f) * b->transparency + f * (1.0f - GetFloat(pb, PID_DISTANCE_END_LUMINOUS, t, iv)));
            b->distanceColorMix = GradAlpha(GetGradient(pb, PID_DISTANCE_COLORMIX, t, iv), f);
            AColorGradient *g = GetGradient(pb, PID_DISTANCE_GRADIENT, t, iv);
            b->distanceColor = GradColor(g, f);
            b->distanceAlpha = GradAlpha(g, f);
        }
        if (r->radialEffects) {
            static const Point3 axes[3] = {Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, -1.0f, 0.0f),
                                           Point3(0.0f, 0.0f, -1.0f)};
            int which = GetInt(pb, PID_RADIAL_DIRECTION, t, iv);
            // A direction outside 0 to 2 falls back to the -Z axis, which keeps the table read in
            // bounds.
            Point3 A = axes[which >= 0 && which < 3 ? which : 2];
            // Taking away the part along the axis leaves the distance from it: for D = (3, 4, 12)
            // and the Z axis, (3, 4, 0) remains and d is 5.
            float d = (D - ProjectOnto(D, A * M - T)).Length();
            float g = RangeFraction(d, GetFloat(pb, PID_NEAR_RADIAL, t, iv), GetFloat(pb, PID_FAR_RADIAL, t, iv));
            b->radius = std::max(b->radius, (1.0f - g) * b->radius + g * GetFloat(pb, PID_RADIAL_END_RADIUS, t, iv));
            b->transparency = std::min(b->transparency, (1.0f - g) * b->transparency +
                                                            g * (1.0f - GetFloat(pb, PID_RADIAL_END_LUMINOUS, t, iv)));
            b->radialColorMix = GradAlpha(GetGradient(pb, PID_RADIAL_COLORMIX, t, iv), g);
            AColorGradient *grad = GetGradient(pb, PID_RADIAL_GRADIENT, t, iv);
            b->radialColor = GradColor(grad, g);
            b->radialAlpha = GradAlpha(grad, g);
        }
    }

    if (r->tumultOn) {
        if (r->positionStatic) {
            b->noiseOffset = Point3(0.0f, 0.0f, 0.0f);
        } else {
            // Three separate statements fix the order of the draws; as arguments of one call their
            // order would be left to the compiler. GatherBlobs skips the same three numbers for
            // particles without a blob because of their age.
            float x = 100.0f * random.Rand();
            float y = 100.0f * random.Rand();
            float z = 100.0f * random.Rand();
            b->noiseOffset = Point3(x, y, z);
        }
    }

    b->toWorld.IdentityMatrix();
    b->stretch = 1.0f;
    float speed = vel.Length();
    // A particle at rest has no direction to turn to, so its blob stays a plain sphere.
    if (GetInt(pb, PID_USE_ROTATION, t, iv) && IsPositiveFinite(speed)) {
        float k = 1.0f + speed * GetFloat(pb, PID_STRETCH, t, iv);
        // A stretch of 0 would make the blob's matrix singular: keep it thin instead.
        if (std::fabs(k) < 1e-4f)
            k = k < 0.0f ? -1e-4f : 1e-4f;
        // The stretch is applied along local X before the turn, because the turn then carries
        // local X onto the direction of flight.
        b->toWorld = ScaleMatrix(Point3(k, 1.0f, 1.0f));
        // A factor below -1 turns the blob round and still stretches it |k| times.
        b->stretch = std::max(std::fabs(k), 1.0f);
        Point3 dir = vel / speed;
        if (dir.x != 1.0f) {
            // The side axis is perpendicular to X and the flight. Near the X axis this product
            // vanishes and could not be normalised, hence the length test below.
            Point3 side = CrossProd(Point3(1.0f, 0.0f, 0.0f), dir);
            if (side.LengthSquared() > 1e-12f) {
                side = Normalize(side);
                Point3 up = Normalize(CrossProd(dir, side));
                b->toWorld = b->toWorld * Matrix3(dir, up, side, Point3(0.0f, 0.0f, 0.0f));
            } else {
                // Along -X: a half turn about Z points local X backwards.
                b->toWorld = b->toWorld * Matrix3(dir, Point3(0.0f, -1.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f),
                                                  Point3(0.0f, 0.0f, 0.0f));
            }
        }
    }
    // Must come before the bounds and the screen size, which would otherwise take over an infinite
    // or undefined radius.
    b->radius = FiniteOr(b->radius, 0.0f);
    // The position is set after scale and turn, so both act about the blob's centre. The inverse
    // is taken last because it has to include all three.
    b->toWorld.SetTrans(pos);
    b->toLocal = Inverse(b->toWorld);
    // The half side of a cube that holds the blob however it is turned: radius 2 with stretch 2.5
    // gives 5. The stretch is at least 1 because the two cross axes keep the plain radius.
    float s = b->stretch * b->radius;
    b->bounds = Box3(pos - Point3(s, s, s), pos + Point3(s, s, s));

    // camPos was filled only when worldToCam was given, so the screen values need both pointers.
    if (screen && worldToCam) {
        b->screenRadius = ScreenRadiusOf(screen, s, node->camPos, invAspect);
        Point2 sp = ScreenCentreOf(screen, s, pos * screen->worldToCam[RenderInfo::FieldIndex(field)]);
        b->screenX = sp.x;
        b->screenY = sp.y;
    }
    return node;
}

void FlareRenderer::BuildBlobList(TimeValue t, Interval &valid) {
    // The row index refers to the nodes that GatherBlobs is about to free, so it is emptied first
    // and rebuilt once the new list stands.
    rowStart.clear();
    rowNodes.clear();
    GatherBlobs(t, valid, WorldToCam(), FLARE_MODE_EFFECT, fieldRender, renderInfo, field, invAspect);
    IndexRows();
    IndexShadowReceivers();
}

// Turns the collected clusters into one list sorted by depth in viewTM, along with the union of
// the blob bounds, the shadow flags and the shadow lists. It can run again for the same clusters,
// since it frees the previous lists first.
void FlareGatherState::GatherBlobs(TimeValue t, Interval &valid, const Matrix3 &viewTM, int mode, int fieldRender,
                                   const RenderInfo *screen, int field, float invAspect) {
    FreeBlobList(&blobs);
    FreeShadowLists();
    shadowsOn = 0;
    shadowColorFilter = 0;
    bounds.Init();
    if (clusters.Count() == 0)
        return;

    bool perspective = screen && screen->projType == ProjPerspective;
    // Depth keys are gathered and sorted once; a stable sort gives exactly the
    // order that inserting each blob in turn would give.
    std::vector<Keyed> keyed;

    for (int c = 0; c < clusters.Count(); ++c) {
        ClusterRecord *r = &clusters[c];
        // Runs for every cluster, because enabled is itself one of the values it reads.
        ReadLook(r, t, valid, mode, fieldRender);
        // The lights of this frame: a light that moves or changes keeps up
        // (the atmospheric makes its lists once, at render begin).
        if (r->lights)
            r->lights->UpdateFrame(t, viewTM);
        if (!r->enabled)
            continue;
        float vis = r->helperNode->GetVisibility(t);
        // The negated test also drops a visibility that is not a number.
        if (!(vis > 0.0f))
            continue;
        r->visibility = std::min(vis, 1.0f);
        // An illumination mode other than normal needs the shadow lists too, even when the cluster
        // casts no shadow.
        if (r->castShadows || r->illuminationMode != FLARE_ILLUMINATION_NORMAL)
            shadowsOn = 1;
        if (r->shadowColorFilter)
            shadowColorFilter = 1;

        switch (r->sourceKind) {
            case FLARE_SOURCE_QUILLSTORMS:
                r->count = AsQuillParticleBase(r->particles)->ParticleCount();
                break;
            case FLARE_SOURCE_LIFECOUNT:
                r->count = r->particles->ParticleLife(t, -1);
                break;
            default: {
                SimpleParticle *sp = GetSimpleParticle(r->particles);
                r->count = sp ? sp->parts.points.Count() : 0;
            }
        }
        Interval iv;
        for (int i = 0; i < r->count; ++i) {
            // A negative age marks a particle that is not alive. Its three noise numbers are drawn
            // and dropped, so the particles after it keep their offsets when it appears or dies;
            // without this their noise would jump from frame to frame.
            if (r->particles->ParticleAge(t, i) < 0) {
                if (GetInt(r->pblock, PID_USE_TUMULT, t, iv)) {
                    random.Rand();
                    random.Rand();
                    random.Rand();
                }
                continue;
            }
            Point3 pos = r->particles->ParticlePosition(t, i);
            TimeValue life = r->particles->ParticleLife(t, i);
            TimeValue age = r->particles->ParticleAge(t, i);
            Point3 vel = r->particles->ParticleVelocity(t, i);
            // A particle system that answers a position off every scale
            // (infinite or not a number) gets no blob: it could not be sorted.
            if (!IsFinite(pos))
                continue;
            BlobNode *node = MakeBlobIn(r, t, &viewTM, screen, field, invAspect, pos, vel, age, life);
            if (!node)
                continue;
            // In camera space z is negative in front of the eye, so this drops a blob that lies
            // wholly behind it. With an extent of 2, z = 3 gives 1 and is dropped, while z = 1
            // gives -1 and is kept. A parallel view has no eye point and keeps them all.
            if (perspective && node->camPos.z - node->record->radius * node->record->stretch > 0.0f) {
                FreeBlobNode(node);
                continue;
            }
            // Without memory for its sort key the particle is left out.
            if (!PushKeyed(keyed, (pos * viewTM).z, node)) {
                FreeBlobNode(node);
                continue;
            }
            // The bounds grow only after the blob was accepted, so particles that were left out do
            // not widen them.
            float s = node->record->stretch * node->record->radius;
            bounds += pos - Point3(s, s, s);
            bounds += pos + Point3(s, s, s);
        }
    }
    SortByDepth(keyed);
    // From here the list owns the nodes; keyed holds plain pointers and frees nothing.
    for (const Keyed &k : keyed)
        AddTail(&blobs, &k.node->link);
    // Particles move from one time to the next, so the result is declared good for t alone.
    valid.SetInstant(t);
    // The shadow lists follow the first cluster's light list, enabled or not.
    if (shadowsOn)
        BuildShadowLists(clusters[0].lights);
}

// Gives each light a list of its own with a copy of every blob, sorted by depth in that light's
// space. It answers 1 in every case; without lights or memory shadowLists is left null and the
// count 0.
int FlareGatherState::BuildShadowLists(FlareLightList *lights) {
    FreeShadowLists();
    int lightCount = lights ? lights->Count() : 0;
    if (lightCount <= 0)
        return 1;
    shadowLists = new (std::nothrow) ListHeader[lightCount];
    if (!shadowLists)
        return 1;
    shadowListCount = lightCount;
    std::vector<Keyed> keyed;
    for (int j = 0; j < lightCount; ++j) {
        // Set up before the test for a null light, so that an absent light still has a valid empty
        // list and list j keeps belonging to light j.
        NewList(&shadowLists[j]);
        ObjLightDesc *light = lights->Light(j);
        if (!light)
            continue;
        // The same order as inserting the copies one by one, sorted once.
        keyed.clear();
        for (ListNode *n = blobs.head; n->succ; n = n->succ) {
            BlobNode *copy = CopyBlobNode(reinterpret_cast<BlobNode *>(n));
            // Without memory for the copy or its sort key the blob is missing from this light's
            // list, and the rest go on.
            if (copy && !PushKeyed(keyed, DepthOf(copy, light->worldToLight), copy))
                FreeBlobNode(copy);
        }
        SortByDepth(keyed);
        for (const Keyed &k : keyed)
            AddTail(&shadowLists[j], &k.node->link);
    }
    return 1;
}

void FlareGatherState::FreeShadowLists() {
    // The copies must be freed before the array that holds their list headers. Clearing the
    // pointer and the count afterwards lets this be called again without harm.
    for (int i = 0; i < shadowListCount && shadowLists; ++i)
        FreeBlobList(&shadowLists[i]);
    delete[] shadowLists;
    shadowLists = nullptr;
    shadowListCount = 0;
}

void FlareGatherState::EndClusters(TimeValue t) {
    // The blobs refer to the cluster records, so they are freed before the table is emptied.
    FreeBlobList(&blobs);
    FreeShadowLists();
    shadowsOn = 0;
    shadowColorFilter = 0;
    for (int i = 0; i < clusters.Count(); ++i) {
        ClusterRecord &r = clusters[i];
        // Ends only the particle systems that CollectClusters began.
        if (r.startedRender)
            r.particles->RenderEnd(t);
        delete r.lights;
        r.lights = nullptr;
    }
    clusters.SetCount(0);
}

int FlareRenderer::EndFrame(TimeValue t) {
    rowStart.clear();
    rowNodes.clear();
    shadowlessIds.clear();
    // The channel pointers belong to the bitmap, so they are dropped here and not freed.
    zChannel = nullptr;
    depthIn = nullptr;
    coverageChannel = nullptr;
    bgChannel = nullptr;
    normalChannel = nullptr;
    nodeRenderIdChannel = nullptr;
    gbuffer = nullptr;
    EndClusters(t);
    if (replyPort) {
        DeleteMsgPort(replyPort);
        replyPort = nullptr;
    }
    // Back to the defaults, because SetupClusters leaves both flags as they are when there are no
    // render globals.
    affectZ = 0;
    affectAlpha = 1;
    return 1;
}

namespace {

// In perspective a sphere's outline is where the cone from the eye touches
// it. The planes through the eye that touch the sphere (centre at depth D,
// its x or y c, radius R < D) have the slopes u = x / depth (or y / depth)
// that solve u^2 (D^2 - R^2) - 2 u D c + c^2 - R^2 = 0; the outline lies
// between them.
void OutlineSlopes(double D, double R, double c, double *lo, double *hi) {
    // The product (D - R) * (D + R) loses less precision than D * D - R * R when the eye is close
    // to the sphere. For D = 5, R = 3 and c = 0 the root term is 3 * 4 = 12 and den is 16, so the
    // slopes are -0.75 and 0.75. D must be greater than R, or den is not positive.
    const double root = R * std::sqrt(D * D + c * c - R * R), den = (D - R) * (D + R);
    *lo = (D * c - root) / den;
    *hi = (D * c + root) / den;
}

}  // namespace

float ScreenRadiusOf(const RenderInfo *ri, float r, const Point3 &camPos, float invAspect) {
    if (!ri)
        return 0.0f;
    // Pixels per unit across, and down in the square's units (a line's
    // distance from the centre counts times invAspect).
    const double kx = std::fabs(double(ri->kx)), ky = std::fabs(double(ri->ky)) * std::fabs(double(invAspect));
    const double R = std::fabs(double(r));
    // A parallel view does not shrink with depth, so the larger scale times the radius is enough.
    if (ri->projType == ProjParallel)
        return float(std::max(kx, ky) * R);
    const double D = -double(camPos.z);
    // The eye inside or at the sphere, or the sphere reaching its plane: the
    // outline has no bound on the screen.
    if (D <= R)
        return std::numeric_limits<float>::infinity();
    // Every ordered pair with D <= R has returned already, so this catches values that are not
    // numbers and gives them no extent.
    if (!(D > R))
        return 0.0f;
    // The farther of the outline's two sides from the centre's own slope.
    double reach[2];
    for (int axis = 0; axis < 2; ++axis) {
        const double c = axis == 0 ? camPos.x : camPos.y;
        double lo, hi;
        OutlineSlopes(D, R, c, &lo, &hi);
        // Away from the view axis the outline is not centred on the projected centre, so the
        // larger side counts. On the axis, with D = 5, R = 3 and a scale of 100, the reach is 75
        // pixels, where plain R / D would give 60.
        reach[axis] = std::max(hi - c / D, c / D - lo);
    }
    return float(std::max(kx * reach[0], ky * reach[1]));
}

// Fills box with left, right, top and bottom of the outline in pixels. The answer is 0, with box
// untouched, when the view is not perspective or the sphere is not wholly in front of the eye.
int ScreenOutlineOf(const RenderInfo *ri, float r, const Point3 &camPos, float box[4]) {
    const double D = -double(camPos.z), R = std::fabs(double(r));
    if (!ri || ri->projType != ProjPerspective || !(D > R))
        return 0;
    double lo, hi;
    OutlineSlopes(D, R, camPos.x, &lo, &hi);
    const double x0 = ri->kx * lo, x1 = ri->kx * hi;
    OutlineSlopes(D, R, camPos.y, &lo, &hi);
    const double y0 = ri->ky * lo, y1 = ri->ky * hi;
    // The scales may be negative, so the ends are put in order here. With kx 100, xc 320 and
    // slopes of -0.75 and 0.75 the box runs from 245 to 395.
    box[0] = float(ri->xc + std::min(x0, x1));
    box[1] = float(ri->xc + std::max(x0, x1));
    // Screen y runs downward, so the greater offset upward gives the smaller line number.
    box[2] = float(ri->yc - std::max(y0, y1));
    box[3] = float(ri->yc - std::min(y0, y1));
    return 1;
}

// Unlike the two functions above, this one needs a non-null ri. A sphere wholly in front of the
// eye is projected directly; the host's mapping takes the remaining cases.
Point2 ScreenCentreOf(const RenderInfo *ri, float r, const Point3 &camPos) {
    const float D = -camPos.z;
    if (ri->projType == ProjPerspective && D > std::fabs(r))
        return Point2(ri->xc + ri->kx * camPos.x / D, ri->yc - ri->ky * camPos.y / D);
    return ri->MapCamToScreen(camPos);
}

void FlareFrameView::CameraPointAtDepth(Point3 *out, float sx, float sy, float z) const {
    Ray ray = renderInfo->MapScreenToCamRay(Point2(sx, sy));
    // u is how far along the pixel's ray the depth z is reached. From origin 0 along (0.5, 0, -1),
    // z = -10 gives u = 10 and x = 5. A ray with no z component never gets there, so u is 0 and
    // its origin's x and y are used.
    float u = ray.dir.z != 0.0f ? (z - ray.p.z) / ray.dir.z : 0.0f;
    *out = Point3(ray.p.x + u * ray.dir.x, ray.p.y + u * ray.dir.y, z);
}
