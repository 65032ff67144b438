/*
 * Keeps the directory of plug-in classes and fills it from modules on disk. LoadPlugins picks the
 * files, and LoadPluginModule looks up each module's entry points and puts its class descriptors
 * into the single directory behind GetClassDirectory. CreateInstance searches that directory first
 * and then turns to the host's own classes. The directory stores bare pointers to descriptors, so
 * a module has to stay loaded while its classes are listed.
 */
#include "host/classdesc.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "host/ref.h"
#include "hostclasses.h"
#include "room.h"

BOOL ClassDirectory::AddClass(ClassDesc *cd) {
    if (!cd)
        return FALSE;
    // The first descriptor with a given pair of ids wins; a later one is not stored, yet the
    // answer is TRUE.
    if (FindClass(cd->SuperClassID(), cd->ClassID()))
        return TRUE;
    if (!RoomForOne(classes))
        return FALSE;
    classes.push_back(cd);
    return TRUE;
}

std::vector<ClassDesc *> ClassDirectory::ClassesOf(SClass_ID sid) const {
    std::vector<ClassDesc *> out;
    // Counting first leaves reserve as the only step that needs memory, so the list comes back
    // either complete or empty.
    size_t n = 0;
    for (ClassDesc *cd : classes)
        n += cd->SuperClassID() == sid;
    try {
        out.reserve(n);
    } catch (const std::bad_alloc &) {
        return out;
    }
    for (ClassDesc *cd : classes)
        if (cd->SuperClassID() == sid)
            out.push_back(cd);
    return out;
}

ClassDesc *ClassDirectory::FindClass(SClass_ID sid, const Class_ID &cid) const {
    for (ClassDesc *cd : classes)
        if (cd->SuperClassID() == sid && cd->ClassID() == cid)
            return cd;
    return nullptr;
}

// Counts only classes of the given superclass, in the order they were added: with superclasses X,
// Y, X the third class has index 1. This matches its position in ClassesOf.
int ClassDirectory::FindClassIndex(SClass_ID sid, const Class_ID &cid) const {
    int index = 0;
    for (ClassDesc *cd : classes) {
        if (cd->SuperClassID() != sid)
            continue;
        if (cd->ClassID() == cid)
            return index;
        ++index;
    }
    return -1;
}

ClassDirectory &GetClassDirectory() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static ClassDirectory directory;
    return directory;
}

void *CreateInstance(SClass_ID sid, const Class_ID &cid, int loading) {
    // A plug-in class hides a host class with the same ids, and only plug-in classes are told
    // about loading.
    if (ClassDesc *cd = GetClassDirectory().FindClass(sid, cid))
        return cd->Create(loading);
    return CreateHostInstance(sid, cid);
}

bool IsRefTargetSuperClass(SClass_ID sid) {
    switch (sid) {
        case REF_MAKER_CLASS_ID:
        case UTILITY_CLASS_ID:
        case SCENE_IMPORT_CLASS_ID:
        case SCENE_EXPORT_CLASS_ID:
        case BMM_STORAGE_CLASS_ID:
        case BMM_FILTER_CLASS_ID:
        case BMM_IO_CLASS_ID:
        case BMM_DITHER_CLASS_ID:
        case BMM_COLORCUT_CLASS_ID:
        case IMAGE_FILTER_CLASS_ID:
            return false;
        // Superclass ids not listed above count as reference targets.
        default:
            return true;
    }
}

// On success module is filled and error left alone; on failure it is the other way round.
bool LoadPluginModule(const std::string &path, PluginModule &module, std::string &error) {
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) {
        error = path + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    auto description = reinterpret_cast<LibDescriptionFn>(GetProcAddress(handle, "LibDescription"));
    auto numberClasses = reinterpret_cast<LibNumberClassesFn>(GetProcAddress(handle, "LibNumberClasses"));
    auto classDesc = reinterpret_cast<LibClassDescFn>(GetProcAddress(handle, "LibClassDesc"));
    auto version = reinterpret_cast<LibVersionFn>(GetProcAddress(handle, "LibVersion"));
    // All four entry points are required. Nothing has been registered yet, so freeing the module
    // here leaves no pointers into it.
    if (!description || !numberClasses || !classDesc || !version) {
        error = path + ": not a plug-in module (entry points missing)";
        FreeLibrary(handle);
        return false;
    }
    module.path = path;
    module.handle = handle;
    // A null description becomes an empty text, as a string cannot be assigned from null.
    module.description = description() ? description() : "";
    module.version = version();
    module.classes.clear();
    int count = numberClasses();
    for (int i = 0; i < count; ++i) {
        ClassDesc *cd = classDesc(i);
        // Null descriptors are passed over, so the list may be shorter than the module's count.
        if (!cd)
            continue;
        module.classes.push_back(cd);
        GetClassDirectory().AddClass(cd);
    }
    return true;
}

std::vector<PluginModule> LoadPlugins(const std::string &folder, std::vector<std::string> &errors) {
    std::vector<PluginModule> modules;
    // An empty folder name means the current directory.
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '\\' && base.back() != '/')
        base += '\\';
    // A module that fails adds its error and the loading goes on with the next.
    auto load = [&](const std::string &path) {
        PluginModule module;
        std::string error;
        if (LoadPluginModule(path, module, error))
            modules.push_back(module);
        else
            errors.push_back(error);
    };
    // Loaded ahead of the others, so its classes win over duplicates in them; its absence is not
    // an error.
    if (GetFileAttributesA((base + "vantor.dlu").c_str()) != INVALID_FILE_ATTRIBUTES)
        load(base + "vantor.dlu");
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((base + "*.dlo").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // The search order depends on the file system. Sorting fixes the load order, which decides
    // class indices and which duplicate is kept.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        load(base + name);
    return modules;
}
