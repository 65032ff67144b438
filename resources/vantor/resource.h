// Resource ids of the library's module (read by the resource compiler too).
#pragma once

// Strings
#define IDS_LIBDESCRIPTION 1

// Selection page and its pick list
#define IDD_SELECTION 1099
#define IDD_SELECTION_PICK 1100
#define IDC_SEL_PICKLIST 1004
#define IDC_SEL_LEFT3 1013
#define IDC_SEL_LEFT2 1014
#define IDC_SEL_ONLY 1015
#define IDC_SEL_MIDDLE3 1187
#define IDC_SEL_RIGHT3 1188
#define IDC_SEL_RIGHT2 1189

// Arrow images of the selection page (16 x 15) and their masks
#define IDB_SEL_PREV 277
#define IDB_SEL_PREV_MASK 386
#define IDB_SEL_NEXT 387
#define IDB_SEL_NEXT_MASK 388
#define IDB_SEL_PREV_GREY 389
#define IDB_SEL_NEXT_GREY 390
#define IDB_SEL_PREV_GREY_MASK 391
#define IDB_SEL_NEXT_GREY_MASK 392

// Push pins of the static buttons of parameter maps (15 x 14) and their masks:
// lying on its side for a private value, pushed in for a shared one
#define IDB_PIN_PRIVATE 333
#define IDB_PIN_SHARED 335
#define IDB_PIN_PRIVATE_MASK 336
#define IDB_PIN_SHARED_MASK 337
#define IDB_PIN_PRIVATE_GREY 378
#define IDB_PIN_SHARED_GREY 379
#define IDB_PIN_PRIVATE_GREY_MASK 380
#define IDB_PIN_SHARED_GREY_MASK 381
