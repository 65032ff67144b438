// Meta particles: the live particles that carry no fragment, blended into
// one closed surface by the host's meta-particle mesher, taken into the
// node's object space.
#include <new>

#include "host/inode.h"
#include "host/particlemesh.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/render/QuillstormsRenderMesh.h"

namespace {

// The field level of the surface.
const float kMetaThreshold = 0.6f;

}  // namespace

Mesh *RenderMeshBuilder::BuildMetaMesh(TimeValue t, INode *node, View &view) {
    Mesh *mesh = new (std::nothrow) Mesh;
    if (!mesh)
        return nullptr;
    Matrix3 tm = node ? node->GetObjTMAfterWSM(t) : Matrix3();
    Matrix3 invTM = Inverse(tm);
    int n = owner->step.LiveCount() - owner->step.FragmentCount();
    if (n <= 0)
        return mesh;

    // The working copy holds only the particles that blend. The counts may
    // be stale against the slots: the copy never takes more than it was
    // sized for, and is cut to what it found.
    ParticleSys blend;
    blend.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    blend.size = owner->parts.size;
    int found = 0;
    for (int i = 0; i < owner->parts.Count() && found < n; ++i) {
        if (!owner->parts.Alive(i) || (i < owner->step.Records().Count() && owner->step.Records()[i].fragmentMesh))
            continue;
        blend.points[found] = owner->parts.points[i];
        blend.vels[found] = i < owner->parts.vels.Count() ? owner->parts.vels[i] : Point3::Origin;
        blend.ages[found] = owner->parts.ages[i];
        blend.radius[found] = i < owner->parts.radius.Count() ? owner->parts.radius[i] : owner->parts.size;
        blend.tension[found] = i < owner->parts.tension.Count() ? owner->parts.tension[i] : 0.0f;
        ++found;
    }
    if (found < n)
        blend.SetCount(found, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    if (found == 0)
        return mesh;

    float strength = owner->block->GetFloat(PID_TENSION, t);
    float resolution = owner->block->GetFloat(owner->IsRendering() ? PID_COARSENESS_RENDER : PID_COARSENESS_VIEW, 0);
    owner->metaMesher.CreateMetas(blend, mesh, kMetaThreshold, resolution, strength, 1);

    for (Point3 &v : mesh->verts) {
        renderBox += v;
        v = v * invTM;
    }
    mesh->InvalidateGeomCache();
    if (IsMirrored(invTM))
        FlipAllFaces(*mesh);
    return mesh;
}
