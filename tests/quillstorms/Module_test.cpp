// The module as the host sees it: its entry functions, found by name, and the
// descriptor of the particle object's class.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "host/classdesc.h"
#include "quillstorms/object/Quillstorms.h"

namespace {

// Looks a function up by its exported name and casts it to F unchecked, so F must match the real
// signature. The result is null if the module is not loaded in the process or has no such export.
// GetModuleHandleA adds no reference to the module, so there is nothing to release.
template <class F>
F Entry(const char *name) {
    HMODULE module = GetModuleHandleA("quillstorms.dlo");
    return module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

}  // namespace

TEST(Module, EntryFunctionsRegisterTheParticleClassThenTheLinkControllers) {
    auto description = Entry<LibDescriptionFn>("LibDescription");
    auto number = Entry<LibNumberClassesFn>("LibNumberClasses");
    auto desc = Entry<LibClassDescFn>("LibClassDesc");
    auto version = Entry<LibVersionFn>("LibVersion");
    // Stops here if a lookup failed, since the calls below go through these pointers.
    ASSERT_TRUE(description && number && desc && version);
    EXPECT_STREQ(description(), "Quillstorms");
    EXPECT_EQ(version(), 0x0BB80700u);
    ASSERT_EQ(number(), 3);
    ClassDesc *cd = desc(0);
    ASSERT_NE(cd, nullptr);
    // Valid indices run from 0 to 2; the first one past the end and a negative one must both give
    // null.
    EXPECT_EQ(desc(3), nullptr);
    EXPECT_EQ(desc(-1), nullptr);
    // The controllers share class name and category with the particle class, so the class ID is
    // what tells the two apart.
    struct Row {
        int index;
        Class_ID id;
    } controllers[] = {{1, Class_ID(0x5FD03874, 0x4C0D6AA8)}, {2, Class_ID(0x66DB1539, 0x21CE5FF5)}};
    for (const Row &r : controllers) {
        ClassDesc *c = desc(r.index);
        ASSERT_NE(c, nullptr) << r.index;
        EXPECT_FALSE(c->IsPublic()) << r.index;
        EXPECT_EQ(c->SuperClassID(), SClass_ID(0x9008)) << r.index;
        EXPECT_EQ(c->ClassID(), r.id) << r.index;
        EXPECT_STREQ(c->ClassName(), "Quillstorms") << r.index;
        EXPECT_STREQ(c->Category(), "Particle Systems") << r.index;
    }
    EXPECT_TRUE(cd->IsPublic());
    EXPECT_STREQ(cd->ClassName(), "Quillstorms");
    EXPECT_EQ(cd->SuperClassID(), SClass_ID(GEOMOBJECT_CLASS_ID));
    EXPECT_EQ(cd->ClassID(), QUILLSTORMS_CLASS_ID);
    EXPECT_STREQ(cd->Category(), "Particle Systems");

    ReferenceTarget *made = static_cast<ReferenceTarget *>(cd->Create(0));
    ASSERT_NE(made, nullptr);
    // The static cast above checks nothing at run time; this one confirms that the object really
    // is of the particle class.
    QuillstormsObject *obj = dynamic_cast<QuillstormsObject *>(made);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetClassName(), "Quillstorms");
    EXPECT_EQ(obj->SubAnimName(0), "Parameter");
    // The single animatable shown to the host must be the parameter block itself, the same pointer
    // and not a copy.
    EXPECT_EQ(obj->SubAnim(0), obj->GetBlock());
    EXPECT_EQ(obj->GetBlock()->GetVersion(), 35u);
    // made and obj point to one object, so this one call disposes of both.
    made->DeleteMe();
}
