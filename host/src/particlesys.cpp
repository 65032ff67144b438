/*
 * Sizes the per-particle tables and draws or hit-tests the live particles. Points are kept for
 * every count, the other tables only when their flag asks for it. Render and HitTest walk the
 * particles alike, using the custom drawer when one is set and markers otherwise.
 */
#include "host/particlesys.h"

#include "host/graphicswindow.h"

namespace {

// Keeps tab at n entries, new ones set to fill; a table not kept is released.
template <class T>
void Resize(Tab<T> &tab, int n, bool keep, const T &fill) {
    if (!keep) {
        tab.SetCount(0);
        tab.Shrink();
        return;
    }
    int old = tab.Count();
    tab.SetCount(n);
    // Existing entries keep their values: growing from 3 to 5 fills only 3 and 4, and shrinking
    // fills none.
    for (int i = old; i < n; ++i)
        tab[i] = fill;
}

}  // namespace

void ParticleSys::SetCount(int n, DWORD flags) {
    if (n < 0)
        n = 0;
    Resize(points, n, true, Point3::Origin);
    Resize(vels, n, (flags & PARTICLE_VELS) != 0, Point3::Origin);
    Resize(ages, n, (flags & PARTICLE_AGES) != 0, TimeValue(-1));
    Resize(radius, n, (flags & PARTICLE_RADIUS) != 0, 0.0f);
    Resize(tension, n, (flags & PARTICLE_TENSION) != 0, 0.0f);
}

void ParticleSys::FreeAll() {
    SetCount(0, 0);
}

void ParticleSys::Render(GraphicsWindow *gw, MarkerType type) {
    if (!gw)
        return;
    for (int i = 0; i < Count(); ++i) {
        if (!Alive(i))
            continue;
        if (custDraw) {
            // A nonzero result from the custom drawer ends the whole pass, not just this particle.
            if (custDraw->DrawParticle(gw, *this, i))
                return;
        } else {
            gw->marker(&points[i], type);
        }
    }
}

BOOL ParticleSys::HitTest(GraphicsWindow *gw, HitRegion *hr, int abortOnHit, MarkerType type) {
    if (!gw || !hr)
        return FALSE;
    DWORD limits = gw->getRndLimits();
    gw->setHitRegion(hr);
    gw->clearHitCode();
    // In pick mode drawing is tested against the hit region, so the drawing calls below serve as
    // the test. The limits are restored before returning.
    gw->setRndLimits(limits | GW_PICK);
    for (int i = 0; i < Count(); ++i) {
        if (!Alive(i))
            continue;
        if (custDraw)
            custDraw->DrawParticle(gw, *this, i);
        else
            gw->marker(&points[i], type);
        if (abortOnHit && gw->getHitCode())
            break;
    }
    BOOL hit = gw->getHitCode();
    gw->setRndLimits(limits);
    return hit;
}
