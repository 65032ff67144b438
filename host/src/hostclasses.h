// The host's own classes that a scene file can hold: made by class ids when
// no plug-in class has them.
#pragma once

#include "host/classid.h"

class ReferenceTarget;

ReferenceTarget *CreateDerivedObjectForLoad();
ReferenceTarget *CreateSpaceWarpBindingForLoad();
// The stand-in for an object of a class that is not installed (host/placeholder.h).
ReferenceTarget *CreatePlaceholder(SClass_ID sid);
// A transform controller without parts (a scene load gives it its parts).
ReferenceTarget *CreatePRSControl();
// One of the host's keyframe controllers, or null for other ids.
ReferenceTarget *CreateHostController(SClass_ID sid, const Class_ID &cid);
// One of the host's materials, maps or lights that shade, or null for other ids.
ReferenceTarget *CreateHostShadeInstance(SClass_ID sid, const Class_ID &cid);
// A node, a derived object, a placeholder, a controller, the host's parameter
// block, or null for ids the host does not own.
ReferenceTarget *CreateHostInstance(SClass_ID sid, const Class_ID &cid);
