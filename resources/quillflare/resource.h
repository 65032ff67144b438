// Resource ids of the fire plug-in's module (read by the resource compiler too).
#pragma once

// Strings
#define IDS_LIBDESCRIPTION 1
#define IDS_CLASS_NAME 2
#define IDS_DEPTH_ATMOS_NAME 3
#define IDS_CATEGORY 4
