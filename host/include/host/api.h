// Export and import of the host stand-in's SDK across its DLL boundary.
#pragma once

#ifdef HOST_BUILD
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __declspec(dllimport)
#endif
