// The "Load & Save" page's handler and the pages' help file come from the
// settings files.
#include <new>

#include "quillstorms/ui/LoadSaveRollupDlg.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "quillstorms/object/QuillstormsSettings.h"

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
