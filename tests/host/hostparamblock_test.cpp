/*
 * Tests the host's parameter block as a store of typed values, as an owner of controllers and as
 * something saved in a scene file. Values are set and read by parameter number, and a controller
 * attached to a parameter takes over its value. BlockHolder and its descriptor exist so that a
 * block can hang in a scene and be created again on load. LoadFrom skips the scene and feeds
 * hand-made chunks straight to Load.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/control.h"
#include "host/filestream.h"
#include "host/hostparamblock.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/object.h"

namespace {

// The position in this table is the parameter number used throughout: 0 float, 1 integer, 2
// colour, 3 point, 4 switch.
const HostParamDesc kRows[] = {
    {HOST_PARAM_FLOAT, 1}, {HOST_PARAM_INT, 0}, {HOST_PARAM_RGBA, 1}, {HOST_PARAM_POINT3, 0}, {HOST_PARAM_BOOL, 0},
};

std::string TempPath(const char *name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

// An object that holds a host block as its reference 0.
class BlockHolder : public Object {
public:
    Class_ID ClassID() override { return Class_ID(0x7E570010, 1); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::string GetClassName() override { return "BlockHolder"; }
    // The references are dropped here and not left to a base destructor, where virtual calls would
    // no longer reach this class's NumRefs, GetReference and SetReference.
    ~BlockHolder() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block; }
    void SetReference(int, RefTargetHandle t) override { block = t; }
    ReferenceTarget *block = nullptr;
};

class HolderDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    // The result travels as a void pointer, which forgets its type. The cast fixes it as a
    // ReferenceTarget address, the type a caller must cast back to.
    void *Create(int) override { return static_cast<ReferenceTarget *>(new BlockHolder); }
    const char *ClassName() override { return "BlockHolder"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    // Must match BlockHolder::ClassID, since a class is looked up by its ids when it is created
    // again.
    Class_ID ClassID() override { return Class_ID(0x7E570010, 1); }
    const char *Category() override { return "Test"; }
} holderDesc;

// Writes chunks to a file and loads a host block from it.
IOResult LoadFrom(const std::vector<std::pair<USHORT, std::vector<BYTE>>> &chunks) {
    std::string path = TempPath("host_paramblock_chunks.bin");
    {
        // The inner scope ends the writer's life before the same file is opened for reading.
        FileSave save;
        if (save.Open(path.c_str()) != IO_OK)
            return IO_ERROR;
        for (const auto &c : chunks) {
            ULONG n;
            save.BeginChunk(c.first);
            save.Write(c.second.data(), ULONG(c.second.size()), &n);
            save.EndChunk();
        }
        save.Close();
    }
    FileLoad load;
    if (load.Open(path.c_str()) != IO_OK)
        return IO_ERROR;
    HostParamBlock b;
    IOResult res = b.Load(&load);
    std::remove(path.c_str());
    return res;
}

// Lays out each word lowest byte first: 1 becomes 01 00 00 00.
std::vector<BYTE> Words(std::initializer_list<uint32_t> words) {
    std::vector<BYTE> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(BYTE(w >> (8 * i)));
    return out;
}

}  // namespace

TEST(HostParamBlock, HoldsValuesOfItsTypesAndReadsControllers) {
    HostParamBlock b(kRows, 5, 3);
    EXPECT_EQ(b.ClassID(), HOSTPARAMBLOCK_CLASS_ID);
    EXPECT_EQ(b.SuperClassID(), SClass_ID(PARAMETER_BLOCK_CLASS_ID));
    EXPECT_EQ(int(b.GetVersion()), 3);
    ASSERT_EQ(b.NumParams(), 5);
    EXPECT_EQ(b.GetParameterType(2), HOST_PARAM_RGBA);
    // A number past the last parameter gives -1 as its type.
    EXPECT_EQ(b.GetParameterType(5), -1);
    EXPECT_TRUE(b.SetValue(0, 0, 1.5f));
    EXPECT_TRUE(b.SetValue(1, 0, -3));
    Color c(0.1f, 0.2f, 0.3f);
    EXPECT_TRUE(b.SetValue(2, 0, c));
    Point3 p(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(b.SetValue(3, 0, p));
    EXPECT_TRUE(b.SetValue(4, 0, 5));
    EXPECT_FALSE(b.SetValue(5, 0, 1.0f));
    // The refused SetValue on parameter 5 leaves no trace: the last change reported is still the
    // one to parameter 4.
    EXPECT_EQ(b.LastNotifyParamNum(), 4);
    EXPECT_EQ(b.GetFloat(0), 1.5f);
    EXPECT_EQ(b.GetInt(1), -3);
    EXPECT_EQ(b.GetColor(2).g, 0.2f);
    EXPECT_EQ(b.GetPoint3(3).z, 3.0f);
    EXPECT_EQ(b.GetInt(4), 1) << "a switch is 0 or 1";
    float f = 0.0f;
    Interval valid = FOREVER;
    EXPECT_FALSE(b.GetValue(2, 0, f, valid)) << "a colour is no float";

    Control *ctrl = NewDefaultFloatController();
    b.SetController(0, ctrl, FALSE);
    EXPECT_EQ(b.GetController(0), ctrl);
    // A parameter's controller is also the block's reference of the same number.
    EXPECT_EQ(b.GetReference(0), ctrl);
    // While animating, SetValue on a controlled parameter sets keys. With 2 at time 0 and 4 at
    // time 100, time 50 gives 3.
    AnimateOn();
    b.SetValue(0, 0, 2.0f);
    b.SetValue(0, 100, 4.0f);
    AnimateOff();
    EXPECT_FLOAT_EQ(b.GetFloat(0, 50), 3.0f);
    b.RemoveController(0);
    EXPECT_EQ(b.GetController(0), nullptr);
    EXPECT_EQ(b.GetFloat(0, 50), 2.0f) << "the value at time 0 stays";

    // A file restores references as they were written: a controller of
    // another kind than the parameter's (whose value would overrun the
    // parameter's) is not taken.
    b.ReplaceReference(0, NewDefaultMatrix3Controller());
    b.ReplaceReference(2, NewDefaultFloatController());
    b.ReplaceReference(3, NewDefaultColorController());
    // Both mismatched controllers are refused, and the stored values stay readable below: 2.0 for
    // the float and 0.2 for the green of the colour.
    EXPECT_EQ(b.GetController(0), nullptr);
    EXPECT_EQ(b.GetController(2), nullptr);
    EXPECT_NE(b.GetController(3), nullptr) << "a colour controller is a point controller";
    EXPECT_EQ(b.GetFloat(0, 50), 2.0f);
    EXPECT_EQ(b.GetColor(2).g, 0.2f);
}

TEST(HostParamBlock, ComesBackThroughASceneFileWithItsKeys) {
    // Loading has to create a BlockHolder from its ids, so its descriptor must be in the directory
    // first.
    GetClassDirectory().AddClass(&holderDesc);
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    HostParamBlock *b = new HostParamBlock(kRows, 5, 7);
    b->SetValue(1, 0, 42);
    Color c(0.5f, 0.25f, 1.0f);
    b->SetValue(2, 0, c);
    Control *ctrl = NewDefaultFloatController();
    b->SetController(0, ctrl, FALSE);
    AnimateOn();
    b->SetValue(0, 0, 10.0f);
    b->SetValue(0, 4800, 20.0f);
    AnimateOff();
    BlockHolder *holder = new BlockHolder;
    // The block is saved only because the holder in the scene refers to it.
    holder->ReplaceReference(0, b);
    ip->CreateObjectNode(holder);
    std::string path = TempPath("host_paramblock_scene.bin");
    ASSERT_TRUE(ip->SaveToFile(path.c_str()));
    // Empties the scene so that what is found later comes from the file. The pointers b, ctrl and
    // holder must not be used from here on.
    ip->ResetScene();
    ASSERT_TRUE(ip->LoadFromFile(path.c_str()));
    std::remove(path.c_str());

    INode *root = ip->GetRootNode();
    ASSERT_EQ(root->NumberOfChildren(), 1);
    // The cast relies on the scene holding one object, a BlockHolder. The block inside has its
    // class id checked before it is cast further.
    ReferenceTarget *held = static_cast<BlockHolder *>(root->GetChildNode(0)->GetObjectRef())->block;
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->ClassID(), HOSTPARAMBLOCK_CLASS_ID);
    HostParamBlock *back = static_cast<HostParamBlock *>(held);
    EXPECT_EQ(int(back->GetVersion()), 7);
    EXPECT_EQ(back->NumParams(), 5);
    EXPECT_EQ(back->GetInt(1), 42);
    EXPECT_EQ(back->GetColor(2).g, 0.25f);
    ASSERT_NE(back->GetController(0), nullptr);
    // Halfway between the keys 10 at 0 and 20 at 4800, which shows that the keys came back and not
    // just one value.
    EXPECT_FLOAT_EQ(back->GetFloat(0, 2400), 15.0f);
    ip->ResetScene();
}

TEST(HostParamBlock, BadChunksAreLoadErrors) {
    // One value chunk is six words, the type first. In the cases below chunk 1 is the header,
    // whose second word counts the values, and each chunk 2 holds one value.
    std::vector<BYTE> value = Words({HOST_PARAM_FLOAT, 0, 0, 0, 0, 0});
    struct Case {
        const char *what;
        std::vector<std::pair<USHORT, std::vector<BYTE>>> chunks;
        IOResult want;
    } cases[] = {
        {"good", {{1, Words({1, 1})}, {2, value}}, IO_OK},
        {"fewer values than counted", {{1, Words({1, 2})}, {2, value}}, IO_ERROR},
        {"more values than counted", {{1, Words({1, 0})}, {2, value}}, IO_ERROR},
        {"a negative count", {{1, Words({1, 0xFFFFFFFF})}}, IO_ERROR},
        {"a value cut short", {{1, Words({1, 1})}, {2, Words({HOST_PARAM_FLOAT, 0})}}, IO_ERROR},
        {"an unknown type", {{1, Words({1, 1})}, {2, Words({77, 0, 0, 0, 0, 0})}}, IO_ERROR},
        {"no header", {{2, value}}, IO_ERROR},
    };
    // LoadFrom also answers IO_ERROR when the file cannot be opened, so the "good" case is needed
    // to show that the errors come from the chunks.
    for (const Case &c : cases)
        EXPECT_EQ(LoadFrom(c.chunks), c.want) << c.what;
}
