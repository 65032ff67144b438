// The rollup page of the explosion system: one page serves every A-Bomb;
// editing another one rebinds it to that one's block.
#pragma once

#include <windows.h>

#include "vantor/interface/Parammap.h"

class ABombObject;

// The page's map; null while no page is shown.
ParamMap *GetABombRollupMap();

// The page's own rules: the count spinners are live and the rate spinners
// greyed while "Constant:" is ticked, and the reverse while it is clear;
// clicks that change what the viewports show redraw them.
class ABombUserDlg final : public ParamMapUserDlg {
public:
    explicit ABombUserDlg(ABombObject *owner) : owner(owner) {}
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    ABombObject *owner;
};
