// Materials and texture maps as the scene holds them: named reference targets.
// A rename is announced to the dependents (REFMSG_NODE_NAMECHANGE).
#pragma once

#include <string>

#include "host/api.h"
#include "host/ref.h"

class HOST_API MtlBase : public ReferenceTarget {
public:
    virtual std::string GetName() { return name; }
    virtual void SetName(const char *newName);
    // The name as the host shows it in lists: the name, then the class name in parentheses.
    virtual std::string GetFullName() { return GetName() + " (" + GetClassName() + ")"; }

private:
    std::string name;
};

class HOST_API Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
};

class HOST_API Texmap : public MtlBase {
public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
};
