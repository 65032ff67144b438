// What a load made that nothing holds: once the load is complete, each such
// target goes, also one whose class keeps it when its last holder lets go (a
// block's value, which its block deletes itself); left, it would keep what it
// references alive for ever. What it alone held goes with it.
#pragma once

#include <functional>
#include <vector>

#include "host/api.h"
#include "host/ref.h"

// Releases the targets that have no dependent and that keep does not name.
HOST_API void ReleaseUnheldTargets(const std::vector<ReferenceTarget *> &made,
                                   const std::function<bool(ReferenceTarget *)> &keep);
