// The class descriptors of the module: one static object per class, naming
// the class by an entry of the module's string table.
#pragma once

#include <new>

#include "host/classdesc.h"
#include "quillflare/FlareEntry.h"

template <class T>
class FlareClassDesc : public ClassDesc {
public:
    // category: a text, or null for string-table entry categoryId.
    FlareClassDesc(SClass_ID sid, Class_ID cid, int nameId, const char *category, int categoryId = 0, int isPublic = 1)
        : sid(sid), cid(cid), nameId(nameId), category(category), categoryId(categoryId), isPublic(isPublic) {}
    int IsPublic() override { return isPublic; }
    void *Create(int loading) override { return new (std::nothrow) T; }
    const char *ClassName() override { return FlareString(nameId); }
    SClass_ID SuperClassID() override { return sid; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return category ? category : FlareString(categoryId); }

private:
    SClass_ID sid;
    Class_ID cid;
    int nameId;
    const char *category;
    int categoryId;
    int isPublic;
};
