// What the readers of the mutation run share: the memory streams of the tests
// and the usual shapes of an attempt (save an object's chunks, load chunks
// into a target and check that a failed load left the target as it was).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "host/ref.h"
#include "support/chunk_bytes.h"

// A times row that reads every stretch of an animation: each key's time, the
// times around it, and the ends of time.
std::vector<TimeValue> ProbeTimes(const std::vector<TimeValue> &keys);

// The chunks an object writes into a scene file; *saved (if given) says
// whether the save (and the memory stream it wrote into) was good.
template <class T>
Bytes SceneChunks(T *object, bool *saved = nullptr) {
    MemoryISave s;
    bool ok = s.Made() && object->Save(&s) == IO_OK;
    if (saved)
        *saved = ok;
    return ok ? s.Written() : Bytes();
}

// Loads input through a scene-file stream into target, which holds something
// of its own, and into fresh, a new object. A failed load must leave target
// as it was; a good one must be good for both, and the attempt holds what
// fresh saves (a file that leaves something out keeps target's own, which no
// save of fresh would bring back). Without memory for the streams or the
// saves that check it, the attempt answers failure.
template <class T, class Read>
FuzzAttempt LoadSceneChunks(T *target, T *fresh, const Bytes &input, Read read) {
    FuzzAttempt a;
    bool beforeSaved = false, afterSaved = false, freshSaved = false;
    Bytes before = SceneChunks(target, &beforeSaved);
    MemoryILoad load(input), again(input);
    if (!beforeSaved || !load.Made() || !again.Made())
        return a;
    bool freshLoaded;
    {
        FuzzLoadClock clock(a);
        a.loaded = target->Load(&load) == IO_OK;
        freshLoaded = fresh->Load(&again) == IO_OK;
    }
    if (!a.loaded) {
        Bytes after = SceneChunks(target, &afterSaved);
        if (afterSaved && after != before)
            a.fault = "a failed load changed the object it loaded into";
        else if (freshLoaded)
            a.fault = "the file loads into a new object but not into one that holds something";
        return a;
    }
    if (!freshLoaded) {
        a.fault = "the file loads into an object that holds something but not into a new one";
        return a;
    }
    a.fault = read(target);
    if (a.fault.empty())
        a.fault = read(fresh);
    if (a.fault.empty()) {
        a.saved = SceneChunks(fresh, &freshSaved);
        a.loaded = freshSaved;
    }
    return a;
}
