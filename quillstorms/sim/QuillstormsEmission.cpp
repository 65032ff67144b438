// How many particles a whole frame emits: the Fire switch with its attack and
// sustain envelope, scaled by Freeze, by birth type.
#include <algorithm>
#include <cmath>

#include "host/escape.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/sim/QuillstormsSim.h"
#include "vantor/core/Gradient.h"

namespace {

// The low 32 bits of the whole number v, as two's complement would keep
// them, for any size of v (0 for one that is not finite).
uint32_t LowWord(double v) {
    if (!std::isfinite(v))
        return 0;
    double m = std::fmod(v, 4294967296.0);
    if (m < 0.0)
        m += 4294967296.0;
    return uint32_t(m);
}

}  // namespace

int ParticleStep::EmissionCount(int dt0) {
    int on = 0;
    Interval iv = FOREVER;
    if (!o.block || !o.block->GetValue(PID_FIRE, o.tvalid, on, iv) || !on || !o.emitterNode)
        return 0;
    TimeValue start = iv.Start(), end = iv.End();
    if (start == TIME_NegInfinity) {
        if (end > 0 && o.tvalid >= 0)
            start = 0;
        else
            return 0;
    }
    double a = double(o.tvalid) - double(start);
    double x = EnvelopePosition(o.tvalid, start, end, sim.attack, sim.sustain);
    double f = sim.fireGradient ? sim.fireGradient->GetAlpha(float(x)) : 1.0;
    sim.framesSinceFire = uint16_t(int64_t(double(sim.framesPerTick) * a));
    f *= sim.keep;
    if (sim.birthType == BIRTH_SHOT) {
        if (a > sim.attack)
            return 0;
        if (start == o.tvalid)
            sim.shotCounter = 0;
        sim.birthCounter = uint32_t(sim.shotCounter);
        int64_t n = int64_t(double(sim.amount) * f + 0.5) - sim.shotCounter;
        if (n <= 0)
            return 0;
        n = std::min<int64_t>(n, 2147483647 - int64_t(sim.shotCounter));
        sim.shotCounter += int(n);
        return int(n);
    }
    double x1 = sim.birthType == BIRTH_COUNT ? (sim.lifeTicks > 0 ? double(sim.amount) / sim.lifeTicks : 0.0)
                                             : double(sim.rate * (1.0f / TIME_TICKSPERSEC));
    if (!(x1 > 0.0))
        return 0;
    sim.birthCounter = LowWord(std::trunc((double(o.tvalid) + 2147483647.0) * x1));
    double r = x1 * f;
    if (r == 0.0)
        return 0;
    double p = std::trunc(1.0 / r + 0.5);
    double n = std::trunc(r * (a + p)) - std::trunc(r * (a + p - dt0));
    return SaturateToInt(n, 0, INT_MAX);
}
