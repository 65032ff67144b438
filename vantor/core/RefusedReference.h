// A reference that takes only targets of its kind keeps what it holds when
// offered another (a damaged scene file names any object anywhere).
//
// Offered through ReplaceReference, the refused target already counts the
// maker among its dependents, and the target held so far is let go of once
// SetReference returns. So the refused target loses that entry, and the kept
// one gets one in place of the entry it is about to lose: it stays, held once.
// A direct SetReference, which makes no entries, changes no entry here either.
#pragma once

#include "host/ref.h"

inline void KeepThroughRefusal(ReferenceMaker *maker, ReferenceTarget *refused, ReferenceTarget *kept) {
    if (!refused || !refused->HasDependent(maker))
        return;
    refused->RemoveDependent(maker);
    if (kept)
        kept->AddDependent(maker);
}
