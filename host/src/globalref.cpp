/*
 * Keeps one program-wide list of makers that hear of changes to any target passed to
 * NotifyGlobalReferences, in addition to whatever references exist. A maker has to be registered
 * first and is listed at most once.
 */
#include "host/globalref.h"

#include <algorithm>
#include <vector>

#include "room.h"

namespace {

// Built on first use, so registering works even from another file's static initialisers, whatever
// order they run in.
WalkedList<GlobalReferenceMaker *> &Makers() {
    static WalkedList<GlobalReferenceMaker *> makers;
    return makers;
}

}  // namespace

BOOL RegisterGlobalReference(GlobalReferenceMaker *maker) {
    std::vector<GlobalReferenceMaker *> &makers = Makers().items;
    if (!maker)
        return FALSE;
    // A repeated registration succeeds without a second entry, so one UnRegisterGlobalReference is
    // enough to remove it.
    if (std::find(makers.begin(), makers.end(), maker) != makers.end())
        return TRUE;
    if (!RoomForOne(makers))
        return FALSE;
    makers.push_back(maker);
    return TRUE;
}

void UnRegisterGlobalReference(GlobalReferenceMaker *maker) {
    WalkedList<GlobalReferenceMaker *> &makers = Makers();
    auto at = std::find(makers.items.begin(), makers.items.end(), maker);
    if (at != makers.items.end())
        makers.Erase(size_t(at - makers.items.begin()));  // registered once at most
}

void NotifyGlobalReferences(Interval changeInt, RefTargetHandle hTarget, PartID partID, RefMessage message) {
    WalkedList<GlobalReferenceMaker *> &makers = Makers();
    if (makers.items.empty())
        return;
    // A maker that unregisters (itself or another) while it is told is not told again.
    CallEachListed(makers, [&](GlobalReferenceMaker *maker) {
        // A fresh copy for each maker, so that nothing one does to it reaches the next.
        PartID part = partID;
        maker->NotifyRefChanged(changeInt, hTarget, part, message);
    });
}
