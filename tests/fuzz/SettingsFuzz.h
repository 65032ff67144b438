// Settings files of the plug-ins under the mutation run, read by their own
// loaders. Each attempt loads the file into an object that holds settings of
// its own: a refused file must leave it holding the same block with the same
// values; a loaded one is read and saved again by the plug-in's save.
#pragma once

#include "FuzzScene.h"

// An object whose settings a plug-in saves and loads, and how.
struct SettingsKind {
    const char *extension;
    ReferenceTarget *(*make)();  // a new object, holding settings of its own
    ParameterBlock *(*block)(ReferenceTarget *);
    int (*save)(ReferenceTarget *, const char *);
    int (*load)(ReferenceTarget *, const char *);
};

// What the object's settings save writes now (empty when it writes nothing).
Bytes SavedSettings(const SettingsKind &kind, ReferenceTarget *o);
// A file of the given type holding root, as the object-graph save writes it.
Bytes SettingsGraphFile(ReferenceTarget *root, unsigned long type);
FuzzAttempt SettingsAttempt(const SettingsKind &kind, const Bytes &input);
