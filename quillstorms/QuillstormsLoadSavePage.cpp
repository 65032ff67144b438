// The "Load & Save" page's handler and the pages' help file, which the
// settings files provide. Until they do the page has no handler and the
// pages no help file.
#include "quillstorms/QuillstormsRollups.h"

ParamMapUserDlg *NewLoadSaveRollupDlg(QuillstormsObject *object) {
    return nullptr;
}

void SetLoadSaveRollupObject(ParamMapUserDlg *dlg, QuillstormsObject *object) {}

const char *QuillstormsHelpFilePath() {
    return nullptr;
}
