// The host's own scene objects in scene files: meshes, the omni light and the
// free camera, each written field by field in chunks of its own.
#include <cmath>

#include "host/chunkfields.h"
#include "host/camera.h"
#include "host/geomobject.h"
#include "host/light.h"
#include "host/meshio.h"

namespace {

// Both ids can be 0x0100 because each object's chunks sit inside its own data chunk, so a mesh and
// a settings chunk are never read by the same loop.
const USHORT kMeshChunk = 0x0100;
const USHORT kSettingsChunk = 0x0100;

// One NaN or infinity is enough to fail the whole list.
bool Finite(std::initializer_list<float> fs) {
    for (float f : fs)
        if (!std::isfinite(f))
            return false;
    return true;
}

// Reads the one settings chunk of an object with fields (false: a bad body).
template <class F>
IOResult LoadSettings(ILoad *iload, F fields) {
    // The id is tested before the fields are decoded, so a chunk with a foreign id is refused
    // without touching the object.
    return chunkfields::ForEachChunk(iload, [&](USHORT id, const std::vector<BYTE> &body) {
        chunkfields::FieldReader r(body);
        return id == kSettingsChunk && fields(r);
    });
}

}  // namespace

// ---- TriObject -----------------------------------------------------------------

IOResult TriObject::Save(ISave *isave) {
    isave->BeginChunk(kMeshChunk);
    IOResult res = SaveMesh(isave, mesh);
    // The chunk is closed even when the mesh failed to write, which keeps the nesting depth that
    // SaveScene checks.
    isave->EndChunk();
    return res;
}

IOResult TriObject::Load(ILoad *iload) {
    IOResult res;
    bool seen = false;
    while ((res = iload->OpenChunk()) == IO_OK) {
        // Failure is the default: a foreign id, or a second mesh chunk after a good first one,
        // keeps IO_ERROR and never reaches LoadMesh.
        IOResult r = IO_ERROR;
        if (iload->CurChunkID() == kMeshChunk && !seen)
            r = LoadMesh(iload, mesh);
        seen = true;
        // Closing comes before the error is looked at, so a failed load also returns at the chunk
        // depth it started from, which LoadObject compares.
        IOResult closed = iload->CloseChunk();
        if (r != IO_OK)
            return r;
        if (closed != IO_OK)
            return closed;
    }
    // Running out of chunks is the normal end. Data with no chunk at all therefore succeeds and
    // leaves the mesh as it was.
    return res == IO_END ? IO_OK : res;
}

RefTargetHandle TriObject::Clone(RemapDir &remap) {
    TriObject *copy = CreateNewTriObject();
    copy->mesh = mesh;
    return copy;
}

// ---- OmniLight -----------------------------------------------------------------

IOResult OmniLight::Save(ISave *isave) {
    // Load reads the values by position, so the order and width of these fields must change in
    // both places together.
    return chunkfields::FieldWriter()
        .Col(color)
        .F32(intensity)
        .U32(on)
        .U32(useAtten)
        .F32(attenStart)
        .F32(attenEnd)
        .U32(projector)
        .Chunk(isave, kSettingsChunk);
}

IOResult OmniLight::Load(ILoad *iload) {
    return LoadSettings(iload, [&](chunkfields::FieldReader &r) {
        // Values go into locals first, so a refused body leaves the light unchanged. Each flag
        // must be exactly 0 or 1; a 2 is refused, not taken as true.
        Color c = r.Col();
        float in = r.F32();
        uint32_t o = r.U32(), ua = r.U32();
        float as = r.F32(), ae = r.F32();
        uint32_t pr = r.U32();
        if (!r.Whole() || !Finite({c.r, c.g, c.b, in, as, ae}) || o > 1 || ua > 1 || pr > 1)
            return false;
        color = c, intensity = in, on = o != 0, useAtten = ua != 0, attenStart = as, attenEnd = ae;
        projector = pr != 0;
        return true;
    });
}

// ---- FreeCamera ----------------------------------------------------------------

IOResult FreeCamera::Save(ISave *isave) {
    const CameraState &s = state;
    return chunkfields::FieldWriter()
        .U32(s.isOrtho ? 1 : 0)
        .F32(s.fov)
        .F32(s.tdist)
        .U32(s.horzLine ? 1 : 0)
        .U32(s.manualClip ? 1 : 0)
        .F32(s.hither)
        .F32(s.yon)
        .F32(s.nearRange)
        .F32(s.farRange)
        .Chunk(isave, kSettingsChunk);
}

IOResult FreeCamera::Load(ILoad *iload) {
    return LoadSettings(iload, [&](chunkfields::FieldReader &r) {
        CameraState s;
        // The flags stay integers until they are checked, so that a 2 can still be told from a 1.
        uint32_t ortho = r.U32();
        s.fov = r.F32();
        s.tdist = r.F32();
        uint32_t horz = r.U32(), manual = r.U32();
        s.hither = r.F32();
        s.yon = r.F32();
        s.nearRange = r.F32();
        s.farRange = r.F32();
        // What the setters refuse, a file cannot set either.
        if (!r.Whole() || ortho > 1 || horz > 1 || manual > 1 ||
            !Finite({s.fov, s.tdist, s.hither, s.yon, s.nearRange, s.farRange}) || !(s.fov > 0.0f && s.fov < PI) ||
            !(s.tdist > 0.0f) || !(s.hither > 0.0f && s.yon > s.hither))
            return false;
        s.isOrtho = ortho, s.horzLine = horz, s.manualClip = manual;
        // The state is replaced whole, after every check has passed. A fov of 3.2 (above PI) or
        // hither 10 with yon 10 returns earlier and keeps the old state.
        state = s;
        return true;
    });
}
