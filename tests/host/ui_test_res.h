// Resource ids of the dialogs the host's control tests make.
#pragma once

#define IDD_CONTROLS 100
#define IDD_PAGE_SHORT 101
#define IDD_PAGE_TALL 102
#define IDD_ROLLUP_HOLDER 103

#define IDC_FLOAT_EDIT 1001
#define IDC_FLOAT_SPIN 1002
#define IDC_INT_EDIT 1003
#define IDC_INT_SPIN 1004
#define IDC_SWATCH 1005
#define IDC_CHECK_BUTTON 1006
#define IDC_PUSH_BUTTON 1007
#define IDC_PLAIN_EDIT 1008
#define IDC_ROLLUP 1009
#define IDC_PAGE_LABEL 1010
