// Resource ids of the particle plug-in.
#pragma once

#define IDS_LIBDESCRIPTION 1
#define IDS_CATEGORY 2
#define IDS_CLASS_NAME 3

// Cursors of the creation mode.
#define IDC_CURSOR_NO_EMITTER 105
#define IDC_CURSOR_EMITTER 106

// The "Particle" rollup of a linked scene object's transform controller.
#define IDD_LINKED_OBJECT 1178
// The rollup pages.
#define IDD_QS_MAIN 1075
#define IDD_QS_EMITTER 1168
#define IDD_QS_EMITTER_DISTANCE 1174
#define IDD_QS_TYPE_MAPPING 1171
#define IDD_QS_SIZE 1172
#define IDD_QS_ROTATION 101
#define IDD_QS_FRAGMENTATION 1176
#define IDD_QS_DYNAMICS 1173
#define IDD_QS_MASTER_SYSTEM 1175
#define IDD_QS_MASKS_CONTROL 1169
#define IDD_QS_LOAD_SAVE 1177
