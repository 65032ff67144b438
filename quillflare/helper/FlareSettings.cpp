#include "quillflare/helper/FlareSettings.h"

#include "host/interface.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/helper/FlareRollups.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/StaticGroups.h"
#include "vantor/interface/SettingsFiles.h"

namespace {

// Holds a block read from a file while it is brought to the current layout,
// and gives the new block the defaults of the parameters the old one lacks.
class LookUpdater : public ReferenceMaker {
public:
    explicit LookUpdater(ParameterBlock *old) { MakeRefByID(FOREVER, 0, old); }
    ~LookUpdater() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? held : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i == 0)
            held = static_cast<ParameterBlock *>(r);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &partID, RefMessage message) override {
        if (message == REFMSG_BLOCK_REPLACED)
            SetClusterDefaults(reinterpret_cast<ParameterBlock *>(partID));
        return REF_SUCCEED;
    }
    // The block of the current layout; the old one goes when the updater does.
    ParameterBlock *Update() {
        ParameterBlock *block = UpdateParameterBlock(held, 0, GetFlareGroupTable(), FLARE_BLOCK_VERSION, nullptr);
        if (block && block != held)
            block->SetStatic(PID_SHADOW_COLOR_FILTER, 0, 1);
        return block;
    }

private:
    ParameterBlock *held = nullptr;
};

}  // namespace

int ReadSettingPath(char buffer[256]) {
    return ReadRegistryText(FLARE_REGISTRY_KEY, "QFlare-SettingPath", buffer, SETTINGS_PATH_SIZE);
}

int StoreSettingPath(const char *folder) {
    return WriteRegistryText(FLARE_REGISTRY_KEY, "QFlare-SettingPath", folder);
}

int ReadRenderSettingPath(char buffer[256]) {
    return ReadRegistryText(FLARE_REGISTRY_KEY, "SettingPath", buffer, SETTINGS_PATH_SIZE);
}

int StoreRenderSettingPath(const char *folder) {
    return WriteRegistryText(FLARE_REGISTRY_KEY, "SettingPath", folder);
}

const char *GetHelpFilePath() {
    static char path[SETTINGS_PATH_SIZE];
    BuildHelpFilePath(path, sizeof path, FLARE_REGISTRY_KEY, "HelpFile-Quillflare", "Quillflare.CHM");
    return path;
}

int SaveFlareSettings(FlareObject *helper, const char *path) {
    return SaveSettingsBlock(helper ? helper->GetLookBlock() : nullptr, path, FLARE_SETTINGS_FILE_TYPE);
}

int LoadFlareSettings(FlareObject *helper, const char *path) {
    if (!helper)
        return 0;
    // "Shadow Color Filter" is one value of every helper: the file's value
    // becomes it only once the look is taken, so a refused file leaves it.
    LoadedStaticsHold hold;
    ParameterBlock *block = nullptr;
    const SettingsLayout look = {0, GetFlareGroupTable(), FLARE_BLOCK_VERSION};
    if (LoadSettingsBlock(path, FLARE_SETTINGS_FILE_TYPE, look, &block) != SETTINGS_LOADED)
        return 0;
    if (block->GetVersion() > FLARE_BLOCK_VERSION) {
        SettingsFileError("File couldn't be loaded !\n(Newer Version)");
        block->DeleteThis();
        return 0;
    }
    // Keyed to the class the file names, as the load read them.
    hold.Share(block);
    if (block->GetVersion() < FLARE_BLOCK_VERSION) {
        LookUpdater updater(block);
        ParameterBlock *current = updater.Update();
        if (!current) {
            SettingsFileError("File couldn't be loaded !");
            return 0;
        }
        block = current;
    }
    SetFlareLook(helper, block);
    if (TumultPreviewDlg *preview = GetFlareTumultPreview())
        preview->TumultPreviewRequest(TUMULT_REQUEST_DRAW, GetCOREInterface()->GetTime(), nullptr);
    return 1;
}
