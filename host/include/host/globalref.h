// Global reference makers hear every message that any reference target sends
// to its dependents, whether or not they reference that target: the target
// comes as hTarget, the message and part id as the dependents get them.
#pragma once

#include "host/api.h"
#include "host/ref.h"

class GlobalReferenceMaker {
public:
    virtual ~GlobalReferenceMaker() {}
    // The answer is not used: a global maker cannot stop a message.
    virtual RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                       RefMessage message) = 0;
};

// A maker registered twice hears each message once. FALSE for a null maker
// and when there is no memory for the registration.
HOST_API BOOL RegisterGlobalReference(GlobalReferenceMaker *maker);
HOST_API void UnRegisterGlobalReference(GlobalReferenceMaker *maker);

// Tells the global makers of a message; NotifyDependents calls it before the
// target's own dependents hear the message.
HOST_API void NotifyGlobalReferences(Interval changeInt, RefTargetHandle hTarget, PartID partID, RefMessage message);
