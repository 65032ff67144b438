// Resource ids of the particle plug-in.
#pragma once

#define IDS_LIBDESCRIPTION 1
#define IDS_CATEGORY 2
#define IDS_CLASS_NAME 3

// Cursors of the creation mode.
#define IDC_CURSOR_NO_EMITTER 105
#define IDC_CURSOR_EMITTER 106
