// Settings files of a cluster's look (".nbl"): an object-graph file of type
// 0x8010 whose root is the look block with everything it references. A block
// of version 19 or lower is taken; an older one gets the parameters it lacks
// at their defaults. The folder of the last file saved or loaded and the
// help file's name live in the registry.
#pragma once

class FlareObject;

#define FLARE_SETTINGS_FILE_TYPE 0x8010
#define FLARE_SETTINGS_EXT ".nbl"
// Under HKEY_LOCAL_MACHINE.
#define FLARE_REGISTRY_KEY "SOFTWARE\\Autodesk\\3D Studio MAX\\KTZ\\Nimbrel"

// 1 when the key opens (buffer then holds the stored folder when the value
// exists, and is left as it was otherwise), 0 when it does not.
int ReadSettingPath(char buffer[256]);
// Writes the folder as "QFlare-SettingPath": 1 when written, 0 when not.
int StoreSettingPath(const char *folder);
// The same for the render dialog's files, whose folder is kept apart as
// "SettingPath".
int ReadRenderSettingPath(char buffer[256]);
int StoreRenderSettingPath(const char *folder);
// The help file: the host's help folder and "Quillflare.CHM" or the name the
// registry gives as "HelpFile-Quillflare". A static buffer of 256 characters
// that the next call overwrites.
const char *GetHelpFilePath();

// Writes the helper's look to path: 1, or 0 after "File couldn't be saved !".
int SaveFlareSettings(FlareObject *helper, const char *path);
// Reads a look from path into the helper: 1, or 0 after "File couldn't be
// loaded !" (also "(Newer Version)" for a block above version 19). A file
// whose root is no parameter block is dropped without a message, before any
// object of it is made. A failed load changes nothing of the helper.
int LoadFlareSettings(FlareObject *helper, const char *path);
