// Export and import of the vantor library's classes and functions across its DLL boundary.
#pragma once

#ifdef VANTOR_BUILD
#define VANTOR_API __declspec(dllexport)
#else
#define VANTOR_API __declspec(dllimport)
#endif
