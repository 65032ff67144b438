// The release of what a load made that nothing holds.
#include "host/unheld.h"

#include <new>

void ReleaseUnheldTargets(const std::vector<ReferenceTarget *> &made,
                          const std::function<bool(ReferenceTarget *)> &keep) {
    // Chosen before any goes: deleting one lets go only of what it held,
    // which had it as a dependent and so is not among them.
    // Without memory for that choice none goes: they stay, unheld.
    std::vector<ReferenceTarget *> unheld;
    try {
        unheld.reserve(made.size());
    } catch (const std::bad_alloc &) {
        return;
    }
    for (ReferenceTarget *rt : made)
        if (!keep(rt) && rt->NumDependents() == 0)
            unheld.push_back(rt);
    // A target someone else still pins stays: its holder unpins it later.
    for (ReferenceTarget *rt : unheld)
        if (!rt->IsPinned() && rt->MaybeAutoDelete() != REF_SUCCEED && rt->NumDependents() == 0)
            rt->DeleteMe();
}
