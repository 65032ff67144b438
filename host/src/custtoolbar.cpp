/*
 * Wraps a toolbar window in a small object that finds its buttons by control id. Each successful
 * GetICustToolbar makes a new object, which ReleaseICustToolbar deletes; the window is not owned
 * and stays. A button obtained through it is held separately.
 */
#include "host/custtoolbar.h"

#include <cstring>

#include "host/mainwnd.h"

namespace {

class CustToolbar final : public ICustToolbar {
public:
    explicit CustToolbar(HWND hwnd) : hwnd(hwnd) {}
    ICustButton *GetICustButton(int id) override {
        HWND button = GetDlgItem(hwnd, id);
        return button ? ::GetICustButton(button) : nullptr;
    }
    HWND GetHwnd() override { return hwnd; }

private:
    HWND hwnd;
};

}  // namespace

ICustToolbar *GetICustToolbar(HWND hCtrl) {
    char cls[64];
    if (!hCtrl || !GetClassNameA(hCtrl, cls, sizeof cls) || std::strcmp(cls, CUSTTOOLBARWINDOWCLASS) != 0)
        return nullptr;
    return new CustToolbar(hCtrl);
}

void ReleaseICustToolbar(ICustToolbar *ict) {
    delete static_cast<CustToolbar *>(ict);
}
