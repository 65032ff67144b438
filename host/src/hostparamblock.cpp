/*
 * Holds a list of typed parameters, each either a stored constant or driven by a controller that
 * the block references. All SetValue and GetValue overloads convert their argument and meet in
 * Write and Read, which choose between controller and constant. Controllers are attached through
 * the reference system, where SetReference filters them by kind, so the reference index equals the
 * parameter index. Changes are announced to dependents, and names and dimensions are asked of them
 * by the same route. Save and Load handle the constants, one chunk per parameter after a header
 * with the count.
 */
#include "host/hostparamblock.h"

#include <cstring>

#include "host/chunkfields.h"
#include "host/dimension.h"

namespace {

// These ids are written into scene files, so changing one would make existing files unreadable.
const USHORT kHeaderChunk = 0x0001;
const USHORT kValueChunk = 0x0002;

}  // namespace

HostParamBlock::HostParamBlock() {}

HostParamBlock::HostParamBlock(const HostParamDesc *desc, int count, DWORD version) : version(version) {
    if (!desc || count <= 0)
        return;
    params.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        params[size_t(i)].type = desc[i].type;
        params[size_t(i)].animatable = desc[i].animatable;
    }
}

// The references are dropped here because in a base destructor the virtual calls would no longer
// reach this class's SetReference.
HostParamBlock::~HostParamBlock() {
    DeleteAllRefsFromMe();
}

int HostParamBlock::GetParameterType(int i) {
    return Valid(i) ? params[size_t(i)].type : -1;
}

// Indexes without a check, so callers test Valid(i) first.
bool HostParamBlock::PointValued(int i) const {
    int type = params[size_t(i)].type;
    return type == HOST_PARAM_RGBA || type == HOST_PARAM_POINT3;
}

SClass_ID HostParamBlock::GetAnimParamControlType(int anim) {
    if (!Valid(anim))
        return 0;
    return PointValued(anim) ? CTRL_POINT3_CLASS_ID : CTRL_FLOAT_CLASS_ID;
}

// Takes a value in float form, whole form or both, and uses the one the parameter's type calls
// for. If that one is missing it returns FALSE before anything changes.
BOOL HostParamBlock::Write(int i, TimeValue t, const float *xyz, const int *n) {
    if (!Valid(i))
        return FALSE;
    Value &p = params[size_t(i)];
    bool point = PointValued(i);
    if ((point && !xyz) || (!point && p.type != HOST_PARAM_FLOAT && !n) || (p.type == HOST_PARAM_FLOAT && !xyz))
        return FALSE;
    if (p.ctrl) {
        // The controller gets room for three floats whatever the type; a scalar travels in the
        // first.
        float buf[3] = {0.0f, 0.0f, 0.0f};
        if (point)
            std::memcpy(buf, xyz, sizeof(buf));
        else
            buf[0] = p.type == HOST_PARAM_FLOAT ? xyz[0] : float(*n);
        p.ctrl->SetValue(t, buf, 1, CTRL_ABSOLUTE);
    } else if (point) {
        std::memcpy(p.v, xyz, sizeof(p.v));
    } else if (p.type == HOST_PARAM_FLOAT) {
        p.v[0] = xyz[0];
    } else {
        // Booleans are stored as 0 or 1, so 7 becomes 1.
        p.i = p.type == HOST_PARAM_BOOL ? (*n != 0) : *n;
    }
    // Set before the notification, so a dependent that reacts to it can already learn which
    // parameter changed.
    lastNotified = i;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    return TRUE;
}

// Starts from the stored value and lets a controller overwrite it. Only a controller is given the
// validity interval; a constant leaves it as the caller passed it.
BOOL HostParamBlock::Read(int i, TimeValue t, float *xyz, int *n, Interval &valid) {
    if (!Valid(i))
        return FALSE;
    Value &p = params[size_t(i)];
    bool point = PointValued(i);
    float buf[3] = {p.v[0], p.v[1], p.v[2]};
    int whole = p.i;
    if (p.ctrl) {
        p.ctrl->GetValue(t, buf, valid, CTRL_ABSOLUTE);
        // Truncates toward zero: a controller value of 2.9 reads as 2.
        whole = int(buf[0]);
    } else if (!point && p.type != HOST_PARAM_FLOAT) {
        buf[0] = float(p.i);
    }
    if (point) {
        if (!xyz)
            return FALSE;
        std::memcpy(xyz, buf, sizeof(buf));
        return TRUE;
    }
    if (xyz)
        xyz[0] = buf[0];
    if (n)
        *n = p.type == HOST_PARAM_FLOAT ? int(buf[0]) : whole;
    return TRUE;
}

// Both forms are passed so that Write can pick by type: 2.7 set on an integer parameter stores 2,
// on a float parameter 2.7.
BOOL HostParamBlock::SetValue(int i, TimeValue t, float v) {
    int n = int(v);
    return Write(i, t, &v, &n);
}
BOOL HostParamBlock::SetValue(int i, TimeValue t, int v) {
    float f = float(v);
    return Write(i, t, &f, &v);
}
// There is no whole form here, so Write refuses integer and boolean parameters.
BOOL HostParamBlock::SetValue(int i, TimeValue t, Point3 &v) {
    float xyz[3] = {v.x, v.y, v.z};
    return Write(i, t, xyz, nullptr);
}
BOOL HostParamBlock::SetValue(int i, TimeValue t, Color &v) {
    float rgb[3] = {v.r, v.g, v.b};
    return Write(i, t, rgb, nullptr);
}

BOOL HostParamBlock::GetValue(int i, TimeValue t, float &v, Interval &ivalid) {
    // Read copies three floats for a point or colour, which would overrun the single float given
    // here, so those types are turned away first.
    if (Valid(i) && PointValued(i))
        return FALSE;
    return Read(i, t, &v, nullptr, ivalid);
}
BOOL HostParamBlock::GetValue(int i, TimeValue t, int &v, Interval &ivalid) {
    if (Valid(i) && PointValued(i))
        return FALSE;
    return Read(i, t, nullptr, &v, ivalid);
}
BOOL HostParamBlock::GetValue(int i, TimeValue t, Point3 &v, Interval &ivalid) {
    float xyz[3];
    // A scalar would fill only the first of the three floats, so it is refused before the rest
    // could be used unset.
    if (!Valid(i) || !PointValued(i) || !Read(i, t, xyz, nullptr, ivalid))
        return FALSE;
    v = Point3(xyz[0], xyz[1], xyz[2]);
    return TRUE;
}
BOOL HostParamBlock::GetValue(int i, TimeValue t, Color &v, Interval &ivalid) {
    float rgb[3];
    if (!Valid(i) || !PointValued(i) || !Read(i, t, rgb, nullptr, ivalid))
        return FALSE;
    v = Color(rgb[0], rgb[1], rgb[2]);
    return TRUE;
}

// A failed read leaves the starting value, so a bad index or type gives black; the three getters
// below fall back to zero in the same way.
Color HostParamBlock::GetColor(int i, TimeValue t) {
    Color c(0.0f, 0.0f, 0.0f);
    Interval valid = FOREVER;
    GetValue(i, t, c, valid);
    return c;
}
Point3 HostParamBlock::GetPoint3(int i, TimeValue t) {
    Point3 p(0.0f, 0.0f, 0.0f);
    Interval valid = FOREVER;
    GetValue(i, t, p, valid);
    return p;
}
int HostParamBlock::GetInt(int i, TimeValue t) {
    int v = 0;
    Interval valid = FOREVER;
    GetValue(i, t, v, valid);
    return v;
}
float HostParamBlock::GetFloat(int i, TimeValue t) {
    float v = 0.0f;
    Interval valid = FOREVER;
    GetValue(i, t, v, valid);
    return v;
}

Control *HostParamBlock::GetController(int i) {
    return Valid(i) ? params[size_t(i)].ctrl : nullptr;
}

void HostParamBlock::SetController(int i, Control *c, BOOL preserveAnim) {
    if (!Valid(i))
        return;
    // The old controller is copied from before ReplaceReference, which may let go of it.
    if (c && preserveAnim && params[size_t(i)].ctrl)
        c->Copy(params[size_t(i)].ctrl);
    ReplaceReference(i, c);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void HostParamBlock::RemoveController(int i) {
    if (!Valid(i) || !params[size_t(i)].ctrl)
        return;
    // The value at the current time stays as the stored value.
    Interval valid = FOREVER;
    // Read before DeleteReference gives the controller up. Both stored forms are filled, the whole
    // one by truncation as in Read, so an integer reads the same afterwards.
    float buf[3] = {0.0f, 0.0f, 0.0f};
    params[size_t(i)].ctrl->GetValue(0, buf, valid, CTRL_ABSOLUTE);
    std::memcpy(params[size_t(i)].v, buf, sizeof(buf));
    params[size_t(i)].i = int(buf[0]);
    DeleteReference(i);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void HostParamBlock::SwapControllers(int j, int k) {
    if (!Valid(j) || !Valid(k) || j == k)
        return;
    std::swap(params[size_t(j)].ctrl, params[size_t(k)].ctrl);
}

// Scales only the float form: integers and booleans keep their value, and a controlled parameter
// is left alone.
void HostParamBlock::RescaleParam(int paramNum, float f) {
    if (!Valid(paramNum) || params[size_t(paramNum)].ctrl)
        return;
    Value &p = params[size_t(paramNum)];
    for (float &v : p.v)
        v *= f;
}

RefTargetHandle HostParamBlock::GetReference(int i) {
    return Valid(i) ? params[size_t(i)].ctrl : nullptr;
}

void HostParamBlock::SetReference(int i, RefTargetHandle target) {
    if (!Valid(i))
        return;
    // Only a controller of the parameter's kind is taken (a damaged scene
    // file may name any): reads and writes pass the controller a buffer of
    // the parameter's value.
    Control *c = target ? static_cast<Control *>(target->GetInterface(I_CONTROL)) : nullptr;
    // A float parameter given a point controller, for example, ends with no controller.
    if (c && c->SuperClassID() != GetAnimParamControlType(i))
        c = nullptr;
    params[size_t(i)].ctrl = c;
    // The refused target is not kept, so this block must not stay listed as its dependent.
    if (target && !c)
        target->RemoveDependent(this);
}

// The address of a local request travels in the PartID, and a dependent that knows the name writes
// it there. If none answers, the name stays as the request was constructed.
std::string HostParamBlock::SubAnimName(int i) {
    GetParamName request(i);
    NotifyDependents(FOREVER, PartID(&request), REFMSG_GET_PARAM_NAME, NOTIFY_ALL, FALSE);
    return request.name;
}

ParamDimension *HostParamBlock::GetParamDimension(int i) {
    GetParamDim request(i);
    NotifyDependents(FOREVER, PartID(&request), REFMSG_GET_PARAM_DIM, NOTIFY_ALL, FALSE);
    // When no dependent supplies a dimension, the default one is returned, so the caller gets no
    // null from an unanswered request.
    return request.dim ? request.dim : defaultDim;
}

// Notes which parameter's controller changed. If one controller serves several parameters, the
// highest index is kept.
RefResult HostParamBlock::NotifyRefChanged(Interval, RefTargetHandle target, PartID &, RefMessage message) {
    if (message == REFMSG_CHANGE)
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].ctrl && params[i].ctrl == target)
                lastNotified = int(i);
    return REF_SUCCEED;
}

RefTargetHandle HostParamBlock::Clone(RemapDir &remap) {
    HostParamBlock *b = new HostParamBlock;
    b->version = version;
    b->params.resize(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        b->params[i] = params[i];
        // The copied pointer belongs to the source's reference. It is cleared so that
        // ReplaceReference below does not take it for an old reference of the clone.
        b->params[i].ctrl = nullptr;
    }
    // The list already has its full size here, as SetReference ignores an index outside it.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].ctrl)
            b->ReplaceReference(int(i), remap.CloneRef(params[i].ctrl));
    remap.AddEntry(this, b);
    return b;
}

// Chunks follow parameter order, since Load appends them and gives them no index. After a failure
// the open chunk is still closed, and no more are written.
IOResult HostParamBlock::Save(ISave *isave) {
    isave->BeginChunk(kHeaderChunk);
    bool ok = chunkfields::PutI32(isave, int32_t(version)) && chunkfields::PutI32(isave, int32_t(params.size()));
    isave->EndChunk();
    for (size_t i = 0; ok && i < params.size(); ++i) {
        const Value &p = params[i];
        isave->BeginChunk(kValueChunk);
        ok = chunkfields::PutI32(isave, p.type) && chunkfields::PutI32(isave, p.animatable) &&
             chunkfields::PutF32(isave, p.v[0]) && chunkfields::PutF32(isave, p.v[1]) &&
             chunkfields::PutF32(isave, p.v[2]) && chunkfields::PutI32(isave, p.i);
        isave->EndChunk();
    }
    return ok ? IO_OK : IO_ERROR;
}

IOResult HostParamBlock::Load(ILoad *iload) {
    // References go first, while the list still holds their pointers; clearing it before would
    // lose track of them.
    DeleteAllRefsFromMe();
    params.clear();
    // -1 means that no header has been read yet.
    int32_t count = -1;
    IOResult res = chunkfields::WalkChunks(iload, [&](USHORT id) {
        chunkfields::ChunkFields in(iload);
        bool ok = true;
        if (id == kHeaderChunk) {
            int32_t v = 0;
            // A second header fails, because count is no longer negative.
            ok = count < 0 && in.I32(v) && in.I32(count) && count >= 0;
            version = DWORD(v);
        } else if (id == kValueChunk) {
            // Values arrive one chunk each, never more than the header counts.
            Value p;
            // With a count of 2 a third value chunk fails, and so does one before the header, as 0
            // < -1 is false. A type outside the known range is refused too.
            ok = int32_t(params.size()) < count && in.I32(p.type) && in.I32(p.animatable) && in.F32(p.v[0]) &&
                 in.F32(p.v[1]) && in.F32(p.v[2]) && in.I32(p.i) && p.type >= HOST_PARAM_FLOAT &&
                 p.type <= HOST_PARAM_BOOL;
            if (ok)
                params.push_back(p);
        }
        return ok;
    });
    if (res != IO_OK)
        return res;
    // Too few values are an error, and so is a missing header, where 0 is compared with -1.
    return int32_t(params.size()) == count ? IO_OK : IO_ERROR;
}
