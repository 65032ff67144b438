/*
 * Moves a particle system's parameter block to and from settings files, and keeps the related
 * folder and help file name in the registry. Saving passes the object's block to the shared
 * writer. Loading first reads into a separate block and only then offers it to the object through
 * ReplaceParamBlock, so the system's own block stays in place until a complete one has been read.
 */
#include "quillstorms/object/QuillstormsSettings.h"

#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "vantor/interface/SettingsFiles.h"

int ReadSettingPath(char *buffer) {
    return ReadRegistryText(QUILLSTORMS_REGISTRY_KEY, "SettingPath", buffer, SETTINGS_PATH_SIZE);
}

int WriteSettingPath(const char *path) {
    return WriteRegistryText(QUILLSTORMS_REGISTRY_KEY, "SettingPath", path);
}

const char *GetHelpFilePath() {
    static char path[SETTINGS_PATH_SIZE];
    BuildHelpFilePath(path, sizeof path, QUILLSTORMS_REGISTRY_KEY, "HelpFile", "Quillstorms.CHM");
    return path;
}

int SaveQuillstormsSettings(QuillstormsObject *object, const char *path) {
    return SaveSettingsBlock(object ? object->GetBlock() : nullptr, path, QUILLSTORMS_SETTINGS_FILE_TYPE);
}

int LoadQuillstormsSettings(QuillstormsObject *object, const char *path) {
    if (!object)
        return 0;
    ParameterBlock *block = nullptr;
    const SettingsLayout settings = {0, QuillstormsParamDescs, kQuillstormsBlockVersion};
    // Any result but SETTINGS_LOADED ends here, before the object has been touched.
    if (LoadSettingsBlock(path, QUILLSTORMS_SETTINGS_FILE_TYPE, settings, &block) != SETTINGS_LOADED)
        return 0;
    // A block that cannot be brought to the current layout is released unused.
    if (!object->ReplaceParamBlock(block)) {
        SettingsFileError("File couldn't be loaded !");
        return 0;
    }
    return 1;
}
