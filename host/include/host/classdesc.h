// The class directory: every class a plug-in offers is described by a ClassDesc,
// and the host keeps them in one list per super class.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "host/api.h"
#include "host/classid.h"

class Interface;

class ClassDesc {
public:
    virtual ~ClassDesc() {}
    virtual int IsPublic() = 0;
    virtual void *Create(int loading = 0) = 0;
    // The user pressed the class's button in the create panel: a class with a
    // creation of its own starts it here (pushing its command mode) and
    // answers non-zero; 0 leaves the creation to the host.
    virtual int BeginCreate(Interface *i) { return 0; }
    // The creation ends (another button, another panel): the class ends what
    // BeginCreate started.
    virtual int EndCreate(Interface *i) { return 0; }
    virtual const char *ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char *Category() = 0;
    // Whether the create panel offers the class's button now.
    virtual BOOL OkToCreate(Interface *i) { return TRUE; }
};

// The entry points every plug-in module exports.
typedef const char *(*LibDescriptionFn)();
typedef int (*LibNumberClassesFn)();
typedef ClassDesc *(*LibClassDescFn)(int i);
typedef unsigned long (*LibVersionFn)();

struct PluginModule {
    std::string path;
    std::string description;
    unsigned long version = 0;
    void *handle = nullptr;
    std::vector<ClassDesc *> classes;
};

class HOST_API ClassDirectory {
public:
    // Adds a class; a class with the same super class and Class_ID already
    // present is kept. FALSE for a null class and when there is no memory.
    BOOL AddClass(ClassDesc *cd);
    // The classes of one super class, in the order they were added (none
    // when there is no memory for the list).
    std::vector<ClassDesc *> ClassesOf(SClass_ID sid) const;
    ClassDesc *FindClass(SClass_ID sid, const Class_ID &cid) const;
    // Position of the class in its super class's list, or -1.
    int FindClassIndex(SClass_ID sid, const Class_ID &cid) const;
    const std::vector<ClassDesc *> &AllClasses() const { return classes; }
    void Clear() { classes.clear(); }

private:
    std::vector<ClassDesc *> classes;
};

HOST_API ClassDirectory &GetClassDirectory();

// Creates an instance of a class of the directory, or of the host's own
// classes (scene nodes, derived objects); null when none has those ids.
// loading is passed to ClassDesc::Create (1 while a scene file is read). A
// scene load takes the answer as the address of the object's ReferenceTarget,
// which is what `return new Foo` gives when that is Foo's first base.
HOST_API void *CreateInstance(SClass_ID sid, const Class_ID &cid, int loading = 0);
// False for the super classes whose objects are not reference targets (plain
// reference makers, utilities, import and export, bitmap storage, filters and
// I/O, image filters): a class id read from a file must not make one of those
// where a reference target is expected.
HOST_API bool IsRefTargetSuperClass(SClass_ID sid);

// Loads one plug-in module and adds its classes to the directory. False (with a
// reason in error) when the file does not load or lacks the entry points.
HOST_API bool LoadPluginModule(const std::string &path, PluginModule &module, std::string &error);

// Loads vantor.dlu from folder, then every .dlo of the folder in name order.
HOST_API std::vector<PluginModule> LoadPlugins(const std::string &folder, std::vector<std::string> &errors);
