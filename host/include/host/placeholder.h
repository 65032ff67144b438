// The stand-in for an object whose class is not installed. It keeps what a
// file said of the object: the ids of its class, the object's data as raw
// bytes and its references, so that the object survives being read and
// written again although nothing here understands it.
//
// CreateInstance answers a new placeholder for PLACEHOLDER_CLASS_ID under any
// super class id; the placeholder answers that super class id as its own.
// The file reader fills it through its IPlaceholder face.
#pragma once

#include <windows.h>

#include "host/classid.h"

#define PLACEHOLDER_CLASS_ID Class_ID(0xFFFFFFFF, 0)
// GetInterface id of IPlaceholder.
#define I_PLACEHOLDER 0x1000

class IPlaceholder {
public:
    virtual ~IPlaceholder() {}
    // The class the placeholder stands for.
    virtual void SetMissingClass(SClass_ID sid, const Class_ID &cid) = 0;
    virtual SClass_ID MissingSuperClassID() = 0;
    virtual Class_ID MissingClassID() = 0;
    // The object's data; the placeholder keeps a copy of the bytes.
    virtual void SetData(const BYTE *data, ULONG size) = 0;
    virtual const BYTE *GetData() = 0;
    virtual ULONG GetDataSize() = 0;
    // Gives it n empty references (n below 0 counts as 0); references it held
    // before are released.
    virtual void SetNumRefs(int n) = 0;
};
