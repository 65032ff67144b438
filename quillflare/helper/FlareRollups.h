// The rollups of the cluster helper being edited: five parameter maps over
// its look block, the user dialog of "Globals", the noise preview of
// "Fractal-Tumult", the "Convert" page and the shared selection page. One set
// serves the whole module, since the host edits one helper at a time; when
// the host moves from one helper to the next without removing the rollups,
// the same set is pointed at the next helper.
#pragma once

#include <windows.h>

#include "host/interface.h"
#include "quillflare/helper/FlareRollupTables.h"

class FlareObject;
class FlareObjectDlg;
class ParamMap;
class ParameterBlock;
class TumultPreviewDlg;

// The maps, in rollup order (null while a rollup is not open).
ParamMap **GetFlareRollupMaps();
FlareObjectDlg *GetFlareObjectDlg();
TumultPreviewDlg *GetFlareTumultPreview();
HWND GetFlareConvertPage();
// The host interface of the edit in progress; null outside one.
IObjParam *GetFlareRollupInterface();
// The helper the rollups show; null when there are none.
FlareObject *GetFlareRollupHelper();

// Every open map shows the current value of pid.
void RemapFlareRollups(int pid);
// Every item of pid in map (when there is one) shows its current value.
void RemapFlareMap(ParamMap *map, int pid);

// The rollup side of BeginEditParams (which builds them with
// FlareObject::CreateRollups) and EndEditParams.
void BeginFlareRollups(FlareObject *helper, IObjParam *ip, ULONG flags);
void EndFlareRollups(FlareObject *helper, IObjParam *ip, ULONG flags);

// Gives the helper a new look block: the rollups that show the helper are
// pointed at the new block first, then the old block is released.
void SetFlareLook(FlareObject *helper, ParameterBlock *block);

// Points the rollups at no helper when they show this one (it goes away).
void ForgetFlareHelper(FlareObject *helper);

// The "Convert" page's dialog procedure.
INT_PTR CALLBACK FlareConvertPageProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
