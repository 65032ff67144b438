// The lights of a cluster: one entry per light node of the scene, each with
// the descriptor its light object makes for the render, or the two white
// default lights when the scene holds no light of its own. The illumination
// sums and the shadow pass read the table; light i of every cluster's table
// is the same scene light, so shadow list i belongs to entry i.
#pragma once

#include "host/light.h"
#include "host/maths.h"
#include "host/timeval.h"

class INode;
class Object;

// The state of default light which (0 or 1): a white omni light, far away
// above the scene on one side (0) or below it on the other (1).
LightState DefaultLightState(int which);

// The render context handed to the lights the list makes.
class FlareRendContext : public RendContext {
public:
    int Progress(int done, int total) const override { return 1; }
    // The host's global light tint times its global light level, at time 0.
    Color GlobalLightLevel() const override;
};

// The descriptor of a default light: a point light with no node that faces
// every point it is asked about.
class FlareLightDesc : public ObjLightDesc {
public:
    Color colour;  // the state's colour times its intensity, set by Update

    FlareLightDesc(const LightState &state, const Matrix3 &lightToWorld);
    BOOL Illuminate(ShadeContext &sc, Point3 &normal, Color &colour, Point3 &dir, float &dotNL,
                    float &diffuseCoef) override;
    ExclList *GetExclList() override { return nullptr; }
    int Update(TimeValue t, const RendContext &rc, RenderGlobalContext *rgc, BOOL shadows,
               BOOL shadowGeomChanged) override;
    int UpdateViewDepParams(const Matrix3 &worldToCam) override;
};

// The kind of a light query: which exclusion bit of an entry it consults.
enum FlareLightQuery {
    FLARE_QUERY_ANY = 0,           // consults no bit
    FLARE_QUERY_ILLUMINATION = 1,  // consults FLARE_EXCLUDE_ILLUMINATION
    FLARE_QUERY_SHADOW = 2,        // consults FLARE_EXCLUDE_SHADOW
};

// Exclusion bits of an entry (nothing sets them yet).
#define FLARE_EXCLUDE_ILLUMINATION 0x1  // left out of illumination queries (FLARE_QUERY_ILLUMINATION)
#define FLARE_EXCLUDE_SHADOW 0x2        // left out of shadow queries (FLARE_QUERY_SHADOW); casts no shadow

struct FlareLightEntry {
    ObjLightDesc *light = nullptr;  // null when the light made none
    INode *node = nullptr;          // the light's node (none for a default light)
    int exclusion = 0;
    Object *object = nullptr;       // the light node's object
    INode *particleNode = nullptr;  // the cluster's particle-system node
};

class FlareLightList {
public:
    // The lights at time t, their camera-space data for worldToCam.
    FlareLightList(const Matrix3 &worldToCam, INode *particleNode, TimeValue t = 0);
    ~FlareLightList();
    FlareLightList(const FlareLightList &) = delete;
    FlareLightList &operator=(const FlareLightList &) = delete;

    int Count() const { return count; }
    // Entry i's descriptor; null outside 0..Count()-1 or when it has none.
    ObjLightDesc *Light(int i) const;
    // 0 out of range, without a descriptor or when the entry's exclusion bit
    // for mode is set (mode 1: bit 0, mode 2: bit 1); else what the light says.
    BOOL Illuminate(int i, ShadeContext &sc, Point3 &normal, Color &colour, Point3 &dir, float &dotNL,
                    float &diffuseCoef, int mode) const;
    // The exclusion bit of the first entry holding light (which 1: bit 0,
    // other values: bit 1); 0 when no entry holds it.
    int IsExcluded(const LightDesc *light, int which) const;
    // Every descriptor to a new view; 1.
    int UpdateViewDependent(const Matrix3 &worldToCam);
    // The frame at t: the scene lights' descriptors taken to their lights at
    // t (place, colour, intensity, attenuation), then every descriptor to the
    // view; 1. The default lights do not change with time.
    int UpdateFrame(TimeValue t, const Matrix3 &worldToCam);

    FlareLightEntry *entries = nullptr;
    int count = 0;
    int ownsDescriptors = 0;
};
