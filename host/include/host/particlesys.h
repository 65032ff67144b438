// ParticleSys: the host's particle tables. Every slot has a position; the
// velocity, age, radius and tension tables are kept at the same count when
// the flags of SetCount ask for them. An age below 0 marks a free slot.
#pragma once

#include "host/api.h"
#include "host/maths.h"
#include "host/tab.h"
#include "host/timeval.h"

class GraphicsWindow;
class ParticleSys;
struct HitRegion;
enum MarkerType : int;

// Which tables SetCount keeps at the slot count besides the positions.
#define PARTICLE_VELS 0x01
#define PARTICLE_AGES 0x02
#define PARTICLE_RADIUS 0x04
#define PARTICLE_TENSION 0x08

// Draws one particle in a viewport in place of the host's marker.
class CustomParticleDisplay {
public:
    virtual ~CustomParticleDisplay() {}
    virtual BOOL DrawParticle(GraphicsWindow *gw, ParticleSys &parts, int i) = 0;
};

class HOST_API ParticleSys {
public:
    Tab<Point3> points;   // world space
    Tab<Point3> vels;     // world units per tick
    Tab<TimeValue> ages;  // ticks; below 0 for a free slot
    Tab<float> radius;
    Tab<float> tension;
    float size = 0.0f;  // the common particle size
    CustomParticleDisplay *custDraw = nullptr;

    // Sets the slot count of the positions and of each table named in flags;
    // the tables not named are emptied. Slots that stay keep their values;
    // new slots are at the origin, at rest, free (age -1), of radius and
    // tension 0.
    void SetCount(int n, DWORD flags);
    int Count() const { return points.Count(); }
    // Empties every table.
    void FreeAll();
    // A slot inside the age table whose age is 0 or more.
    BOOL Alive(int i) const { return i >= 0 && i < ages.Count() && ages[i] >= 0; }
    void SetCustomDraw(CustomParticleDisplay *d) { custDraw = d; }
    // Draws every live particle through gw (world space: the transform set
    // there applies): with the custom drawer when one is set (a drawer
    // answering TRUE stops the drawing), else as a marker of type.
    void Render(GraphicsWindow *gw, MarkerType type);
    // Tests the live particles, drawn as Render draws them, against the hit
    // region; TRUE when one hits. abortOnHit stops at the first hit.
    BOOL HitTest(GraphicsWindow *gw, HitRegion *hr, int abortOnHit, MarkerType type);
};
