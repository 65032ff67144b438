// The render mesh of 1e4 and 1e5 particles for every standard shape and for
// instanced geometry (a box, and a hierarchy of a box and a sphere): the
// build time per particle at both counts, their ratio (1 when the build is
// linear in the particles) and the growth exponent of the whole build. With
// --check only 1e3 particles run, each mesh is checked whole with the face
// count of its kind, and nothing is timed.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BenchTiming.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "quillstorms/sampling/EmitterCache.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/render/QuillstormsRenderMesh.h"
#include "tests/quillstorms/ParticleStepSetup.h"

namespace {

// n live particles on a grid, each turned its own way.
void Seed(QuillstormsObject *o, int n) {
    // The particle arrays and the records are filled under the same index i, so both are sized to
    // n first. A call rewrites each field it sets for every particle, which lets main reseed one
    // object with different counts.
    o->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
    ParticleStepSetup::Records(o).SetCount(n);
    for (int i = 0; i < n; ++i) {
        ParticleRecord r;
        r.life = 1000;
        r.birthFrame = i;
        // The angles grow with the index: particle 1000 is turned 1 radian about x and 2 radians
        // about y.
        r.tm = RotateXMatrix(0.001f * float(i)) * RotateYMatrix(0.002f * float(i));
        ParticleStepSetup::Records(o)[i] = r;
        // Layers of 100 x 100 particles, one unit apart, stacked down z: particle 12345 sits at
        // (45, 23, -101).
        o->parts.points[i] = Point3(float(i % 100), float((i / 100) % 100), -100.0f - float(i / 10000));
        // Ages run from 10 to 509, below the life of 1000, so no particle is past its life.
        o->parts.ages[i] = 10 + i % 500;
        o->parts.radius[i] = 2.0f;
    }
    ParticleStepSetup::LiveCount(o, n);
    ParticleStepSetup::Sim(o).birth.size = 2.0f;
}

// Whole: every index in range, no NaN.
bool Whole(const Mesh &m) {
    int nv = m.getNumVerts(), nt = m.getNumTVerts();
    for (const Point3 &p : m.verts)
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z))
            return false;
    // Texture corners are tested only when the mesh has texture faces; tvFace is then read with
    // the same index as faces.
    for (size_t f = 0; f < m.faces.size(); ++f)
        for (int k = 0; k < 3; ++k)
            if (int(m.faces[f].v[k]) >= nv || (!m.tvFace.empty() && int(m.tvFace[f].t[k]) >= nt))
                return false;
    return true;
}

// One row of the table. With type 0, shape is the standard shape; with type 2 it is 0 for the box
// alone and 1 for the box with its child.
struct Kind {
    std::string name;
    int type, shape;
};

}  // namespace

int main(int argc, char **argv) {
    bool check = argc > 1 && !std::strcmp(argv[1], "--check");
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    QuillstormsObject *o = new QuillstormsObject;
    INode *own = ip->CreateObjectNode(o);
    o->RefreshOwnNode();
    TriObject *box = CreateNewTriObject(), *ball = CreateNewTriObject();
    MakeBoxMesh(box->mesh, 2.0f, 2.0f, 2.0f);
    MakeSphereMesh(ball->mesh, 1.0f, 8);
    INode *boxNode = ip->CreateObjectNode(box), *ballNode = ip->CreateObjectNode(ball);
    ballNode->SetNodeTM(0, TransMatrix(Point3(3.0f, 0.0f, 0.0f)));
    boxNode->AttachChild(ballNode);
    // Only the box is listed; the sphere is its child and comes in through PID_USE_SUBTREE.
    o->instances.AddObject(boxNode);
    ParameterBlock *b = o->GetBlock();
    b->SetValue(PID_MATERIAL_SOURCE, 0, 0);
    NullView view;

    Kind kinds[SHAPE_COUNT + 2];
    // The order matters, because the position of a name is also the value written to
    // PID_STANDARD_PARTICLES. A larger SHAPE_COUNT needs more names here, since a null entry
    // cannot become a std::string.
    const char *shapes[SHAPE_COUNT] = {"Triangle", "Cube",  "Special",  "Facing",
                                       "Constant", "Tetra", "SixPoint", "Sphere"};
    for (int s = 0; s < SHAPE_COUNT; ++s)
        kinds[s] = {shapes[s], 0, s};
    kinds[SHAPE_COUNT] = {"instanced box", 2, 0};
    kinds[SHAPE_COUNT + 1] = {"instanced box+sphere", 2, 1};
    int counts[2] = {10000, 100000};
    if (check)
        counts[0] = counts[1] = 1000;
    double worst = 0.0;
    bench::Stopwatch all;
    for (const Kind &k : kinds) {
        b->SetValue(PID_PARTICLE_TYPES, 0, k.type);
        b->SetValue(PID_STANDARD_PARTICLES, 0, k.shape);
        b->SetValue(PID_USE_SUBTREE, 0, k.type == 2 && k.shape == 1 ? 1 : 0);
        double perParticle[2] = {0.0, 0.0};
        for (int c = 0; c < (check ? 1 : 2); ++c) {
            Seed(o, counts[c]);
            // The best round counts: five at 1e4, two at 1e5 where a build takes longer.
            int rounds = check ? 1 : (counts[c] < 50000 ? 5 : 2);
            double best = 1e30;
            for (int r = 0; r < rounds; ++r) {
                BOOL del = FALSE;
                bench::Stopwatch span;
                std::unique_ptr<Mesh> m(o->renderBuilder.BuildRenderMesh(0, own, view, del));
                // The time is taken before the mesh is checked and before m deletes it, so neither
                // is in the figure.
                double s = span.Wall();
                if (s < best)
                    best = s;
                // Read after the build. The first instance mesh must hold the faces of the whole
                // hierarchy, as the box and sphere kind is also counted from it alone.
                int expect = k.type == 0 ? ShapeFaceCount(k.shape) * counts[c]
                                         : counts[c] * o->renderBuilder.InstanceMeshes()[0].getNumFaces();
                if (!m || !Whole(*m) || m->getNumFaces() != expect) {
                    std::printf("%s: %d particles gave a broken mesh (%d faces, %d expected)\n", k.name.c_str(),
                                counts[c], m ? m->getNumFaces() : -1, expect);
                    return 1;
                }
            }
            perParticle[c] = best / counts[c];
        }
        // Only the first count ran, so perParticle[1] is still zero and no ratio can be formed.
        if (check) {
            std::printf("%-22s %d particles: whole\n", k.name.c_str(), counts[0]);
            continue;
        }
        double ratio = perParticle[1] / perParticle[0];
        // Dividing by log(10) fits only counts ten times apart. The result equals 1 +
        // log10(ratio): a ratio of 1 gives 1, a ratio of 2 gives about 1.30.
        double exponent = std::log(perParticle[1] * counts[1] / (perParticle[0] * counts[0])) / std::log(10.0);
        if (ratio > worst)
            worst = ratio;
        std::printf("%-22s %7.1f ns per particle at 1e4, %7.1f at 1e5: ratio %.2f, growth exponent %.3f\n",
                    k.name.c_str(), perParticle[0] * 1e9, perParticle[1] * 1e9, ratio, exponent);
    }
    if (!check)
        std::printf("largest ratio of the cost per particle, 1e5 against 1e4: %.2f (1 is linear)\n", worst);
    bench::PrintObtained("bench_render_mesh", all);
    // The instance list drops the box node while the scene still holds it, ahead of the reset.
    o->instances.RemoveObject(0);
    ip->ResetScene();
    return 0;
}
