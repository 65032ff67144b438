/*
 * Lets the user choose settings files, saves and loads parameter blocks in them, and keeps short
 * texts in the registry under HKEY_LOCAL_MACHINE. UseSettingsFile runs one round: AskSettingsFile
 * shows the dialog, CompleteSettingsName settles the extension when saving, the caller's function
 * works on the path, and the folder is handed on to be stored. Loading narrows down in stages:
 * ObjFileRootClass reads the root's class from the raw chunks, then the objects are made, then
 * IsSettingsRoot compares the block with the expected layout. Only a block that passes all of them
 * reaches the caller.
 */
#include "vantor/interface/SettingsFiles.h"

#include <windows.h>

#include <commdlg.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/interface.h"
#include "host/ioapi.h"
#include "host/lefields.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/StaticGroups.h"
#include "vantor/interface/LibServices.h"

namespace {

// Copies src after what dst holds, cut to size bytes with the terminating zero.
void Append(char *dst, size_t size, const char *src) {
    // With size 8 and "abc" in dst, 8 - 3 - 1 = 4 characters of src still fit, and strncat adds
    // the zero itself. A full buffer is left as it is.
    size_t n = std::strlen(dst);
    if (n + 1 >= size)
        return;
    std::strncat(dst, src, size - n - 1);
}

// REG_EXPAND_SZ is accepted as well, but the variables in such a text are not expanded by the code
// here.
bool IsText(ULONG type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

}  // namespace

void SettingsFileError(const char *text) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

// The result 1 says that the key could be opened, not that the value was found. A missing value,
// or one that is not text, leaves buffer untouched, which BuildHelpFilePath uses to keep its
// default name.
int ReadRegistryText(const char *key, const char *value, char *buffer, size_t size) {
    HKEY k;
    if (!key || !value || RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return 0;
    char found[SETTINGS_PATH_SIZE];
    ULONG type = 0, length = sizeof found;
    // FindRegKey takes the name as a writable char pointer, so it gets a copy.
    std::string name(value);
    if (buffer && size > 0 && FindRegKey(k, &name[0], type, found, length) && IsText(type)) {
        found[sizeof found - 1] = 0;
        buffer[0] = 0;
        Append(buffer, size, found);
    }
    RegCloseKey(k);
    return 1;
}

int WriteRegistryText(const char *key, const char *value, const char *text) {
    if (!key || !value || !text)
        return 0;
    HKEY k;
    char noClass[] = "";
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    // The stored length includes the terminating zero, as REG_SZ expects.
    LONG r = RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), DWORD(std::strlen(text) + 1));
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? 1 : 0;
}

// Joins the host's help folder, a backslash where one is missing, and the file name. What does not
// fit into size bytes is cut off.
void BuildHelpFilePath(char *buffer, size_t size, const char *key, const char *value, const char *defaultName) {
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    const char *dir = GetCOREInterface()->GetDir(APP_HELP_DIR);
    Append(buffer, size, dir ? dir : "");
    size_t n = std::strlen(buffer);
    // The test for an empty text comes first, as there is no last character to look at then.
    if (n == 0 || buffer[n - 1] != '\\')
        Append(buffer, size, "\\");
    char file[SETTINGS_PATH_SIZE] = "";
    // The default goes in first; the registry value replaces it only if there is one.
    Append(file, sizeof file, defaultName ? defaultName : "");
    ReadRegistryText(key, value, file, sizeof file);
    Append(buffer, size, file);
}

// The offset is the one the file dialog reports. For "C:\\a\\blue", 9 characters long, an offset
// of 9 points at the terminating zero and means no extension; a 4-character extension then needs a
// size of at least 14. When it does not fit, the name stays unchanged and false is returned.
bool AddSettingsExtension(char *name, size_t size, size_t extOffset, const char *ext) {
    size_t n = std::strlen(name);
    if (extOffset != 0 && extOffset != n)
        return true;
    if (n + std::strlen(ext) + 1 > size)
        return false;
    std::strcat(name, ext);
    return true;
}

bool CompleteSettingsName(char *name, size_t size, size_t extOffset, const char *ext) {
    std::string chosen(name);
    if (!AddSettingsExtension(name, size, extOffset, ext))
        return false;
    // An unchanged name has already been through the dialog's own question about replacing. A name
    // lengthened here has not, so it passes only if no such file exists.
    return chosen == name || GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES;
}

// The offset is where the file name starts: 8 in "C:\\sets\\a.b", which leaves "C:\\sets\\" with
// its backslash. An offset outside the buffer gives an empty text.
void CutToFolder(char *name, size_t size, size_t fileOffset) {
    if (size > 0)
        name[fileOffset < size ? fileOffset : 0] = 0;
}

BOOL AskSettingsFile(BOOL save, const SettingsDialog &dialog, char *file, size_t size, WORD *fileOffset,
                     WORD *extOffset) {
    char title[SETTINGS_PATH_SIZE] = "";
    if (!file || size == 0)
        return FALSE;
    // The dialog takes the buffer's content as the name to start with, so it has to be a valid,
    // here empty, string.
    file[0] = 0;
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog.owner;
    ofn.hInstance = dialog.instance;
    ofn.lpstrFilter = dialog.filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = DWORD(size);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = dialog.folder;
    ofn.lpstrTitle = dialog.title;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_LONGNAMES;
    // With the default extension the dialog itself completes a typed name,
    // so the question before replacing a file is asked of the full name.
    ofn.lpstrDefExt = dialog.defaultExt;
    BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    // Cancelling and a failing dialog both end here, without a message.
    if (!chosen)
        return FALSE;
    file[size - 1] = 0;
    if (fileOffset)
        *fileOffset = ofn.nFileOffset;
    if (extOffset)
        *extOffset = ofn.nFileExtension;
    return TRUE;
}

// Returns 1 only when the caller's function succeeded, and only then is the folder stored. A
// cancelled dialog gives 0 just as a failure does.
int UseSettingsFile(BOOL save, const SettingsDialog &dialog, const char *ext,
                    int (*use)(void *context, const char *path), void *context,
                    int (*storeFolder)(const char *folder)) {
    char file[SETTINGS_PATH_SIZE] = "";
    WORD fileOffset = 0, extOffset = 0;
    if (!use || !AskSettingsFile(save, dialog, file, sizeof file, &fileOffset, &extOffset))
        return 0;
    // The dialog completes a typed name itself and asks before it replaces a
    // file; a name it hands back without extension is completed here only
    // when no file of the completed name would be replaced unasked.
    if (save && !CompleteSettingsName(file, sizeof file, extOffset, ext ? ext : "")) {
        SettingsFileError("File couldn't be saved !");
        return 0;
    }
    if (!use(context, file))
        return 0;
    // From here on the buffer holds only the folder, so this has to come after the caller's
    // function has used the full path.
    CutToFolder(file, sizeof file, fileOffset);
    if (storeFolder)
        storeFolder(file);
    return 1;
}

// Walks the file's chunks without making any object. Each class chunk found overwrites cid, so the
// last one in the file, the root's, remains. On false, cid may already have been changed.
bool ObjFileRootClass(const char *path, Class_ID &cid) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    bool found = false, ok = true;
    _fseeki64(f, 0, SEEK_END);
    int64_t size = _ftelli64(f), pos = 0;
    while (ok && pos < size) {
        uint16_t id = 0;
        uint32_t len = 0;
        // A chunk starts with a 2-byte id and a 4-byte length that counts these 6 bytes too. A
        // length under 6 would keep the walk from moving on, and one beyond the rest of the file
        // would lead past its end; both stop it.
        ok = size - pos >= 6 && _fseeki64(f, pos, SEEK_SET) == 0 && lefields::Get(f, id) && lefields::Get(f, len) &&
             len >= 6 && int64_t(len) <= size - pos;
        if (ok && id == OBJFILE_RECORD_CHUNK) {
            // The chunks inside a record have the same header and must stay within the record,
            // which ends at pos + len.
            int64_t sub = pos + 6, end = pos + len;
            while (ok && sub < end) {
                uint16_t subId = 0;
                uint32_t subLen = 0;
                ok = end - sub >= 6 && _fseeki64(f, sub, SEEK_SET) == 0 && lefields::Get(f, subId) &&
                     lefields::Get(f, subLen) && subLen >= 6 && int64_t(subLen) <= end - sub;
                if (ok && subId == OBJFILE_CLASS_CHUNK) {
                    int32_t objId = 0;
                    uint32_t superId = 0, a = 0, b = 0;
                    // The header's 6 bytes are followed by four 4-byte fields, so at least 22 are
                    // needed. The first two fields are read only to reach the two halves of the
                    // class id.
                    ok = subLen >= 6 + 16 && lefields::Get(f, objId) && lefields::Get(f, superId) &&
                         lefields::Get(f, a) && lefields::Get(f, b);
                    if (ok) {
                        cid = Class_ID(a, b);
                        found = true;
                    }
                }
                sub += subLen;
            }
        }
        // The next seek is absolute, so it does not matter how much of the chunk was read.
        pos += len;
    }
    std::fclose(f);
    // A broken chunk anywhere makes the whole file fail, even after a class was found.
    return ok && found;
}

int SaveSettingsBlock(ParameterBlock *block, const char *path, unsigned long fileType) {
    // Open takes a writable char pointer, hence the copy; a null path becomes an empty text and is
    // refused below.
    std::string name(path ? path : "");
    IObjSave save;
    if (!block || !path || save.Open(&name[0], fileType) != IO_OK) {
        SettingsFileError("File couldn't be saved !");
        return 0;
    }
    if (save.Save(block, nullptr) != IO_OK) {
        // Written beside the old file, which stays as it was.
        save.Close();
        SettingsFileError("File couldn't be saved !");
        return 0;
    }
    save.Close();
    return 1;
}

namespace {

// Every row of rows is a parameter of block's own with its type; a nested
// row is a block of the row's pid holding its own rows.
bool HoldsRows(ParameterBlock *block, int pid, const ParameterDesc *rows) {
    if (block->GetPid() != pid)
        return false;
    // The table of rows ends with a row of type -1.
    for (const ParameterDesc *row = rows; row->type != -1; ++row) {
        ParameterNode *n = block->FindNode(row->pid, 0);
        // The owner test turns down a parameter that FindNode reaches but that belongs to another
        // block.
        if (!n || n->owner != block || n->type != row->type)
            return false;
        if (row->type == PARAM_BLOCK) {
            ParameterBlock *nested = block->GetParameterBlock(row->pid, 0);
            // Each nested block is checked by the same rules against its own rows, to whatever
            // depth the table goes.
            if (!row->nested || !nested || !HoldsRows(nested, row->pid, row->nested))
                return false;
        }
    }
    return true;
}

}  // namespace

bool IsSettingsRoot(ParameterBlock *block, const SettingsLayout &layout) {
    if (!block || !layout.rows)
        return false;
    // With a layout of version 3, a block of version 4 is accepted as it is, one of version 2
    // needs only the right pid, and one of version 3 must hold every row with its type.
    unsigned long version = block->GetVersion();
    if (version > layout.version)
        return true;
    if (version < layout.version)
        return block->GetPid() == layout.pid;
    return HoldsRows(block, layout.pid, layout.rows);
}

// On SETTINGS_LOADED the caller gets the block in *block; with every other result *block is null,
// provided block itself is not. A foreign root is reported by the result alone, without a message
// box, unlike the failures.
SettingsLoad LoadSettingsBlock(const char *path, unsigned long fileType, const SettingsLayout &layout,
                               ParameterBlock **block) {
    if (block)
        *block = nullptr;
    // The static parameters of what the file holds join their groups only
    // once its root is taken (here, or by a caller's hold of its own).
    LoadedStaticsHold statics;
    std::string name(path ? path : "");
    IObjLoad load;
    if (!block || !path || load.Open(&name[0], fileType, nullptr) != IO_OK) {
        SettingsFileError("File couldn't be loaded !");
        return SETTINGS_FAILED;
    }
    // The root comes last in the file: a file that holds anything else is
    // dropped before one of its objects is made.
    Class_ID rootClass;
    if (!ObjFileRootClass(name.c_str(), rootClass)) {
        load.Close();
        SettingsFileError("File couldn't be loaded !");
        return SETTINGS_FAILED;
    }
    if (rootClass != PARAMETERBLOCK_CLASS_ID) {
        load.Close();
        return SETTINGS_FOREIGN_ROOT;
    }
    ReferenceTarget *root = load.Load(nullptr);
    // Closed as soon as the objects are made, so none of the exits below has to do it.
    load.Close();
    if (!root) {
        SettingsFileError("File couldn't be loaded !");
        return SETTINGS_FAILED;
    }
    // The class read from the chunks is checked again on the object itself, because the cast below
    // relies on it.
    if (root->ClassID() != PARAMETERBLOCK_CLASS_ID) {
        root->DeleteThis();
        return SETTINGS_FOREIGN_ROOT;
    }
    ParameterBlock *loaded = static_cast<ParameterBlock *>(root);
    if (!IsSettingsRoot(loaded, layout)) {
        // The block was not handed out yet, so it is deleted here.
        loaded->DeleteThis();
        SettingsFileError("File couldn't be loaded !");
        return SETTINGS_FAILED;
    }
    // A caller with a hold of its own shares them once it takes the block.
    if (statics.Outermost())
        statics.Share(loaded);
    *block = loaded;
    return SETTINGS_LOADED;
}
