// What a space warp bound to a particle system hands the system: a force
// field pushes particles, a collision object deflects them. The host fills a
// particle system's tables with them before it updates the particles.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/maths.h"
#include "host/timeval.h"

class HOST_API ForceField {
public:
    virtual ~ForceField() {}
    // The force on a particle at pos moving with vel (world units per tick)
    // at t: a change of velocity per tick.
    virtual Point3 Force(TimeValue t, const Point3 &pos, const Point3 &vel, int index) = 0;
    virtual void DeleteThis() { delete this; }
};

class HOST_API CollisionObject {
public:
    virtual ~CollisionObject() {}
    // Tests the move of a particle from pos with vel over dt ticks ending at
    // t. On a hit answers TRUE, changes vel to the deflected velocity and,
    // with updatePastCollide, moves pos to where the particle is at the end
    // of the step; ct (when given) receives the ticks from the start of the
    // step to the hit. Without a hit pos and vel stay.
    virtual BOOL CheckCollision(TimeValue t, Point3 &pos, Point3 &vel, float dt, int index, float *ct = nullptr,
                                BOOL updatePastCollide = TRUE) = 0;
    virtual void DeleteThis() { delete this; }
};
