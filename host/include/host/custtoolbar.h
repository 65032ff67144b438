// The host's custom toolbar as plug-ins reach it: its buttons by command id.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/custcont.h"

class ICustToolbar {
public:
    // The toolbar's custom button with this id, null when it has none. The
    // caller releases it with ReleaseICustButton.
    virtual ICustButton *GetICustButton(int id) = 0;
    virtual HWND GetHwnd() = 0;

protected:
    ~ICustToolbar() {}
};

// Null when the window is not a custom toolbar ("CustToolbar").
HOST_API ICustToolbar *GetICustToolbar(HWND hCtrl);
HOST_API void ReleaseICustToolbar(ICustToolbar *ict);
