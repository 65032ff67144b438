// The release of what a load made that nothing holds.
#include "host/unheld.h"

void ReleaseUnheldTargets(const std::vector<ReferenceTarget *> &made,
                          const std::function<bool(ReferenceTarget *)> &keep) {
    // Chosen before any goes: deleting one lets go only of what it held,
    // which had it as a dependent and so is not among them.
    std::vector<ReferenceTarget *> unheld;
    for (ReferenceTarget *rt : made)
        if (!keep(rt) && rt->GetDependents().empty())
            unheld.push_back(rt);
    // A target someone else still pins stays: its holder unpins it later.
    for (ReferenceTarget *rt : unheld)
        if (!rt->IsPinned() && rt->MaybeAutoDelete() != REF_SUCCEED && rt->GetDependents().empty())
            rt->DeleteMe();
}
