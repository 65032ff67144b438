// A scene file loads whole or not at all: each object answers for its own
// data, and only the end of the file ends the scene. A "KTZ Bool" whose data
// holds no chunk is a controller with nothing to take; an object that meets
// an end inside its data fails the load, which keeps the scene there was. A
// record without a data chunk loads its object as one with an empty one.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/chunk_bytes.h"
#include "support/scene_records.h"
#include "ParamBlockFixture.h"
#include "host/classdesc.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/lefields.h"
#include "host/object.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

const Class_ID kBoolClass(0x4CD67C06, 0x61AD0801);
const Class_ID kCarrierClass(0x7E10, 0x0101);

// A plug-in object that holds a block as its reference 0 and writes one
// chunk of its own, a 32-bit word; a word of 0xEEEEEEEE is read past the end
// of its chunk, as an object that takes more than its data holds.
class Carrier : public Object {
public:
    Class_ID ClassID() override { return kCarrierClass; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::string GetClassName() override { return "Carrier"; }
    ~Carrier() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block; }
    void SetReference(int, RefTargetHandle t) override { block = t; }
    IOResult Save(ISave *isave) override {
        isave->BeginChunk(1);
        bool ok = lefields::Put(isave, word);
        isave->EndChunk();
        return ok ? IO_OK : IO_ERROR;
    }
    IOResult Load(ILoad *iload) override {
        IOResult res = iload->OpenChunk();
        if (res != IO_OK)
            return res;
        BYTE bytes[8];
        ULONG got = 0;
        res = iload->Read(bytes, 4, &got);
        if (res == IO_OK) {
            word = lefields::Decode<uint32_t>(bytes);
            if (word == 0xEEEEEEEE)
                res = iload->Read(bytes + 4, 4, &got);
        }
        iload->CloseChunk();
        return res;
    }
    ParameterBlock *Block() { return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(block)); }
    ReferenceTarget *block = nullptr;
    uint32_t word = 0;
};

class CarrierDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void *Create(int) override { return static_cast<ReferenceTarget *>(new Carrier); }
    const char *ClassName() override { return "Carrier"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return kCarrierClass; }
    const char *Category() override { return "Test"; }
} carrierDesc;

ParameterDesc rows[] = {FloatRow(1, 1, "Size", 0.0f, 100.0f), Row(PARAM_BOOL, 2, 1, "Fire", 0, 1), EndRow()};

class SceneRecords : public testing::Test {
protected:
    void SetUp() override {
        for (ClassDesc *cd : {GetParameterBlockRefClassDesc(), GetRefTargetParameterClassDesc(), GetKTZBoolClassDesc(),
                              static_cast<ClassDesc *>(&carrierDesc)})
            GetClassDirectory().AddClass(cd);
        GetCOREInterface()->ResetScene();
    }
    void TearDown() override { GetCOREInterface()->ResetScene(); }

    // Two nodes, each with a carrier whose block has a size and a "Fire"
    // switch keyed on at 100 and off at 200. The first node's records come
    // first, its controller's before everything that holds it.
    static Bytes TwoNodeScene(uint32_t secondWord = 2) {
        Interface *ip = GetCOREInterface();
        ip->ResetScene();
        const char *names[] = {"First", "Second"};
        for (int i = 0; i < 2; ++i) {
            Carrier *c = new Carrier;
            c->word = i == 0 ? 1 : secondWord;
            ParameterBlock *b = CreateParameterBlock(0, rows, 1);
            b->SetValue(1, 0, 10.0f + float(i));
            BoolControl *fire = new BoolControl;
            fire->AddNewKey(100, 0);
            fire->AddNewKey(200, 0);
            b->SetController(2, 0, fire, 0);
            c->ReplaceReference(0, b);
            ip->CreateObjectNode(c)->SetName(names[i]);
        }
        Bytes scene;
        EXPECT_TRUE(ip->SaveToMemory(scene, "records.qsc"));
        return scene;
    }

    static Carrier *CarrierOf(const char *name) {
        INode *n = GetCOREInterface()->GetINodeByName(name);
        Object *o = n ? n->GetObjectRef() : nullptr;
        return o && o->ClassID() == kCarrierClass ? static_cast<Carrier *>(o) : nullptr;
    }
};

}  // namespace

// A record whose data chunk is empty or missing loads its object from no
// data: the controller is a new one, and the records after it all come.
TEST_F(SceneRecords, AControllerWithoutDataLoadsAsANewOneAndTheRecordsAfterItComeToo) {
    for (const RecordDataDamageCase &d : kRecordDataDamages) {
        SCOPED_TRACE(d.name);
        int emptied = 0;
        Bytes scene = DamageDataOf(TwoNodeScene(), kBoolClass, d.damage, emptied);
        ASSERT_EQ(emptied, 2);
        Interface *ip = GetCOREInterface();
        ip->ResetScene();
        ASSERT_TRUE(ip->LoadFromMemory(scene, "records.qsc"));
        EXPECT_EQ(ip->GetRootNode()->NumberOfChildren(), 2);
        const char *names[] = {"First", "Second"};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(names[i]);
            Carrier *c = CarrierOf(names[i]);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->word, uint32_t(i == 0 ? 1 : 2));
            ParameterBlock *b = c->Block();
            ASSERT_NE(b, nullptr);
            EXPECT_FLOAT_EQ(b->GetFloat(1), 10.0f + float(i));
            Control *fire = b->GetController(2, 0);
            ASSERT_NE(fire, nullptr);
            ASSERT_EQ(fire->ClassID(), kBoolClass);
            // A new controller: no keys, off at every time.
            EXPECT_EQ(fire->NumKeys(), 0);
            EXPECT_EQ(b->GetInt(2, 0, 150), 0);
        }
    }
}

// An object is loaded whether its record has a data chunk or not: a carrier,
// which wants its word, fails the scene without one as with an empty one.
TEST_F(SceneRecords, AnObjectWithoutItsDataIsLoadedFromNone) {
    for (const RecordDataDamageCase &d : kRecordDataDamages) {
        SCOPED_TRACE(d.name);
        int damaged = 0;
        Bytes scene = DamageDataOf(TwoNodeScene(), kCarrierClass, d.damage, damaged);
        ASSERT_EQ(damaged, 2);
        Interface *ip = GetCOREInterface();
        ip->ResetScene();
        ip->CreateObjectNode(new Carrier)->SetName("Before");
        EXPECT_FALSE(ip->LoadFromMemory(scene, "records.qsc"));
        EXPECT_NE(ip->GetINodeByName("Before"), nullptr) << "the scene there was stays";
    }
}

// An object that meets the end of its data where it wants more has not
// loaded: the scene fails whole, wherever the object's record lies.
TEST_F(SceneRecords, AnObjectThatMeetsAnEndInItsDataFailsTheScene) {
    Bytes scene = TwoNodeScene(0xEEEEEEEE);
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    ip->CreateObjectNode(new Carrier)->SetName("Before");
    EXPECT_FALSE(ip->LoadFromMemory(scene, "records.qsc"));
    EXPECT_NE(ip->GetINodeByName("Before"), nullptr) << "the scene there was stays";
    EXPECT_EQ(ip->GetINodeByName("First"), nullptr);
}
