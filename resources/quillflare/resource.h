// Resource ids of the fire plug-in's module (read by the resource compiler too).
#pragma once

// Strings
#define IDS_LIBDESCRIPTION 1
#define IDS_CLASS_NAME 2
#define IDS_DEPTH_ATMOS_NAME 3
#define IDS_CATEGORY 4

// Rollup pages of the cluster helper
#define IDD_FLARE_GLOBALS 1062
#define IDD_FLARE_TUMULT 1074
#define IDD_FLARE_ILLUMINATION 1076
#define IDD_FLARE_AGE 1082
#define IDD_FLARE_DISTANCE 1083
#define IDD_FLARE_CONVERT 1086

// Pages of the fire renderers' dialog
#define IDD_FLARE_RENDER_GLOBALS 1087
#define IDD_FLARE_RENDER_AGE 1088
#define IDD_FLARE_RENDER_CLUSTER 1089
#define IDD_FLARE_RENDER_DISTANCE 1090
#define IDD_FLARE_RENDER_ILLUMINATION 1091
#define IDD_FLARE_RENDER_TUMULT 1092
// Its list of clusters
#define IDC_FLARE_CLUSTER_LIST 1859

// Cursors of the creation mode: no particle system under the mouse, and one
#define IDC_FLARE_CURSOR_NO_SYSTEM 110
#define IDC_FLARE_CURSOR_SYSTEM 111

// Bitmaps of the rollups (image, then its mask)
#define IDB_FLARE_LOAD 136
#define IDB_FLARE_LOAD_MASK 137
#define IDB_FLARE_SAVE 138
#define IDB_FLARE_SAVE_MASK 139
#define IDB_FLARE_RESET 338
#define IDB_FLARE_RESET_MASK 339
#define IDB_FLARE_CHESS 340
#define IDB_FLARE_CHESS_MASK 341
#define IDB_FLARE_PREVIEW_OFF 347
#define IDB_FLARE_PREVIEW_OFF_MASK 348
#define IDB_FLARE_PREVIEW_ON 349
#define IDB_FLARE_PREVIEW_ON_MASK 350

// Controls of the "Globals" page that no parameter binds
#define IDC_FLARE_PARENT_LABEL 1184
#define IDC_FLARE_PICK 1186
#define IDC_FLARE_SETUP 1860
#define IDC_FLARE_SAVE 1756
#define IDC_FLARE_LOAD 1757
#define IDC_FLARE_RESET 1062
// The noise preview's drawing area on the "Fractal-Tumult" page
#define IDC_FLARE_PREVIEW 1773
// The button of the "Convert" page
#define IDC_FLARE_CONVERT 1000
