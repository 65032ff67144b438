#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/debug.h"
#include "host/mesh.h"
#include "host/metaparticle.h"
#include "support/mesh_shells.h"

namespace {

struct Blob {
    Point3 c;
    float r, tension;
};

ParticleSys Particles(const std::vector<Blob> &blobs) {
    ParticleSys p;
    p.SetCount(int(blobs.size()), PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    for (size_t i = 0; i < blobs.size(); ++i) {
        p.points[int(i)] = blobs[i].c;
        p.ages[int(i)] = 0;
        p.radius[int(i)] = blobs[i].r;
        p.tension[int(i)] = blobs[i].tension;
    }
    return p;
}

// Thirty particles of mixed radii and tensions in a 30-unit box, from a
// fixed sequence.
std::vector<Blob> Cluster() {
    std::vector<Blob> b;
    unsigned s = 12345;
    auto next = [&s]() {
        s = s * 1103515245u + 12345u;
        return float((s >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 30; ++i) {
        float x = next() * 30.0f, y = next() * 30.0f, z = next() * 30.0f;
        b.push_back({Point3(x, y, z), 3.0f + 3.0f * next(), 0.5f + 2.5f * next()});
    }
    return b;
}

struct ShellCase {
    const char *name;
    std::vector<Blob> blobs;
    float resolution;
    int shells;  // -1: any number (not all of genus 0)
};

class MetaShells : public testing::TestWithParam<ShellCase> {};

// Whatever the particles, the surface is closed, turned outwards and made of
// as many sphere-like shells as there are groups of blended particles.
TEST_P(MetaShells, ClosedOutwardShells) {
    const ShellCase &c = GetParam();
    MetaParticle mp;
    Mesh mesh;
    ASSERT_TRUE(mp.CreateMetas(Particles(c.blobs), &mesh, 0.6f, c.resolution, 1.0f, 1));
    ASSERT_GT(mesh.getNumFaces(), 0);
    MeshShells s = AnalyseShells(mesh);
    ASSERT_TRUE(s.indicesInRange);
    EXPECT_TRUE(s.finite);
    EXPECT_TRUE(s.closed);
    EXPECT_TRUE(s.consistentlyTurned);
    EXPECT_GT(s.volume, 0.0);
    if (c.shells >= 0) {
        EXPECT_EQ(s.shells, c.shells);
        EXPECT_EQ(s.euler, 2 * c.shells) << "every shell a sphere";
    }
    for (const Face &f : mesh.faces) {
        EXPECT_EQ(f.getMatID(), 0);
        EXPECT_EQ(f.getSmGroup(), 1u);
    }
    EXPECT_EQ(mesh.getNumTVerts(), 0);
}

const float kR = 10.0f, kRes = 10.0f / 6.0f;
INSTANTIATE_TEST_SUITE_P(
    MetaParticle, MetaShells,
    testing::Values(ShellCase{"Lone", {{Point3(1, 2, 3), kR, 1}}, kRes, 1},
                    // Fine cubes: one sphere over many blocks, so the block seams are crossed.
                    ShellCase{"LoneOverBlocks", {{Point3(0, 0, 0), kR, 1}}, 0.4f, 1},
                    ShellCase{"Overlapping", {{Point3(0, 0, 0), kR, 1}, {Point3(15, 0, 0), kR, 1}}, kRes, 1},
                    ShellCase{"Far", {{Point3(0, 0, 0), kR, 1}, {Point3(100, 0, 0), kR, 1}}, kRes, 2},
                    // 24 apart, so they barely touch: a low tension joins them, a high one not.
                    ShellCase{"LowTensionJoins", {{Point3(0, 0, 0), kR, 1}, {Point3(24, 0, 0), kR, 1}}, kRes, 1},
                    ShellCase{"HighTensionParts", {{Point3(0, 0, 0), kR, 10}, {Point3(24, 0, 0), kR, 10}}, kRes, 2},
                    // Far apart on a grid laid only where they reach.
                    ShellCase{"SparseGrid", {{Point3(0, 0, 0), 1, 1}, {Point3(1e5f, 0.0f, -3e4f), 1, 1}}, 0.2f, 2},
                    ShellCase{"Cluster", Cluster(), 1.0f, -1}),
    [](const testing::TestParamInfo<ShellCase> &info) { return std::string(info.param.name); });

struct SphereCase {
    float r, tension, resolution;
};

class MetaSphere : public testing::TestWithParam<SphereCase> {};

// A particle alone is a sphere of its radius at the threshold 0.6, whatever
// its tension.
TEST_P(MetaSphere, LoneParticleIsItsRadius) {
    SphereCase c = GetParam();
    Point3 centre(5.0f, -7.0f, 2.5f);
    MetaParticle mp;
    Mesh mesh;
    ASSERT_TRUE(mp.CreateMetas(Particles({{centre, c.r, c.tension}}), &mesh, 0.6f, c.resolution, 1.0f, 1));
    ASSERT_GT(mesh.getNumVerts(), 0);
    double mean = 0.0;
    for (const Point3 &p : mesh.verts) {
        float d = Length(p - centre);
        EXPECT_NEAR(d, c.r, 0.03f * c.r);
        mean += d;
    }
    mean /= mesh.getNumVerts();
    EXPECT_NEAR(mean, c.r, 0.01 * c.r);
    double sphere = 4.0 / 3.0 * 3.14159265358979 * c.r * c.r * c.r;
    EXPECT_NEAR(AnalyseShells(mesh).volume, sphere, 0.05 * sphere);
}

INSTANTIATE_TEST_SUITE_P(MetaParticle, MetaSphere,
                         testing::Values(SphereCase{10.0f, 1.0f, 10.0f / 6.0f}, SphereCase{10.0f, 10.0f, 10.0f / 6.0f},
                                         SphereCase{2.0f, 0.1f, 0.25f}, SphereCase{50.0f, 1.0f, 5.0f}));

// No live particle: the mesh is emptied and the call succeeds.
TEST(MetaParticle, NothingToBlendGivesAnEmptyMesh) {
    MetaParticle mp;
    Mesh mesh;
    MakeBoxMesh(mesh, 1, 1, 1);
    ParticleSys none;
    EXPECT_TRUE(mp.CreateMetas(none, &mesh, 0.6f, 1.0f, 1.0f, 1));
    EXPECT_EQ(mesh.getNumFaces(), 0);
    EXPECT_EQ(mesh.getNumVerts(), 0);

    // Free slots, particles of no radius and particles that are not numbers
    // blend nothing either.
    float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleSys p = Particles(
        {{Point3(0, 0, 0), 5, 1}, {Point3(0, 0, 0), 0, 1}, {Point3(nan, 0.0f, 0.0f), 5, 1}, {Point3(0, 0, 0), nan, 1}});
    p.ages[0] = -1;
    MakeBoxMesh(mesh, 1, 1, 1);
    EXPECT_TRUE(mp.CreateMetas(p, &mesh, 0.6f, 1.0f, 1.0f, 1));
    EXPECT_EQ(mesh.getNumFaces(), 0);
    EXPECT_EQ(mesh.getNumVerts(), 0);
}

// A bad particle beside good ones is left out; the others still close.
TEST(MetaParticle, NotANumberParticleIsLeftOut) {
    float inf = std::numeric_limits<float>::infinity();
    MetaParticle mp;
    Mesh mesh;
    ASSERT_TRUE(
        mp.CreateMetas(Particles({{Point3(0, 0, 0), 5, 1}, {Point3(inf, 0.0f, 0.0f), 5, 1}, {Point3(0, 0, 0), 5, inf}}),
                       &mesh, 0.6f, 1.0f, 1.0f, 1));
    MeshShells s = AnalyseShells(mesh);
    EXPECT_TRUE(s.finite);
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.shells, 1);
}

// Without many every particle has the common size and the strength as its
// tension; with many a particle without a tension of its own takes the strength.
TEST(MetaParticle, CommonSizeAndStrength) {
    MetaParticle mp;
    Mesh mesh;
    ParticleSys p = Particles({{Point3(0, 0, 0), 1, 10}, {Point3(24, 0, 0), 1, 10}});
    p.size = kR;
    ASSERT_TRUE(mp.CreateMetas(p, &mesh, 0.6f, kRes, 1.0f, 0));
    EXPECT_EQ(AnalyseShells(mesh).shells, 1);  // tension 1 joins them
    // Across the line of centres the shell is as thick as the common size
    // (the tables' radius 1 plays no part).
    Box3 box = mesh.getBoundingBox();
    EXPECT_NEAR(box.pmax.y, kR, 0.03f * kR);
    EXPECT_NEAR(box.pmin.z, -kR, 0.03f * kR);
    ASSERT_TRUE(mp.CreateMetas(p, &mesh, 0.6f, kRes, 10.0f, 0));
    EXPECT_EQ(AnalyseShells(mesh).shells, 2);

    ParticleSys own = Particles({{Point3(0, 0, 0), kR, 0}, {Point3(24, 0, 0), kR, 0}});
    ASSERT_TRUE(mp.CreateMetas(own, &mesh, 0.6f, kRes, 1.0f, 1));
    EXPECT_EQ(AnalyseShells(mesh).shells, 1);
    ASSERT_TRUE(mp.CreateMetas(own, &mesh, 0.6f, kRes, 10.0f, 1));
    EXPECT_EQ(AnalyseShells(mesh).shells, 2);
}

struct FailCase {
    const char *name;
    float threshold, resolution;
    std::vector<Blob> blobs;
};

class MetaFailure : public testing::TestWithParam<FailCase> {};

// Arguments it cannot mesh with, and grids over the cap, fail at once: the
// mesh is emptied, the reason printed, nothing else happens.
TEST_P(MetaFailure, FailsWithAnEmptyMesh) {
    const FailCase &c = GetParam();
    ClearDebugRecords();
    MetaParticle mp;
    Mesh mesh;
    MakeBoxMesh(mesh, 1, 1, 1);
    EXPECT_FALSE(mp.CreateMetas(Particles(c.blobs), &mesh, c.threshold, c.resolution, 1.0f, 1));
    EXPECT_EQ(mesh.getNumFaces(), 0);
    EXPECT_EQ(mesh.getNumVerts(), 0);
    EXPECT_NE(RecordedDebugText().find("CreateMetas"), std::string::npos);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const std::vector<Blob> kOne = {{Point3(0, 0, 0), 1, 1}};
INSTANTIATE_TEST_SUITE_P(
    MetaParticle, MetaFailure,
    testing::Values(FailCase{"ZeroThreshold", 0.0f, 0.1f, kOne}, FailCase{"NaNThreshold", kNaN, 0.1f, kOne},
                    FailCase{"ZeroResolution", 0.6f, 0.0f, kOne}, FailCase{"NegativeResolution", 0.6f, -1.0f, kOne},
                    FailCase{"NaNResolution", 0.6f, kNaN, kOne},
                    // One particle over far too many cubes.
                    FailCase{"FineGrid", 0.6f, 1e-3f, kOne},
                    // Many particles, each within the cap, together over it.
                    FailCase{"ManyBlocks", 0.6f, 0.05f,
                             [] {
                                 std::vector<Blob> b;
                                 for (int i = 0; i < 2000; ++i)
                                     b.push_back({Point3(10.0f * i, 0.0f, 0.0f), 1, 1});
                                 return b;
                             }()},
                    // Two particles too far apart for the grid's axes.
                    FailCase{"TooFarApart", 0.6f, 0.01f, {{Point3(0, 0, 0), 1, 1}, {Point3(1e5f, 0.0f, 0.0f), 1, 1}}}),
    [](const testing::TestParamInfo<FailCase> &info) { return std::string(info.param.name); });

}  // namespace
