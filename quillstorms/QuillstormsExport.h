// Export and import of the particle plug-in's classes and functions (its tests
// link against the module).
#pragma once
#ifdef QUILLSTORMS_BUILD
#define QUILLSTORMS_API __declspec(dllexport)
#else
#define QUILLSTORMS_API __declspec(dllimport)
#endif
