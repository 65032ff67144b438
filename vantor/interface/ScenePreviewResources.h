// Resource ids of the scene preview's options dialog and its page (read by the
// resource compiler too).
#pragma once

// The options dialog: its on/off button and the rollup window of its pages.
#define IDD_SCENEPREVIEW_OPTIONS 104
#define IDC_SP_ACTIVATE 1000
#define IDC_SP_ROLLUP 1001

// The options page: the preview's own parameters.
#define IDD_SCENEPREVIEW_PAGE 106
#define IDC_SP_ATMOSPHERE 1002
#define IDC_SP_LOW 1003
#define IDC_SP_MEDIUM 1004
#define IDC_SP_HIGH 1005
#define IDC_SP_TIMECHANGE 1006
#define IDC_SP_SCENECHANGE 1007
