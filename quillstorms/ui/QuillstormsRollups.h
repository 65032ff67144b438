// The particle object's open rollup pages, shared by the process: the pages'
// windows and the parameter maps of the pages that bind controls, each null
// while its rollup is closed. The rollups fill them when they open and clear
// them when they close; the object's change handling and its refreshes of
// the scene-reference lists write through them.
#pragma once

#include <windows.h>

#include "quillstorms/QuillstormsExport.h"

class ParamMap;
class ParamMapUserDlg;
class ParameterBlock;
class QuillstormsObject;
class MainRollupDlg;
class EmitterRollupDlg;
class TypeMappingRollupDlg;
class FragmentationRollupDlg;
class MasterSystemRollupDlg;
class MasksControlRollupDlg;

enum QuillstormsRollup {
    ROLLUP_MAIN,  // titled with the object name
    ROLLUP_EMITTER,
    ROLLUP_EMITTER_DISTANCE,
    ROLLUP_TYPE_MAPPING,
    ROLLUP_SIZE,
    ROLLUP_ROTATION,
    ROLLUP_FRAGMENTATION,
    ROLLUP_DYNAMICS,
    ROLLUP_MASTER_SYSTEM,
    ROLLUP_MASKS_CONTROL,
    ROLLUP_LOAD_SAVE,
    ROLLUP_COUNT
};

struct QUILLSTORMS_API QuillstormsRollups {
    static HWND pages[ROLLUP_COUNT];
    static ParamMap *maps[ROLLUP_COUNT];
    // The handlers that stay from one edited object to the next (the maps own
    // them; these only point at them). The handlers of pages 2, 4 and 5 are
    // made anew at every BeginEditParams and not kept.
    static MainRollupDlg *mainDlg;
    static EmitterRollupDlg *emitterDlg;
    static TypeMappingRollupDlg *typeMappingDlg;
    static FragmentationRollupDlg *fragmentationDlg;
    static MasterSystemRollupDlg *masterSystemDlg;
    static MasksControlRollupDlg *masksControlDlg;
    static ParamMapUserDlg *loadSaveDlg;
};

// The pages show block (null: inactive pages): every map is re-pointed at it
// and re-reads every item (so the control rules and swatches follow), then
// the lists and texts of the kept handlers are filled again. A load or a
// reset calls it before the old block loses its last reference.
QUILLSTORMS_API void RebindQuillstormsRollups(ParameterBlock *block);
// Every item of pid in every open map shows its value again.
QUILLSTORMS_API void RemapQuillstormsRollups(int pid);

// The "Load & Save" page's handler (QuillstormsLoadSavePage.cpp): a new one
// for object, and an existing one re-pointed at another object.
ParamMapUserDlg *NewLoadSaveRollupDlg(QuillstormsObject *object);
void SetLoadSaveRollupObject(ParamMapUserDlg *dlg, QuillstormsObject *object);
// The help file every page opens on a help request; null for none.
const char *QuillstormsHelpFilePath();

// Controls that the object's refreshes write.
#define IDC_LIGHT_LIST 1476
#define IDC_LIGHT_REMOVE 1469
#define IDC_REFOBJECT_PICK 1460
#define IDC_EMITTER_NAME 1004
#define IDC_EMITTER_MATERIAL 1005
#define IDC_MAIN_EMITTER_LABEL 1184
#define IDC_INSTANCE_LIST 1099
#define IDC_INSTANCE_REMOVE 1066
#define IDC_MASTER_LIST 1101
#define IDC_MASTER_REMOVE 1102
#define IDC_MAIN_EMITTER_PICK 1186
#define IDC_LIGHT_PICK 1459
#define IDC_UPDATE 1462
#define IDC_INSTANCE_PICK 1052
#define IDC_INSTANCE_UP 1068
#define IDC_INSTANCE_DOWN 1067
#define IDC_UPDATE_MATERIAL 1062
#define IDC_MASTER_PICK 1100
#define IDC_MASTER_UP 1103
#define IDC_MASTER_DOWN 1104
#define IDC_HIDE_PARENT 1158
#define IDC_FIRE 1741
#define IDC_FRAG 1118
#define IDC_FREEZE 1742
