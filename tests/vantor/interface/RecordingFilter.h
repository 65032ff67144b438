// Image-filter classes for the tests: each instance writes what it is told into
// one shared log ("A BeginRender 0 0") and answers the filter pass as its class
// is told to. Class D is registered with the manager but the host cannot make it.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "vantor/interface/FilterManager.h"

namespace recording {

inline std::vector<std::string> &Log() {
    static std::vector<std::string> log;
    return log;
}

// What Execute answers, by class name.
inline std::map<std::string, int> &Answers() {
    static std::map<std::string, int> answers;
    return answers;
}

inline std::string Ptr(const void *p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return p ? text : "null";
}

class Filter : public NewImageFilter {
public:
    explicit Filter(const std::string &name) : name(name) {}
    ~Filter() override { Note("deleted"); }
    const char *GetName() override { return name.c_str(); }
    void SetBitmap(Bitmap *bm) override { Note("SetBitmap " + Ptr(bm)); }
    void Reset() override { Note("Reset"); }
    void BeginRender(TimeValue t, int flag) override {
        Note("BeginRender " + std::to_string(t) + " " + std::to_string(flag));
    }
    void EndRender(TimeValue t) override { Note("EndRender " + std::to_string(t)); }
    void BeginPreview(ScenePreview *sp, int flag) override { Note("BeginPreview " + std::to_string(flag)); }
    void EndPreview(ScenePreview *sp, int flag) override { Note("EndPreview " + std::to_string(flag)); }
    void AttachPreview(ScenePreview *sp) override { Note("AttachPreview"); }
    void DetachPreview(ScenePreview *sp) override { Note("DetachPreview"); }
    int Execute(TimeValue t, ScenePreview *sp) override {
        Note("Execute " + std::to_string(t));
        auto it = Answers().find(name);
        return it == Answers().end() ? FILTER_DONE : it->second;
    }
    void SetFrameParams(int type, int x0, int x1, int y0, int y1) override {
        Note("SetFrameParams " + std::to_string(type) + " " + std::to_string(x0) + " " + std::to_string(x1) + " " +
             std::to_string(y0) + " " + std::to_string(y1));
    }

private:
    void Note(const std::string &what) { Log().push_back(name + " " + what); }
    std::string name;
};

class Desc : public ClassDesc {
public:
    Desc(const char *name, Class_ID id) : name(name), id(id) {}
    int IsPublic() override { return 0; }
    void *Create(int) override { return static_cast<NewImageFilter *>(new Filter(name)); }
    const char *ClassName() override { return name; }
    SClass_ID SuperClassID() override { return IMAGE_FILTER_CLASS_ID; }
    Class_ID ClassID() override { return id; }
    const char *Category() override { return ""; }

private:
    const char *name;
    Class_ID id;
};

const Class_ID A(0x7E57F00A, 1), B(0x7E57F00B, 1), C(0x7E57F00C, 1), D(0x7E57F00D, 1);

// Enters classes A, B and C in the host's class directory (once).
inline void AddClasses() {
    static Desc a("A", A), b("B", B), c("C", C);
    GetClassDirectory().AddClass(&a);
    GetClassDirectory().AddClass(&b);
    GetClassDirectory().AddClass(&c);
}

}  // namespace recording
