/*
 * Finds, adds and deletes scene entries through one set of templates, written once for
 * atmospherics and render effects. AtmosList and EffectList adapt the host's two sets of calls to
 * the same static names, and the public functions at the end pick one of them. Find and Delete
 * both go through FindPosition, so they agree on which entry is the n-th.
 */
#include "quillflare/render/SceneLists.h"

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/renderfx.h"

namespace {

// The two lists seen alike: their count, entry i, append and remove.
struct AtmosList {
    typedef Atmospheric Entry;
    static const SClass_ID superClass = ATMOSPHERIC_CLASS_ID;
    static int Count(Interface *ip) { return ip->NumAtmospheric(); }
    static Entry *Get(Interface *ip, int i) { return ip->GetAtmospheric(i); }
    static void Add(Interface *ip, Entry *e) { ip->AddAtmosphere(e); }
    static void Delete(Interface *ip, int i) { ip->DeleteAtmosphere(i); }
};

struct EffectList {
    typedef Effect Entry;
    static const SClass_ID superClass = RENDER_EFFECT_CLASS_ID;
    static int Count(Interface *ip) { return ip->NumEffects(); }
    static Entry *Get(Interface *ip, int i) { return ip->GetEffect(i); }
    static void Add(Interface *ip, Entry *e) { ip->AddEffect(e); }
    static void Delete(Interface *ip, int i) { ip->DeleteEffect(i); }
};

// The list position of the n-th entry of class id, or -1.
template <class List>
int FindPosition(Interface *ip, Class_ID id, int n) {
    // Counts matching entries only. For classes A, B, A and n = 1 the first A raises matches to 1
    // and the answer is position 2. A negative n matches nothing and gives -1.
    int matches = 0;
    int count = List::Count(ip);
    for (int i = 0; i < count; ++i) {
        typename List::Entry *e = List::Get(ip, i);
        if (!e || e->ClassID() != id)
            continue;
        if (matches == n)
            return i;
        ++matches;
    }
    return -1;
}

template <class List>
typename List::Entry *Find(Class_ID id, int n) {
    Interface *ip = GetCOREInterface();
    int at = FindPosition<List>(ip, id, n);
    return at >= 0 ? List::Get(ip, at) : nullptr;
}

template <class List>
int Add(Class_ID id) {
    // The new object is taken as a ReferenceTarget first, so that the cast to the entry type below
    // is an ordinary base-to-derived cast.
    auto *made = static_cast<ReferenceTarget *>(CreateInstance(List::superClass, id));
    if (!made)
        return 0;
    List::Add(GetCOREInterface(), static_cast<typename List::Entry *>(made));
    return 1;
}

template <class List>
int Delete(Class_ID id, int n) {
    Interface *ip = GetCOREInterface();
    // The position is looked up afresh on each call, since a deletion shifts the entries behind
    // it.
    int at = FindPosition<List>(ip, id, n);
    if (at < 0)
        return 0;
    List::Delete(ip, at);
    return 1;
}

}  // namespace

Atmospheric *FindAtmosphericByID(Class_ID id, int n) {
    return Find<AtmosList>(id, n);
}
int AddAtmosphericByID(Class_ID id) {
    return Add<AtmosList>(id);
}
int DeleteAtmosphericByID(Class_ID id, int n) {
    return Delete<AtmosList>(id, n);
}

Effect *FindEffectByID(Class_ID id, int n) {
    return Find<EffectList>(id, n);
}
int AddEffectByID(Class_ID id) {
    return Add<EffectList>(id);
}
int DeleteEffectByID(Class_ID id, int n) {
    return Delete<EffectList>(id, n);
}
