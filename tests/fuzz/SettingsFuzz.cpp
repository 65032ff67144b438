#include "SettingsFuzz.h"

#include <map>
#include <unordered_set>

#include "FuzzStreams.h"
#include "vantor/core/ObjFile.h"

Bytes SavedSettings(const SettingsKind &kind, ReferenceTarget *o) {
    std::string path = FuzzTempPath((std::string("settings_out.") + kind.extension).c_str());
    DeleteFileA(path.c_str());
    return kind.save(o, path.c_str()) ? FileBytes(path) : Bytes();
}

Bytes SettingsGraphFile(ReferenceTarget *root, unsigned long type) {
    std::string path = FuzzTempPath("settings_seed.bin");
    IObjSave save;
    IOResult res = save.Open(&path[0], type);
    if (res == IO_OK)
        res = save.Save(root, nullptr);
    save.Close();
    return res == IO_OK ? FileBytes(path) : Bytes();
}

namespace {

// What a block holds, as the chunks it and everything it references (maps,
// gradients, nested blocks, controllers) write, in the order of the
// references: cheaper than a file, and as telling of a change.
Bytes HeldSettings(ParameterBlock *block) {
    Bytes out;
    std::unordered_set<ReferenceTarget *> seen;
    std::vector<ReferenceTarget *> todo = {block};
    while (!todo.empty()) {
        ReferenceTarget *t = todo.back();
        todo.pop_back();
        if (!t || !seen.insert(t).second)
            continue;
        Bytes chunks = Cat({U32(t->ClassID().PartA()), U32(t->ClassID().PartB()), SceneChunks(t)});
        out.insert(out.end(), chunks.begin(), chunks.end());
        for (int i = t->NumRefs() - 1; i >= 0; --i)
            todo.push_back(t->GetReference(i));
    }
    return out;
}

}  // namespace

FuzzAttempt SettingsAttempt(const SettingsKind &kind, const Bytes &input) {
    static bool registered = (RegisterFuzzClasses(), true);
    (void)registered;
    // The object a file is loaded into: made anew once a load replaced its
    // settings, kept while refused files leave it as it was (which is what
    // the attempt checks).
    static std::map<const SettingsKind *, ReferenceTarget *> targets;
    ReferenceTarget *&o = targets[&kind];
    if (!o)
        o = kind.make();
    FuzzAttempt a;
    ParameterBlock *held = kind.block(o);
    Bytes before = HeldSettings(held);
    std::string path = FuzzTempPath((std::string("settings_in.") + kind.extension).c_str());
    PutFileBytes(path, input);
    // A refused file says so in a message box, answered quickly (QuickBoxes.h).
    {
        FuzzLoadClock clock(a);
        a.loaded = kind.load(o, path.c_str()) != 0;
    }
    if (!a.loaded) {
        if (kind.block(o) != held || HeldSettings(held) != before)
            a.fault = "a refused file changed the object's settings";
        else
            return a;
    } else if (ParameterBlock *b = kind.block(o)) {
        a.fault = ReadBlock(b);
        a.saved = SavedSettings(kind, o);
    } else {
        a.fault = "a loaded file left the object without a block";
    }
    o->DeleteMe();
    o = nullptr;
    return a;
}
