// The "Load & Save" page's handler and the pages' help file come from the
// settings files.
#include <new>

#include "quillstorms/LoadSaveRollupDlg.h"
#include "quillstorms/QuillstormsRollups.h"
#include "quillstorms/QuillstormsSettings.h"

ParamMapUserDlg *NewLoadSaveRollupDlg(QuillstormsObject *object) {
    return new (std::nothrow) LoadSaveRollupDlg(object);
}

void SetLoadSaveRollupObject(ParamMapUserDlg *dlg, QuillstormsObject *object) {
    if (dlg)
        static_cast<LoadSaveRollupDlg *>(dlg)->SetObject(object);
}

const char *QuillstormsHelpFilePath() {
    return GetHelpFilePath();
}
