// The node pointers a scene load patches into the particle object's holders
// are no references until the object relinks after the load: an object that
// goes before that (a load that failed) forgets them instead of letting go of
// them, as the nodes they point at may be gone.
#pragma once

class QuillstormsObject;

// The object's holders are being filled by a load; false when that cannot
// be noted (no memory).
bool LinksBeingLoaded(QuillstormsObject *object);
// The object relinks its holders: what they hold are references again.
void LinksRelinked(QuillstormsObject *object);
// The object goes: the pointers of a load it never relinked are forgotten.
void ForgetUnlinkedLinks(QuillstormsObject *object);
