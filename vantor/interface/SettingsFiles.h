// Settings files of the plug-ins: an object-graph file (ObjFile.h) of the
// plug-in's own file type whose root is one parameter block. What every
// plug-in shares of them lives here: the file dialogs, the extension of a
// typed name, the save and the load of the block with their messages, the
// registry texts (the folder of the last file, the help file's name) and the
// help file path. Everything bounded by the callers' buffers.
#pragma once

#include <windows.h>

#include <cstddef>

#include "host/classid.h"
#include "vantor/core/api.h"

class ParameterBlock;

// The length of every path and registry buffer the plug-ins keep.
#define SETTINGS_PATH_SIZE 256

// ---- Registry (texts under HKEY_LOCAL_MACHINE\key)

// 0 when the key cannot be opened; else 1, with the value (found without
// regard to case) in buffer when it is a text, cut to size bytes with its
// terminating zero, and buffer as it was when the value is missing or no text.
VANTOR_API int ReadRegistryText(const char *key, const char *value, char *buffer, size_t size);
// Creates the key when missing and writes text as a REG_SZ value: 1 when
// written, 0 when the key cannot be created or the value not written.
VANTOR_API int WriteRegistryText(const char *key, const char *value, const char *text);

// The help file: the host's help folder with one backslash after it, then
// the registry's value of the key or defaultName; cut to size bytes.
VANTOR_API void BuildHelpFilePath(char *buffer, size_t size, const char *key, const char *value,
                                  const char *defaultName);

// ---- File names

// Appends ext (".qsa") to a name without extension (extOffset as the file
// dialog gives it: 0 or the name's length for none). False, with name
// unchanged, when the longer name would not fit in size bytes.
VANTOR_API bool AddSettingsExtension(char *name, size_t size, size_t extOffset, const char *ext);
// The name a save dialog chose, completed as AddSettingsExtension does. False
// when the longer name does not fit, or when it names a file that exists:
// the dialog asked before replacing the name it showed, not the completed one.
VANTOR_API bool CompleteSettingsName(char *name, size_t size, size_t extOffset, const char *ext);
// Cuts a full name at the start of its file part (the dialog's offset),
// leaving the folder with its trailing backslash.
VANTOR_API void CutToFolder(char *name, size_t size, size_t fileOffset);

// What the open and save dialogs of a settings file are given.
struct SettingsDialog {
    HWND owner;
    HINSTANCE instance;
    const char *filter;  // pairs of zero-terminated strings, ended by an empty one
    const char *title;
    const char *defaultExt;  // without the dot; the dialog appends it to a typed name
    const char *folder;      // the initial folder, or null
};
// The real file dialog (flags 0x200006: the save dialog asks before it
// replaces a file). TRUE when the user chose a name, which file (size bytes)
// then holds with the offsets of its file part and extension.
VANTOR_API BOOL AskSettingsFile(BOOL save, const SettingsDialog &dialog, char *file, size_t size, WORD *fileOffset,
                                WORD *extOffset);
// A settings file chosen in that dialog and handed to use (the plug-in's save
// or load of its object, context): a name the save dialog chose is completed
// with ext first ("File couldn't be saved !" when it cannot be, see
// CompleteSettingsName). When use succeeds, storeFolder keeps the file's
// folder. 1 when use succeeded; 0 after a cancelled dialog or a failure.
VANTOR_API int UseSettingsFile(BOOL save, const SettingsDialog &dialog, const char *ext,
                               int (*use)(void *context, const char *path), void *context,
                               int (*storeFolder)(const char *folder));

// ---- The block

struct ParameterDesc;

// What the root of a plug-in's settings file is: the whole set of settings,
// a block made with pid from rows (the current layout, of version).
struct SettingsLayout {
    int pid;
    ParameterDesc *rows;
    unsigned long version;
};
// Whether block is such a root. One of the current version has every row
// of the layout as a parameter of its own with its type, a nested row as a
// nested block holding its rows in turn. One of an older version has the
// root's pid; whatever parameters it holds, the conversion to the current
// layout takes them. One of a newer version is left to the plug-in.
VANTOR_API bool IsSettingsRoot(ParameterBlock *block, const SettingsLayout &layout);

// Writes block as the only root of a file of fileType: 1, or 0 after "File
// couldn't be saved !" (a failed save leaves the file that was there).
VANTOR_API int SaveSettingsBlock(ParameterBlock *block, const char *path, unsigned long fileType);

enum SettingsLoad {
    SETTINGS_FAILED = 0,       // "File couldn't be loaded !" was shown
    SETTINGS_LOADED = 1,       // *block is the file's root, a block of the layout, of any version
    SETTINGS_FOREIGN_ROOT = 2  // the root is no parameter block: nothing of the file was made, no message
};
// Reads the root of a file of fileType; the caller owns the block it gets. A
// root that is a block but no root of layout (IsSettingsRoot: a part of the
// settings, the last whole object of a cut file) is refused as a bad file;
// its static parameters never join their groups.
VANTOR_API SettingsLoad LoadSettingsBlock(const char *path, unsigned long fileType, const SettingsLayout &layout,
                                          ParameterBlock **block);

// The class of the last object record of an object-graph file, its root,
// read without making any object. False for a file whose chunks do not nest
// as they should or that holds no object.
VANTOR_API bool ObjFileRootClass(const char *path, Class_ID &cid);

// The error box of the settings files: the text under "Error", exclamation icon, no owner.
VANTOR_API void SettingsFileError(const char *text);
