// MetaParticle: the host's mesher of meta particles. Every particle spreads a
// field around its centre; where the fields of neighbours add up above the
// threshold their surfaces flow into one. CreateMetas builds the closed
// surface where the summed field equals the threshold.
//
// The field of one particle of radius r and tension k falls from its centre
// to 0 at the distance R = r (1 + 1 / k), as A (1 - d^2 / R^2)^2, with A set
// so that the field is META_FIELD_AT_RADIUS at the distance r: at the
// threshold 0.6 a particle alone is a sphere of its radius, whatever its
// tension. A high tension keeps the field close to the particle (its
// neighbours barely flow together), a low one lets it reach far.
//
// The surface is sampled on a grid of cubes whose edge is the resolution,
// laid only where some particle's field reaches (blocks of 16^3 cubes), and
// cut out of each cube's six tetrahedra: the mesh is closed (every edge is
// shared by exactly two faces) and faces outwards, towards the weaker field.
#pragma once

#include "host/api.h"
#include "host/particlesys.h"

class Mesh;

// The field of a particle at its own radius.
#define META_FIELD_AT_RADIUS 0.6f
// The lowest tension a particle takes (a lower or missing one counts as this).
#define META_MIN_TENSION 0.1f
// The most grid points one surface may sample: the bound of its time and memory.
#define META_MAX_GRID_POINTS (1 << 25)
// The most grid cubes along one axis.
#define META_MAX_AXIS_CUBES (1 << 20)

class HOST_API MetaParticle {
public:
    // Replaces mesh by the surface of the live particles of parts (those with
    // an age of 0 or more; all of them when parts has no ages) at the field
    // level threshold, sampled with cubes of the edge resolution (world
    // units). With many nonzero each particle takes its radius and tension
    // from the tables of parts; without (or where a table has no entry, or a
    // tension is not above 0) a particle has the common size as its radius
    // and strength as its tension. Particles of no radius, and any that is
    // not a finite number, are left out.
    //
    // The faces are triangles with smoothing group 1, material id 0 and every
    // edge visible; the mesh has no texture or colour vertices.
    //
    // Answers TRUE when done (no particle gives an empty mesh). Answers FALSE
    // with an empty mesh, and says why through DebugPrint, when the threshold
    // or the resolution is not a number above 0 or when the grid would take
    // more than META_MAX_GRID_POINTS points.
    int CreateMetas(ParticleSys parts, Mesh *mesh, float threshold, float resolution, float strength, int many = 1);
};
