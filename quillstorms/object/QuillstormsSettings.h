// Settings files of a particle system (".qsa"): an object-graph file of type
// 0x9010 whose root is the system's parameter block, of any version (a block
// of an older layout is brought to the current one on load). The folder of
// the last file saved or loaded and the help file's name live in the
// registry under the plug-in's key.
#pragma once

#include "quillstorms/QuillstormsExport.h"

class QuillstormsObject;

#define QUILLSTORMS_SETTINGS_FILE_TYPE 0x9010
// Under HKEY_LOCAL_MACHINE.
#define QUILLSTORMS_REGISTRY_KEY "SOFTWARE\\Autodesk\\3D Studio MAX\\3.0\\KTZ\\Quillstorms"
#define QUILLSTORMS_SETTINGS_EXT ".qsa"

// 1 when the key opens (buffer, of 256 bytes, then holds "SettingPath" when
// the value exists and is left as it was otherwise), 0 when it does not.
QUILLSTORMS_API int ReadSettingPath(char *buffer);
// Stores the folder as "SettingPath": 1 when written, 0 when not.
QUILLSTORMS_API int WriteSettingPath(const char *path);
// The help file: the host's help folder, one backslash, and "HelpFile" from
// the registry or "Quillstorms.CHM". A static buffer of 256 bytes that the
// next call overwrites.
QUILLSTORMS_API const char *GetHelpFilePath();

// Writes the system's block to path: 1, or 0 after "File couldn't be saved !".
QUILLSTORMS_API int SaveQuillstormsSettings(QuillstormsObject *object, const char *path);
// Reads a block from path and makes it the system's: 1, or 0 after "File
// couldn't be loaded !". A file whose root is no parameter block is dropped
// without a message. A failed load leaves the system's block as it was.
QUILLSTORMS_API int LoadQuillstormsSettings(QuillstormsObject *object, const char *path);
