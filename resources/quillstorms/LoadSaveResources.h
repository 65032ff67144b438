// Resource ids of the "Load & Save" rollup of the particle plug-in.
#pragma once

#define IDD_QSA_LOAD_SAVE 1177
#define IDC_QSA_SAVE 1756
#define IDC_QSA_LOAD 1757
#define IDC_QSA_DEFAULT 1758

// The buttons' images, each with its mask.
#define IDB_QSA_LOAD 136
#define IDB_QSA_LOAD_MASK 137
#define IDB_QSA_SAVE 138
#define IDB_QSA_SAVE_MASK 139
#define IDB_QSA_DEFAULT 338
#define IDB_QSA_DEFAULT_MASK 339
