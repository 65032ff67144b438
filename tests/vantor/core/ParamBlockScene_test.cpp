// Blocks through whole files: the host's scene files (a node whose object
// holds a block with a controller, a texture map and a nested group) and the
// library's object-graph files, and the post-load work on a scene load.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_path.h"
#include "support/chunk_bytes.h"
#include "ParamBlockFixture.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "host/filestream.h"
#include "host/hostparamblock.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/object.h"
#include "support/dialog_answerer.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

// A texture map that keeps its name in the scene file.
class NamedMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E10, 0x0002); }
    IOResult Save(ISave *isave) override {
        isave->BeginChunk(1);
        IOResult res = isave->WriteCString(GetName().c_str());
        isave->EndChunk();
        return res;
    }
    IOResult Load(ILoad *iload) override {
        IOResult res;
        while ((res = iload->OpenChunk()) == IO_OK) {
            char *text = nullptr;
            if (iload->CurChunkID() == 1 && iload->ReadCStringChunk(&text) == IO_OK && text)
                SetName(text);
            iload->CloseChunk();
        }
        return res == IO_END ? IO_OK : res;
    }
    RefTargetHandle Clone(RemapDir &remap) override {
        NamedMap *m = new NamedMap;
        m->SetName(GetName().c_str());
        return m;
    }
};

ParameterDesc groupRows[] = {FloatRow(31, 0, "Depth", 0.0f, 10.0f), EndRow()};
ParameterDesc rowsV5[] = {
    FloatRow(1, 1, "Size", 0.0f, 100.0f), Row(PARAM_INT, 2, 0, "Count", -10, 10), Row(PARAM_COLOR, 3, 0, "Tint"),
    Row(PARAM_GRADIENT, 4, 0, "Ramp"),    Row(PARAM_STRING, 5, 0, nullptr),       Row(PARAM_FLAGS, 6, 0, "Bits"),
    Row(PARAM_TEXMAP, 7, 0, "Map"),       GroupRow(30, "Group", groupRows, 2),    EndRow(),
};
// Version 6 turns the tint into a gradient under pid 8.
ParameterDesc rowsV6[] = {
    FloatRow(1, 1, "Size", 0.0f, 100.0f), Row(PARAM_INT, 2, 0, "Count", -10, 10), Row(PARAM_GRADIENT, 8, 0, "Tint"),
    Row(PARAM_GRADIENT, 4, 0, "Ramp"),    Row(PARAM_STRING, 5, 0, nullptr),       Row(PARAM_FLAGS, 6, 0, "Bits"),
    Row(PARAM_TEXMAP, 7, 0, "Map"),       GroupRow(30, "Group", groupRows, 2),    EndRow(),
};
int v5to6[] = {1, 1, 2, 2, 3, 8, 4, 4, 5, 5, 6, 6, 7, 7, 30, 30, 31, 31, -1, 0};
PIDConvert convert5(v5to6);
ParamBlockVersion versions[] = {{&convert5, 5}, {nullptr, -1}};

// What the carrier's conversion saw, once the scene was loaded.
struct Seen {
    ReferenceTarget *before = nullptr, *after = nullptr;  // before may be gone by the end of the load
    Class_ID beforeClass;
    bool obsolete = false;
    int runs = 0;
} seen;

class RecordingPLCB : public ParameterBlockPLCB {
public:
    using ParameterBlockPLCB::ParameterBlockPLCB;
    void proc(ILoad *iload) override {
        seen.before = owner->GetReference(refIndex);
        if (seen.before)
            seen.beforeClass = seen.before->ClassID();
        seen.after = convert(iload);
        seen.obsolete = static_cast<FileLoad *>(iload)->Obsolete();
        ++seen.runs;
        DeleteThis();
    }
};

// A plug-in object holding a block as its reference 0; after a load it
// brings the block to its current layout.
class Carrier : public Object {
public:
    static ParameterDesc *rows;
    static ULONG version;
    static ParamBlockVersion *table;
    Class_ID ClassID() override { return Class_ID(0x7E10, 0x0003); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::string GetClassName() override { return "Carrier"; }
    ~Carrier() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block; }
    void SetReference(int, RefTargetHandle t) override { block = t; }
    IOResult Load(ILoad *iload) override {
        iload->RegisterPostLoadCallback(new RecordingPLCB(table, 0, rows, version, this, 0));
        return IO_OK;
    }
    ParameterBlock *Block() { return static_cast<ParameterBlock *>(block); }
    ReferenceTarget *block = nullptr;
};
ParameterDesc *Carrier::rows = rowsV5;
ULONG Carrier::version = 5;
ParamBlockVersion *Carrier::table = versions;

template <class T>
class Desc : public ClassDesc {
public:
    Desc(SClass_ID sid, Class_ID cid) : sid(sid), cid(cid) {}
    int IsPublic() override { return 0; }
    void *Create(int) override { return static_cast<ReferenceTarget *>(new T); }
    const char *ClassName() override { return "test"; }
    SClass_ID SuperClassID() override { return sid; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return "Test"; }

private:
    SClass_ID sid;
    Class_ID cid;
};
// Plug-in objects of two classes that hold a block as their reference 0.
template <int K>
class Keeper : public Object {
public:
    static Class_ID ID() { return Class_ID(0x7E10, 0x0010 + K); }
    Class_ID ClassID() override { return ID(); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    ~Keeper() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block; }
    void SetReference(int, RefTargetHandle t) override { block = t; }
    ReferenceTarget *block = nullptr;
};

Desc<NamedMap> mapDesc(TEXMAP_CLASS_ID, Class_ID(0x7E10, 0x0002));
Desc<Keeper<0>> keeper0Desc(GEOMOBJECT_CLASS_ID, Keeper<0>::ID());
Desc<Keeper<1>> keeper1Desc(GEOMOBJECT_CLASS_ID, Keeper<1>::ID());
Desc<Carrier> carrierDesc(GEOMOBJECT_CLASS_ID, Class_ID(0x7E10, 0x0003));

Bytes Saved(ParameterBlock *b) {
    MemoryISave s;
    EXPECT_EQ(b->Save(&s), IO_OK);
    return s.Written();
}

class BlockFiles : public testing::Test {
protected:
    void SetUp() override {
        for (ClassDesc *cd : {GetParameterBlockRefClassDesc(), GetRefTargetParameterClassDesc(),
                              GetTexmapParameterClassDesc(), GetOldParameterBlockClassDesc(),
                              static_cast<ClassDesc *>(&mapDesc), static_cast<ClassDesc *>(&carrierDesc)})
            GetClassDirectory().AddClass(cd);
        GetCOREInterface()->ResetScene();
        Carrier::rows = rowsV5;
        Carrier::version = 5;
        Carrier::table = versions;
        seen = Seen();
    }
    void TearDown() override {
        GetCOREInterface()->ResetScene();
        std::remove(path.c_str());
    }

    // A version 5 block with a value of every kind, a keyed size and a map.
    static ParameterBlock *FilledBlock() {
        ParameterBlock *b = CreateParameterBlock(0, rowsV5, 5);
        Control *c = NewDefaultFloatController();
        b->SetController(1, 0, c, 0);
        AnimateOn();
        b->SetValue(1, 0, 0, 10.0f);
        b->SetValue(1, 0, 4800, 30.0f);
        AnimateOff();
        b->SetValue(2, 0, -4);
        b->SetValue(3, 0, 0, Color(0.25f, 0.5f, 0.75f));
        b->GetAColorGradient(4)->SetColor(0.5f, Color(1.0f, 0.0f, 0.0f));
        b->SetValue(5, 0, "unnamed text");
        BitArray2 bits(40);
        bits.Set(33);
        b->SetValue(6, 0, 0, bits);
        NamedMap *map = new NamedMap;
        map->SetName("Rings");
        b->SetValue(7, 0, 0, static_cast<Texmap *>(map));
        b->SetValue(31, 0, 2.5f);
        return b;
    }

    static void ExpectFilled(ParameterBlock *b, int tintPid) {
        ASSERT_NE(b->GetController(1, 0), nullptr);
        EXPECT_FLOAT_EQ(b->GetFloat(1, 0, 2400), 20.0f) << "the keys came back";
        EXPECT_EQ(b->GetInt(2), -4);
        Texmap *m = b->GetTexmap(7);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetName(), "Rings");
        EXPECT_EQ(b->GetFloat(31), 2.5f);
        EXPECT_TRUE(b->GetFlag(6, 0, 0, 33));
        EXPECT_NEAR(b->GetAColorGradient(4)->GetColor(0.5f).r, 1.0f, 1e-6f);
        if (tintPid == 3) {
            EXPECT_NEAR(b->GetColor(3).g, 0.5f, 1e-6f);
        }
    }

    // Saves a scene of one node whose carrier holds b, loads it back and
    // answers the node; image, when given, gets b's chunks as they were saved.
    INode *SaveAndReload(ReferenceTarget *b, Bytes *image = nullptr) {
        Carrier *carrier = new Carrier;
        carrier->ReplaceReference(0, b);
        GetCOREInterface()->CreateObjectNode(carrier)->SetName("carrier");
        if (image)
            *image = Saved(static_cast<ParameterBlock *>(b));
        path = ProcessTempPath("paramblock_scene.qsc");
        EXPECT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
        GetCOREInterface()->ResetScene();
        EXPECT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
        INode *root = GetCOREInterface()->GetRootNode();
        return root->NumberOfChildren() == 1 ? root->GetChildNode(0) : nullptr;
    }

    std::string path;
};

}  // namespace

TEST_F(BlockFiles, ASceneComesBackEqual) {
    Bytes image;
    ParameterBlock *filled = FilledBlock();
    ExpectFilled(filled, 3);
    INode *node = SaveAndReload(filled, &image);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetObjectRef()->ClassID(), carrierDesc.ClassID());
    ParameterBlock *b = static_cast<Carrier *>(node->GetObjectRef())->Block();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Saved(b), image) << "the same chunks: values, names, limits, reference numbers";
    ExpectFilled(b, 3);
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.after, seen.before) << "a current block stays";
    EXPECT_FALSE(seen.obsolete);
}

// A block held by two makers of different classes belongs to the one that
// referenced it first, and its class is saved with the block. A load restores
// the references in an order of its own: the block still belongs to a maker
// of the class its file names, so a loaded scene saves the same again.
TEST_F(BlockFiles, ABlockHeldByTwoKeepsTheOwnerClassItWasSavedWith) {
    GetClassDirectory().AddClass(&keeper0Desc);
    GetClassDirectory().AddClass(&keeper1Desc);
    Interface *ip = GetCOREInterface();
    for (int first = 0; first < 2; ++first) {
        SCOPED_TRACE(first ? "the second node's object referenced it first" : "the first node's did");
        ip->ResetScene();
        Keeper<0> *k0 = new Keeper<0>;
        Keeper<1> *k1 = new Keeper<1>;
        ip->CreateObjectNode(k0);
        ip->CreateObjectNode(k1);
        ParameterBlock *b = CreateParameterBlock(0, groupRows, 1);
        ReferenceMaker *owner = first ? static_cast<ReferenceMaker *>(k1) : k0;
        owner->ReplaceReference(0, b);
        (first ? static_cast<ReferenceMaker *>(k0) : k1)->ReplaceReference(0, b);
        Class_ID ownerClass = owner->ClassID();
        ASSERT_EQ(b->GetOwnerClassID(), ownerClass);

        std::vector<BYTE> saved, again;
        ASSERT_TRUE(ip->SaveToMemory(saved, "two.qsc"));
        ip->ResetScene();
        ASSERT_TRUE(ip->LoadFromMemory(saved, "two.qsc"));
        INode *root = ip->GetRootNode();
        ASSERT_EQ(root->NumberOfChildren(), 2);
        ReferenceTarget *held = root->GetChildNode(0)->GetObjectRef()->GetReference(0);
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(held->ClassID(), PARAMETERBLOCK_CLASS_ID);
        ParameterBlock *loaded = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(held));
        EXPECT_EQ(loaded->GetOwnerClassID(), ownerClass);
        EXPECT_EQ(loaded->GetOwner()->ClassID(), ownerClass);
        ASSERT_TRUE(ip->SaveToMemory(again, "two.qsc"));
        EXPECT_EQ(again, saved);
    }
}

TEST_F(BlockFiles, AnOlderBlockInASceneIsConvertedAfterTheLoad) {
    ParameterBlock *old = FilledBlock();
    Control *size = old->GetController(1, 0);
    Carrier::rows = rowsV6;  // what the plug-in is now
    Carrier::version = 6;
    INode *node = SaveAndReload(old);
    ASSERT_NE(node, nullptr);
    ParameterBlock *b = static_cast<Carrier *>(node->GetObjectRef())->Block();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(seen.runs, 1);
    EXPECT_NE(seen.before, seen.after);
    EXPECT_EQ(seen.after, static_cast<ReferenceTarget *>(static_cast<IParamBlock *>(b)));
    EXPECT_TRUE(seen.obsolete);
    EXPECT_EQ(int(b->GetVersion()), 6);
    ExpectFilled(b, 8);
    EXPECT_NE(b->GetController(1, 0), size) << "the loaded controller, not the saved one";
    AColorGradient *tint = b->GetAColorGradient(8);
    ASSERT_NE(tint, nullptr);
    EXPECT_NEAR(tint->GetColor(0.0f).b, 0.75f, 1e-6f);
    EXPECT_NEAR(tint->GetColor(1.0f).b, 0.75f, 1e-6f);
}

TEST_F(BlockFiles, TheOldFormatRepairRunsBeforeTheConversion) {
    // A format 37 block whose map was referenced without its wrapper, held by
    // an owner whose conversion was registered first.
    Bytes header = Chunk(0x2001, Cat({U32(37), I32(1), I32(0), I32(1), U32(0), U32(0), I32(1)}));
    Bytes mapChunk = Chunk(0x2002, Cat({I32(7),
                                        I32(PARAM_TEXMAP),
                                        I32(0),
                                        I32(0),
                                        I32(0),
                                        I32(0),
                                        I32(0),
                                        U32(0),
                                        I32(0),
                                        F32(0.0f),
                                        F32(0.0f),
                                        U32(4),
                                        {'M', 'a', 'p', 0},
                                        U32(0)}));
    Bytes image = Cat({header, mapChunk});
    path = ProcessTempPath("paramblock_old.bin");
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);

    FileLoad load;
    ASSERT_EQ(load.Open(path.c_str()), IO_OK);
    ParameterBlock *old = new ParameterBlock;
    Carrier owner;
    owner.ReplaceReference(0, old);
    Carrier::rows = rowsV6;
    Carrier::version = 6;
    owner.Load(&load);  // the conversion first
    ASSERT_EQ(old->Load(&load), IO_OK);
    NamedMap *map = new NamedMap;
    map->SetName("Rings");
    old->MakeRefByID(FOREVER, 0, map);  // as the scene restores references
    load.RunPostLoadCallbacks();

    ASSERT_EQ(seen.runs, 1);
    ParameterBlock *now = owner.Block();
    ASSERT_NE(now, old);
    Texmap *m = now->GetTexmap(7);
    ASSERT_NE(m, nullptr) << "the repaired map was there to be converted";
    EXPECT_EQ(m->GetName(), "Rings");
    load.Close();
}

TEST_F(BlockFiles, AnObjectGraphFileWithABlockAsRootComesBackEqual) {
    ParameterBlock *b = FilledBlock();
    Owner keep(Class_ID(0x7E10, 0x0004), b);
    Bytes image = Saved(b);
    path = ProcessTempPath("paramblock_graph.obj");
    {
        IObjSave save;
        ASSERT_EQ(save.Open(const_cast<char *>(path.c_str()), 0x9010), IO_OK);
        ASSERT_EQ(save.Save(b, const_cast<char *>(path.c_str())), IO_OK);
        save.Close();
    }
    IObjLoad load;
    unsigned long type = 0;
    ASSERT_EQ(load.Open(const_cast<char *>(path.c_str()), 0x9010, &type), IO_OK);
    ReferenceTarget *root = load.Load(const_cast<char *>(path.c_str()));
    load.Close();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ClassID(), PARAMETERBLOCK_CLASS_ID);
    ParameterBlock *c = static_cast<ParameterBlock *>(root);
    Owner hold(Class_ID(0x7E10, 0x0004), c);
    EXPECT_EQ(Saved(c), image);
    ExpectFilled(c, 3);
}

// An object-graph record: class, data, references.
Bytes GraphRecord(int32_t id, SClass_ID sid, Class_ID cid, const Bytes &data, std::vector<int32_t> refs) {
    Bytes ids = U32(uint32_t(refs.size()));
    for (int32_t r : refs)
        ids = Cat({ids, I32(r)});
    return Chunk(OBJFILE_RECORD_CHUNK,
                 Cat({Chunk(OBJFILE_CLASS_CHUNK, Cat({I32(id), U32(sid), U32(cid.PartA()), U32(cid.PartB())})),
                      Chunk(OBJFILE_DATA_CHUNK, data), Chunk(OBJFILE_REFS_CHUNK, ids)}));
}

// A format 37 block (the root) that references map 0 without its wrapper,
// then the records that follow.
Bytes OldBlockGraph(const Bytes &after) {
    Bytes map = Chunk(1, Bytes{'R', 0});
    Bytes block = Cat({Chunk(0x2001, Cat({U32(37), I32(1), I32(0), I32(1), U32(0), U32(0), I32(1)})),
                       Chunk(0x2002, Cat({I32(7), I32(PARAM_TEXMAP), I32(0), I32(0), I32(0), I32(0), I32(0), U32(0),
                                          I32(0), F32(0.0f), F32(0.0f), U32(0), U32(0)}))});
    return Cat(
        {Chunk(OBJFILE_HEADER_CHUNK, Chunk(OBJFILE_HEADER_CHUNK, Cat({U32(OBJFILE_VERSION), U32(OBJFILE_UNTYPED)}))),
         GraphRecord(0, TEXMAP_CLASS_ID, Class_ID(0x7E10, 0x0002), map, {}),
         GraphRecord(1, REF_TARGET_CLASS_ID, PARAMETERBLOCK_CLASS_ID, block, {0}), after});
}

// A block of an older format references a map of the file without its
// wrapper, so the block wraps it in objects of its own; then the file breaks
// off. Letting go of the block lets go of those, which must not take the map
// with them before the load releases it.
TEST_F(BlockFiles, AFailedObjectGraphLoadReleasesWhatTheBlockWrappedOnce) {
    Bytes file = OldBlockGraph(Chunk(OBJFILE_RECORD_CHUNK, Chunk(OBJFILE_CLASS_CHUNK, Bytes{1, 2})));
    path = ProcessTempPath("paramblock_broken.obj");
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    DialogAnswerer boxes;
    IObjLoad load;
    EXPECT_EQ(load.Load(const_cast<char *>(path.c_str())), nullptr);
    load.Close();
    ASSERT_EQ(boxes.Dialogs().size(), 1u);
    EXPECT_EQ(boxes.Dialogs()[0].text, "Load Failed !");
}

// The same file whole, as the writer of those days left it: it loads, the
// block wrapping the map it references.
TEST_F(BlockFiles, AnObjectGraphFileOfAnOldBlockReferencingItsMapUnwrappedLoads) {
    Bytes file = OldBlockGraph({});
    path = ProcessTempPath("paramblock_oldgraph.obj");
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    DialogAnswerer boxes;
    IObjLoad load;
    ReferenceTarget *root = load.Load(const_cast<char *>(path.c_str()));
    load.Close();
    EXPECT_TRUE(boxes.Dialogs().empty());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ClassID(), PARAMETERBLOCK_CLASS_ID);
    ParameterBlock *b = static_cast<ParameterBlock *>(root);
    Owner hold(Class_ID(0x7E10, 0x0004), b);
    EXPECT_NE(b->GetTexmap(7), nullptr) << "the map the block referenced";
}

TEST_F(BlockFiles, ALegacyBlockInASceneIsConvertedAfterTheLoad) {
    // A legacy block: its host block (a keyed size and a count) at reference
    // 0, a nested legacy block of pid 30 with a depth at reference 1.
    const HostParamDesc two[] = {{HOST_PARAM_FLOAT, 1}, {HOST_PARAM_INT, 0}};
    const HostParamDesc one[] = {{HOST_PARAM_FLOAT, 0}};
    HostParamBlock *host = new HostParamBlock(two, 2, 1), *nestedHost = new HostParamBlock(one, 1, 1);
    Control *c = NewDefaultFloatController();
    host->SetController(0, c, FALSE);
    AnimateOn();
    host->SetValue(0, 0, 10.0f);
    host->SetValue(0, 4800, 30.0f);
    AnimateOff();
    host->SetValue(1, 0, -4);
    nestedHost->SetValue(0, 0, 2.5f);
    ParamBlock *legacy = new ParamBlock, *nested = new ParamBlock;
    nested->pid = 30;
    nested->hostIndex = 0;
    nested->SetReference(0, nullptr);
    nested->MakeRefByID(FOREVER, 0, nestedHost);
    legacy->hostIndex = 0;
    legacy->SetReference(1, nullptr);
    legacy->MakeRefByID(FOREVER, 0, host);
    legacy->MakeRefByID(FOREVER, 1, nested);

    // Pid 0 is the legacy block's own: the table of its host block's values.
    int list[] = {0, 0, 30, 30, -1, 0};
    int own[] = {0, 1, 1, 2, -1, 0};
    int depth[] = {0, 31, -1, 0};
    int *tables[] = {own, depth};
    PIDConvert legacyConvert(list, tables);
    ParamBlockVersion legacyVersions[] = {{&legacyConvert, 3}, {nullptr, -1}};
    Carrier::table = legacyVersions;
    Carrier::rows = rowsV6;
    Carrier::version = 6;
    INode *node = SaveAndReload(legacy);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.beforeClass, OLDPARAMBLOCK_CLASS_ID) << "the scene held a legacy block";
    EXPECT_TRUE(seen.obsolete);
    ParameterBlock *b = static_cast<Carrier *>(node->GetObjectRef())->Block();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->ClassID(), PARAMETERBLOCK_CLASS_ID);
    EXPECT_EQ(int(b->GetVersion()), 6);
    ASSERT_NE(b->GetController(1, 0), nullptr) << "the host block's controller, restored by the scene";
    EXPECT_FLOAT_EQ(b->GetFloat(1, 0, 2400), 20.0f);
    EXPECT_EQ(b->GetInt(2), -4);
    EXPECT_EQ(b->GetFloat(31), 2.5f) << "the nested legacy block's value, in the layout's group";
}
