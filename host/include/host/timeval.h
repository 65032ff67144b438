// Time is counted in ticks, 4800 per second; an Interval is a closed range of ticks.
#pragma once

#include <climits>
#include <cstdint>

typedef int TimeValue;

#define TIME_TICKSPERSEC 4800
#define TIME_NegInfinity TimeValue(INT_MIN)
#define TIME_PosInfinity TimeValue(INT_MAX)

inline int TicksToSec(TimeValue t) {
    return t / TIME_TICKSPERSEC;
}
inline TimeValue SecToTicks(float s) {
    return TimeValue(s * TIME_TICKSPERSEC);
}

// A time worked out in a wider type, held to the ticks a TimeValue holds.
inline TimeValue ClampTicks(int64_t t) {
    return t < INT_MIN ? TimeValue(INT_MIN) : t > INT_MAX ? TimeValue(INT_MAX) : TimeValue(t);
}
// The same from a double, truncated toward zero; not a number gives INT_MIN.
inline TimeValue ClampTicks(double t) {
    if (!(t > double(INT_MIN)))
        return INT_MIN;
    if (t > double(INT_MAX))
        return INT_MAX;
    return TimeValue(t);
}

// The start of the frame holding t, frameTicks ticks a frame: t rounded down
// to a whole number of frames, negative t as well, computed wide so nothing
// wraps. A frameTicks of 0 or less leaves t as it is.
inline int64_t FrameStart(int64_t t, int frameTicks) {
    if (frameTicks <= 0)
        return t;
    int64_t r = t % frameTicks;
    return t - (r < 0 ? r + frameTicks : r);
}
// FrameStart of t held to the time line: a frame that starts before
// TIME_NegInfinity gives TIME_NegInfinity.
inline TimeValue FloorToFrame(int64_t t, int frameTicks) {
    return ClampTicks(FrameStart(ClampTicks(t), frameTicks));
}

class Interval {
public:
    Interval() : start(TIME_NegInfinity), end(TIME_NegInfinity) {}
    Interval(TimeValue s, TimeValue e) : start(s), end(e) {}

    TimeValue Start() const { return start; }
    TimeValue End() const { return end; }
    void SetStart(TimeValue s) { start = s; }
    void SetEnd(TimeValue e) { end = e; }
    void Set(TimeValue s, TimeValue e) { start = s, end = e; }
    void SetInfinite() { start = TIME_NegInfinity, end = TIME_PosInfinity; }
    void SetEmpty() { start = end = TIME_NegInfinity; }
    void SetInstant(TimeValue t) { start = end = t; }
    // Duration in ticks, both ends counted.
    int Duration() const { return end - start + 1; }

    bool Empty() const { return start == TIME_NegInfinity && end == TIME_NegInfinity; }
    bool InInterval(TimeValue t) const { return !Empty() && start <= t && t <= end; }
    bool InInterval(const Interval &i) const { return InInterval(i.start) && InInterval(i.end); }

    // Intersection; an empty result is the empty interval.
    Interval &operator&=(const Interval &o) {
        if (Empty() || o.Empty()) {
            SetEmpty();
            return *this;
        }
        TimeValue s = start > o.start ? start : o.start;
        TimeValue e = end < o.end ? end : o.end;
        if (s > e)
            SetEmpty();
        else
            start = s, end = e;
        return *this;
    }
    Interval operator&(const Interval &o) const { return Interval(*this) &= o; }
    // Widens the interval to include t.
    Interval &operator+=(TimeValue t) {
        if (Empty())
            SetInstant(t);
        else if (t < start)
            start = t;
        else if (t > end)
            end = t;
        return *this;
    }
    bool operator==(const Interval &o) const { return start == o.start && end == o.end; }
    bool operator!=(const Interval &o) const { return !(*this == o); }

private:
    TimeValue start, end;
};

#define FOREVER Interval(TIME_NegInfinity, TIME_PosInfinity)
#define NEVER Interval(TIME_NegInfinity, TIME_NegInfinity)
