// Resource ids of the gradient control's dialogs and images (read by the
// resource compiler too).
#pragma once

// Key dialogs: both lists, colour only, alpha only.
#define IDD_GRADIENT_KEYS 1092
#define IDD_GRADIENT_COLOR_KEYS 1097
#define IDD_GRADIENT_ALPHA_KEYS 1098
// Templates of the save and open file dialogs, with the preview.
#define IDD_GRADIENT_SAVEFILE 1095
#define IDD_GRADIENT_OPENFILE 1096
// "Copy or Swap Gradients": Copy is IDOK, Cancel IDCANCEL.
#define IDD_GRADIENT_DROP 235
#define IDC_GRADIENT_SWAP 3

// Controls of the key dialogs.
#define IDC_GRADIENT_DISPLAY 1176  // also the preview frame of the file dialogs
#define IDC_GRADIENT_RESETCOPY 1177
#define IDC_GRADIENT_PREVIEW 1178
#define IDC_GRADIENT_COLOR 1680
#define IDC_GRADIENT_ALPHA 1775
#define IDC_GRADIENT_COLOR_CHECK 1779
#define IDC_GRADIENT_ALPHA_CHECK 1780
#define IDC_GRADIENT_SWATCH 1781
#define IDC_GRADIENT_INTERP 1782
#define IDC_GRADIENT_POS_EDIT 1783
#define IDC_GRADIENT_POS_SPIN 1784
#define IDC_GRADIENT_MULT_EDIT 1026
#define IDC_GRADIENT_MULT_SPIN 1027
#define IDC_GRADIENT_INTAN_EDIT 1028
#define IDC_GRADIENT_INTAN_SPIN 1029
#define IDC_GRADIENT_OUTTAN_EDIT 1030
#define IDC_GRADIENT_OUTTAN_SPIN 1031
#define IDC_GRADIENT_RESET 1785
// Load and Save buttons of the rows (each Save id is its Load id - 74).
#define IDC_GRADIENT_DISPLAY_LOAD 1787  // also the part label of the file dialogs
#define IDC_GRADIENT_DISPLAY_SAVE 1713
#define IDC_GRADIENT_COLOR_LOAD 1788
#define IDC_GRADIENT_COLOR_SAVE 1714
#define IDC_GRADIENT_ALPHA_LOAD 1786
#define IDC_GRADIENT_ALPHA_SAVE 1712
#define IDC_GRADIENT_PARTLABEL 1787

// The platform's old-style file dialog controls.
#define IDC_FILE_NAME 1152
#define IDC_FILE_LIST 1120
#define IDC_FOLDER_LIST 1121
#define IDC_FOLDER_NAME 1088
#define IDC_FILE_TYPES 1136
#define IDC_DRIVES 1137
#define IDC_FILE_HELP 1038
#define IDC_FILE_NETWORK 1037
#define IDC_FILE_READONLY 1040

// Images: interpolation (24 x 14) and the Load and Save buttons (18 x 16), with masks.
#define IDB_GRADIENT_LINEAR 330
#define IDB_GRADIENT_LINEAR_MASK 331
#define IDB_GRADIENT_SPLINE 220
#define IDB_GRADIENT_SPLINE_MASK 329
#define IDB_GRADIENT_INTERP_GREY 351
#define IDB_GRADIENT_LOAD 352
#define IDB_GRADIENT_LOAD_MASK 353
#define IDB_GRADIENT_LOAD_GREY 354
#define IDB_GRADIENT_SAVE 355
#define IDB_GRADIENT_SAVE_MASK 356
#define IDB_GRADIENT_SAVE_GREY 357
