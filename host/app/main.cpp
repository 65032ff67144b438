// hostapp.exe: the stand-in host program. Loads the plug-in modules of its folder
// into the class directory and does what its options ask.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/notify.h"

namespace {

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

const char *BaseName(const std::string &path) {
    size_t slash = path.find_last_of("\\/");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void ListModules(const std::vector<PluginModule> &modules) {
    std::printf("%zu module(s) loaded\n", modules.size());
    for (const PluginModule &m : modules) {
        std::printf("%s: %s (version 0x%08lX), %zu class(es)\n", BaseName(m.path), m.description.c_str(),
                    m.version, m.classes.size());
        for (ClassDesc *cd : m.classes) {
            Class_ID id = cd->ClassID();
            std::printf("  super class 0x%04lX  Class_ID (0x%08lX, 0x%08lX)  %s\n", cd->SuperClassID(), id.PartA(),
                        id.PartB(), cd->ClassName());
        }
    }
}

void Usage() {
    std::printf("usage: hostapp [--plugins FOLDER] [--list]\n"
                "  --plugins FOLDER  load vantor.dlu and the .dlo modules of FOLDER (default: this program's folder)\n"
                "  --list            print the loaded modules and the classes they register\n");
}

}  // namespace

int main(int argc, char **argv) {
    std::string folder = ProgramFolder();
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--plugins") && i + 1 < argc) {
            folder = argv[++i];
        } else if (!std::strcmp(argv[i], "--list")) {
            list = true;
        } else if (!std::strcmp(argv[i], "--help")) {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "hostapp: unknown option %s\n", argv[i]);
            Usage();
            return 2;
        }
    }
    std::vector<std::string> errors;
    std::vector<PluginModule> modules = LoadPlugins(folder, errors);
    for (const std::string &e : errors)
        std::fprintf(stderr, "hostapp: %s\n", e.c_str());
    if (list || argc == 1)
        ListModules(modules);
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    return errors.empty() ? 0 : 1;
}
