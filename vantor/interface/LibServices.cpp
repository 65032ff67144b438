// The services the library offers every plug-in module: the controls of its
// entry point, strings, registry lookups, the class-directory test and version
// numbers.
#include "vantor/interface/LibServices.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <new>

#include "host/custcont.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/GradientControl.h"

namespace {

char stringBuffer[256];
const DWORD kValueBuffer = 20000;

bool IsTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

void InitModuleControls(HINSTANCE module, bool &done) {
    if (done)
        return;
    // Set before the calls below, so a call that comes back in here while they run returns at
    // once.
    done = true;
    InitCustomControls(module);
    InitCustButton(module);
    InitGradientControl(module);
    InitCommonControls();
}

ClassDesc *IsClassPlugged(ULONG superClassID, Class_ID cid) {
    ClassDirectory &directory = GetClassDirectory();
    int at = directory.FindClassIndex(superClassID, cid);
    if (at < 0)
        return nullptr;
    return directory.ClassesOf(superClassID)[at];
}

// The list is rebuilt from nothing, so repeated calls don't pile up entries. Of three descriptors,
// one null and one whose IDs the host already lists under another descriptor, only the third is
// appended and the answer is 1.
int RegisterUnpluggedClasses(Tab<ClassDesc *> &list, ClassDesc *const *descs, int count) {
    list.ZeroCount();
    for (int i = 0; i < count; ++i) {
        ClassDesc *cd = descs[i];
        if (!cd)
            continue;
        // A class the host lists with this very descriptor is the module's own,
        // entered at an earlier registration: it stays.
        ClassDesc *plugged = IsClassPlugged(cd->SuperClassID(), cd->ClassID());
        if (!plugged || plugged == cd)
            list.Append(1, &cd);
    }
    return list.Count();
}

char *GetString(int id, HINSTANCE module) {
    if (!module)
        return nullptr;
    // LoadStringA answers the number of characters copied without the terminator, so 0 covers both
    // a missing and an empty string; a longer text is cut to 255 characters.
    return LoadStringA(module, id, stringBuffer, sizeof(stringBuffer)) > 0 ? stringBuffer : nullptr;
}

int FindRegKey(HKEY key, char *name, ULONG &type, void *data, ULONG &length) {
    if (!name)
        return 0;
    std::unique_ptr<BYTE[]> value(new (std::nothrow) BYTE[kValueBuffer]);
    if (!value)
        return 0;
    char valueName[256];
    // Walks the key's values by index until the name matches; a failing RegEnumValueA, which is
    // also how the end of the values shows, ends the search with 0.
    for (DWORD index = 0;; ++index) {
        // RegEnumValueA overwrites both sizes with the lengths it found, so they are set to the
        // full buffers again on each pass.
        DWORD nameLength = sizeof(valueName), size = kValueBuffer, valueType = 0;
        if (RegEnumValueA(key, index, valueName, &nameLength, nullptr, &valueType, value.get(), &size) != ERROR_SUCCESS)
            return 0;
        type = valueType;
        if (_stricmp(valueName, name) != 0)
            continue;
        BYTE *out = static_cast<BYTE *>(data);
        bool text = IsTextType(valueType);
        // Strictly shorter, to leave room for the terminator: with length 256, a text of 255 bytes
        // gets its zero at out[255], while one of 256 bytes takes the other branch and has its
        // last byte replaced.
        if (size < length) {
            std::memcpy(out, value.get(), size);
            if (text)
                out[size] = 0;
            length = size;
        } else if (length > 0) {
            std::memcpy(out, value.get(), length);
            if (text)
                out[length - 1] = 0;
        }
        return 1;
    }
}

ULONG GetBrenmoorVersion() {
    return 17;
}
ULONG GetBrenmoorRevision() {
    return 5;
}
