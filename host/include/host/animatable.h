// Animatable: the root of everything the host keeps in a scene. It names its
// class, carries a word of flags, answers interfaces by id and shows its
// animatable parts (sub-anims) to the track view.
#pragma once

#include <windows.h>

#include <string>

#include "host/api.h"
#include "host/classid.h"

// Bits of the animatable flags.
#define A_HELD 0x00001000    // already saved for undo in this hold
#define A_RENDER 0x00400000  // between RenderBegin and RenderEnd
#define A_WORK1 0x10000000   // scratch bit of one pass over the graph (cleared by whoever starts the pass)

class HOST_API Animatable {
public:
    Animatable() {}
    virtual ~Animatable() {}
    Animatable(const Animatable &) = delete;
    Animatable &operator=(const Animatable &) = delete;

    virtual std::string GetClassName() { return "Animatable"; }
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() { return 0; }
    // Deletes the object; the host calls nothing of it afterwards.
    virtual void DeleteThis() { delete this; }

    // Another face of the object by interface id; null when it has none.
    virtual void *GetInterface(ULONG id) { return nullptr; }
    virtual void ReleaseInterface(ULONG id, void *i) {}

    virtual int NumSubs() { return 0; }
    virtual Animatable *SubAnim(int i) { return nullptr; }
    virtual std::string SubAnimName(int i) { return ""; }
    // The reference number of sub-anim i, -1 when it is not a reference.
    virtual int SubNumToRefNum(int subNum) { return -1; }

    void SetAFlag(DWORD mask) { aflag |= mask; }
    void ClearAFlag(DWORD mask) { aflag &= ~mask; }
    BOOL TestAFlag(DWORD mask) const { return (aflag & mask) ? TRUE : FALSE; }
    DWORD GetAFlags() const { return aflag; }

private:
    DWORD aflag = 0;
};
