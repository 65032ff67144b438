/*
 * Moves a flare look between a helper and a settings file, and keeps the related folders and help
 * file name in the registry. Saving writes the helper's block as the object in the file. Loading
 * checks the class of the root before and after building it, then its version, and converts an
 * older block through LookUpdater. The helper receives the block after all these checks, so a
 * refused file leaves its look alone. Saving, loading and the setting path functions answer 1 or
 * 0, and the registry functions share one key.
 */
#include "quillflare/FlareSettings.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/interface.h"
#include "host/ioapi.h"
#include "quillflare/FlareNoisePreview.h"
#include "quillflare/FlareObject.h"
#include "quillflare/FlareParams.h"
#include "quillflare/FlareRollups.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/interface/LibServices.h"
#include "vantor/interface/SettingsFiles.h"

namespace {

// Matches the 256 written in the buffer parameters: ReadPathValue copies up to this many bytes
// into the caller's array, so the sizes have to change together.
const size_t kPathSize = 256;

void Fail(const char *text) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

// Copies src after what dst holds, cut to size bytes with the terminating NUL.
void Append(char *dst, size_t size, const char *src) {
    size_t n = std::strlen(dst);
    // Leaves before the unsigned size - n - 1 can reach zero or wrap. strncat adds its NUL beyond
    // the count: with size 256 and 250 characters held, 5 more fit.
    if (n + 1 >= size)
        return;
    std::strncat(dst, src, size - n - 1);
}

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
    // The conversion announces the new block through this message, with its pointer carried in
    // partID. The defaults go in at that moment, before the old values are copied over them.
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

namespace {

// The result says whether the key opened. buffer is written when a string value is found and
// otherwise keeps its content.
int ReadPathValue(const char *valueName, char buffer[256]) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, FLARE_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    char value[kPathSize];
    ULONG type = 0, length = kPathSize;
    char name[64];
    std::strncpy(name, valueName, sizeof name - 1);
    name[sizeof name - 1] = 0;
    if (FindRegKey(key, name, type, value, length) && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Registry strings can lack a terminating NUL; this one bounds the strcpy to 256 bytes.
        value[kPathSize - 1] = 0;
        std::strcpy(buffer, value);
    }
    RegCloseKey(key);
    return 1;
}

int StorePathValue(const char *valueName, const char *folder) {
    if (!folder)
        return 0;
    HKEY key;
    char noClass[] = "";
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, FLARE_REGISTRY_KEY, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    // REG_SZ data is stored with its NUL, hence the + 1.
    LONG r = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(folder),
                            DWORD(std::strlen(folder) + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace

int ReadSettingPath(char buffer[256]) {
    return ReadPathValue("QFlare-SettingPath", buffer);
}

int StoreSettingPath(const char *folder) {
    return StorePathValue("QFlare-SettingPath", folder);
}

int ReadRenderSettingPath(char buffer[256]) {
    return ReadPathValue("SettingPath", buffer);
}

int StoreRenderSettingPath(const char *folder) {
    return StorePathValue("SettingPath", folder);
}

// The result points to a static buffer that the next call overwrites. A help folder of C:\Help
// gives C:\Help\Quillflare.CHM unless the registry names another file.
const char *GetHelpFilePath() {
    static char path[kPathSize];
    path[0] = 0;
    const char *dir = GetCOREInterface()->GetDir(APP_HELP_DIR);
    Append(path, kPathSize, dir ? dir : "");
    size_t n = std::strlen(path);
    if (n == 0 || path[n - 1] != '\\')
        Append(path, kPathSize, "\\");
    const char *file = "Quillflare.CHM";
    HKEY key;
    // Declared outside the if because file may point into it until the last Append.
    char value[kPathSize];
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, FLARE_REGISTRY_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ULONG type = 0, length = kPathSize;
        char name[] = "HelpFile-Quillflare";
        if (FindRegKey(key, name, type, value, length) && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            value[kPathSize - 1] = 0;
            file = value;
        }
        RegCloseKey(key);
    }
    Append(path, kPathSize, file);
    return path;
}

bool AddSettingExtension(char *name, size_t size, size_t extOffset) {
    size_t n = std::strlen(name);
    // An offset of 0, or one at the end of the name, counts as no extension.
    if (extOffset != 0 && extOffset != n)
        return true;
    // Room for four characters and the NUL: a name of 251 characters just fits in 256 bytes.
    if (n + 5 > size)
        return false;
    std::strcat(name, ".nbl");
    return true;
}

int SaveFlareSettings(FlareObject *helper, const char *path) {
    ParameterBlock *block = helper ? helper->GetLookBlock() : nullptr;
    std::string name(path ? path : "");
    IObjSave save;
    if (!block || save.Open(&name[0], FLARE_SETTINGS_FILE_TYPE) != IO_OK) {
        Fail("File couldn't be saved !");
        return 0;
    }
    if (save.Save(block, nullptr) != IO_OK) {
        // The file was written beside the old one, which stays as it was.
        save.Close();
        Fail("File couldn't be saved !");
        return 0;
    }
    save.Close();
    return 1;
}

int LoadFlareSettings(FlareObject *helper, const char *path) {
    if (!helper)
        return 0;
    std::string name(path ? path : "");
    IObjLoad load;
    if (load.Open(&name[0], FLARE_SETTINGS_FILE_TYPE, nullptr) != IO_OK) {
        Fail("File couldn't be loaded !");
        return 0;
    }
    // The root comes last in the file: a file that holds anything else is
    // dropped before one of its objects is made.
    Class_ID rootClass;
    if (!ObjFileRootClass(name.c_str(), rootClass)) {
        load.Close();
        Fail("File couldn't be loaded !");
        return 0;
    }
    // A readable file with another kind of root is refused without a message.
    if (rootClass != PARAMETERBLOCK_CLASS_ID) {
        load.Close();
        return 0;
    }
    ReferenceTarget *root = load.Load(nullptr);
    load.Close();
    if (!root) {
        Fail("File couldn't be loaded !");
        return 0;
    }
    if (root->ClassID() != PARAMETERBLOCK_CLASS_ID) {
        root->DeleteThis();
        return 0;
    }
    auto *block = static_cast<ParameterBlock *>(root);
    if (block->GetVersion() > FLARE_BLOCK_VERSION) {
        Fail("File couldn't be loaded !\n(Newer Version)");
        block->DeleteThis();
        return 0;
    }
    if (block->GetVersion() < FLARE_BLOCK_VERSION) {
        // The updater holds the old block through its reference and lets it go at the closing
        // brace, also on the failed return, so DeleteThis is not called here.
        LookUpdater updater(block);
        ParameterBlock *current = updater.Update();
        if (!current) {
            Fail("File couldn't be loaded !");
            return 0;
        }
        block = current;
    }
    SetFlareLook(helper, block);
    if (TumultPreviewDlg *preview = GetFlareTumultPreview())
        preview->TumultPreviewRequest(TUMULT_REQUEST_DRAW, GetCOREInterface()->GetTime(), nullptr);
    return 1;
}
