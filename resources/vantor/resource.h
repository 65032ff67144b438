// Resource ids of the library's module (read by the resource compiler too).
#pragma once

// Strings
#define IDS_LIBDESCRIPTION 1
