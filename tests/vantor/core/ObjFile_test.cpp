#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/placeholder.h"
#include "support/dialog_answerer.h"
#include "support/failing_allocations.h"
#include "vantor/core/ObjFile.h"

namespace {

typedef std::vector<BYTE> Bytes;

// ---- small reference targets of the tests' own -------------------------------

int live = 0;                    // test objects alive
std::vector<std::string> calls;  // what the post-load callbacks saw, in order

const Class_ID LEAF_ID(0x51E70001, 0x00C0FFEE);
const Class_ID NODE_ID(0x51E70002, 0x00C0FFEE);
const Class_ID MISSING_ID(0x51E70003, 0x00C0FFEE);  // never installed

// How the test objects misbehave while they load.
struct {
    bool leaveOpen;           // a chunk is left open
    bool obsolete;            // the data is marked as written in an older format
    bool noMemoryToRegister;  // the reader finds no memory while a node registers its callback
} quirks;

const USHORT VALUE_CHUNK = 0x0010;
const USHORT BUDDY_CHUNK = 0x0011;
const USHORT NAME_CHUNK = 0x0020;

class Counted : public ReferenceTarget {
public:
    Counted() { ++live; }
    ~Counted() override { --live; }
};

IOResult WriteInt(ISave *isave, USHORT id, int v) {
    BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    isave->BeginChunk(id);
    IOResult res = isave->Write(b, 4, nullptr);
    isave->EndChunk();
    return res;
}

IOResult ReadInt(ILoad *iload, int *v) {
    BYTE b[4];
    IOResult res = iload->Read(b, 4, nullptr);
    *v = int(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
    return res;
}

// A value, and a plain pointer (not a reference) to another object, written as
// that object's id and restored by a back-patch.
class Leaf : public Counted {
public:
    int value = 0;
    void *buddy = nullptr;
    bool failSave = false;
    bool leaveOpen = false;

    Class_ID ClassID() override { return LEAF_ID; }
    IOResult Save(ISave *isave) override {
        if (failSave)
            return IO_ERROR;
        if (leaveOpen) {  // the value chunk is not ended
            BYTE b[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
            isave->BeginChunk(VALUE_CHUNK);
            isave->Write(b, 4, nullptr);
            return IO_OK;
        }
        WriteInt(isave, VALUE_CHUNK, value);
        if (buddy)
            WriteInt(isave, BUDDY_CHUNK, isave->GetRefID(buddy));
        return IO_OK;
    }
    IOResult Load(ILoad *iload) override {
        if (quirks.obsolete)
            iload->SetObsolete();
        IOResult res;
        while ((res = iload->OpenChunk()) == IO_OK) {
            if (quirks.leaveOpen)
                return IO_OK;
            int v = 0;
            if (iload->CurChunkID() == VALUE_CHUNK && ReadInt(iload, &v) == IO_OK)
                value = v;
            if (iload->CurChunkID() == BUDDY_CHUNK && ReadInt(iload, &v) == IO_OK)
                iload->RecordBackpatch(v, &buddy);
            iload->CloseChunk();
        }
        return res == IO_END ? IO_OK : res;
    }
};

// A name and two references; its Load registers a post-load callback that
// notes whether its references are in place by then.
class Node : public Counted, public PostLoadCallback {
public:
    std::string name;
    ReferenceTarget *refs[2] = {nullptr, nullptr};

    ~Node() override { DeleteAllRefsFromMe(); }
    Class_ID ClassID() override { return NODE_ID; }
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < 2 ? refs[i] : nullptr; }
    void SetReference(int i, RefTargetHandle t) override {
        if (i >= 0 && i < 2)
            refs[i] = t;
    }
    IOResult Save(ISave *isave) override {
        isave->BeginChunk(NAME_CHUNK);
        isave->WriteWString(name.c_str());
        isave->EndChunk();
        return IO_OK;
    }
    IOResult Load(ILoad *iload) override {
        IOResult res;
        while ((res = iload->OpenChunk()) == IO_OK) {
            char *text = nullptr;
            if (iload->CurChunkID() == NAME_CHUNK && iload->ReadWStringChunk(&text) == IO_OK)
                name = text;
            iload->CloseChunk();
        }
        if (quirks.noMemoryToRegister) {
            // The reader's list of steps grows by one pointer from empty.
            FailingModuleAllocations fail("vantor.dlu", {sizeof(void *)});
            iload->RegisterPostLoadCallback(this);
        } else {
            iload->RegisterPostLoadCallback(this);
        }
        return res == IO_END ? IO_OK : res;
    }
    void proc(ILoad *) override { calls.push_back(name + (refs[0] ? " linked" : " unlinked")); }
    // A name that starts with '!' marks a repair, which runs before the others.
    int Priority() override { return !name.empty() && name[0] == '!' ? 0 : 5; }
};

// An object of a class the directory does not know: a value and one reference.
class Missing : public Counted {
public:
    int value = 0;
    ReferenceTarget *ref = nullptr;

    ~Missing() override { DeleteAllRefsFromMe(); }
    Class_ID ClassID() override { return MISSING_ID; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? ref : nullptr; }
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0)
            ref = t;
    }
    IOResult Save(ISave *isave) override {
        WriteInt(isave, VALUE_CHUNK, value);
        isave->BeginChunk(NAME_CHUNK);
        isave->WriteCString("\xE9t\xE9");
        isave->EndChunk();
        return IO_OK;
    }
};

template <class T>
class TestDesc : public ClassDesc {
public:
    TestDesc(const char *name, Class_ID id) : name(name), id(id) {}
    int IsPublic() override { return 0; }
    void *Create(int) override { return new T; }
    const char *ClassName() override { return name; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return id; }
    const char *Category() override { return ""; }

private:
    const char *name;
    Class_ID id;
};

TestDesc<Leaf> leafDesc("Test Leaf", LEAF_ID);
TestDesc<Node> nodeDesc("Test Node", NODE_ID);

Leaf *NewLeaf(int value) {
    Leaf *leaf = new Leaf;
    leaf->value = value;
    return leaf;
}

Node *NewNode(const char *name, ReferenceTarget *a, ReferenceTarget *b) {
    Node *node = new Node;
    node->name = name;
    node->ReplaceReference(0, a);
    node->ReplaceReference(1, b);
    return node;
}

// ---- file bytes ---------------------------------------------------------------

uint32_t U32At(const Bytes &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

Bytes U32(uint32_t v) {
    return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
}

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Chunk(USHORT id, const Bytes &body) {
    return Bytes{BYTE(id), BYTE(id >> 8)} + U32(uint32_t(body.size() + 6)) + body;
}

Bytes Header(uint32_t type) {
    return Chunk(0xAECF, Chunk(0xAECF, U32(1) + U32(type)));
}

Bytes Record(int id, const Class_ID &cid, const Bytes &data, const std::vector<int> &refs) {
    Bytes ids = U32(uint32_t(refs.size()));
    for (int r : refs)
        ids = ids + U32(uint32_t(r));
    return Chunk(0xFFFE, Chunk(0xFFFD, U32(id) + U32(REF_TARGET_CLASS_ID) + U32(cid.PartA()) + U32(cid.PartB())) +
                             Chunk(0xFFFC, data) + Chunk(0xFFFB, ids));
}

Bytes LeafData(int value) {
    return Chunk(VALUE_CHUNK, U32(uint32_t(value)));
}

// The chunks lying one after another in b between begin and end.
struct Span {
    USHORT id;
    size_t body, end;
};
std::vector<Span> Chunks(const Bytes &b, size_t begin, size_t end) {
    std::vector<Span> out;
    while (begin + 6 <= end) {
        size_t length = U32At(b, begin + 2);
        if (length < 6 || begin + length > end)
            break;
        out.push_back({USHORT(b[begin] | b[begin + 1] << 8), begin + 6, begin + length});
        begin += length;
    }
    return out;
}

class ObjFileTest : public testing::Test {
protected:
    void SetUp() override {
        GetClassDirectory().AddClass(&leafDesc);
        GetClassDirectory().AddClass(&nodeDesc);
        live = 0;
        calls.clear();
        quirks = {};
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        base = std::string(dir) + "objfile_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        for (const std::string &p : made)
            DeleteFileA(p.c_str());
    }

    // A file path of this test's own.
    char *Path(const char *tag = "a") {
        made.push_back(base + "_" + tag + ".bin");
        paths.push_back(made.back());
        return &paths.back()[0];
    }
    static Bytes ReadFile(const char *path) {
        Bytes b;
        if (FILE *f = fopen(path, "rb")) {
            int c;
            while ((c = fgetc(f)) != EOF)
                b.push_back(BYTE(c));
            fclose(f);
        }
        return b;
    }
    char *WriteFile(const Bytes &b, const char *tag = "in") {
        char *p = Path(tag);
        FILE *f = fopen(p, "wb");
        if (!b.empty())
            fwrite(b.data(), 1, b.size(), f);
        fclose(f);
        return p;
    }

    std::string base;
    std::vector<std::string> made;
    std::list<std::string> paths;  // the texts stay where they are
};

// ---- writing ----------------------------------------------------------------

TEST_F(ObjFileTest, HeaderOfATypedFile) {
    char *path = Path();
    IObjSave save;
    ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
    save.Close();
    EXPECT_EQ(ReadFile(path),
              (Bytes{0xCF, 0xAE, 0x14, 0, 0, 0, 0xCF, 0xAE, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0x10, 0x90, 0, 0}));
}

TEST_F(ObjFileTest, EveryObjectIsWrittenOnceAfterWhatItReferences) {
    Leaf *shared = NewLeaf(7);
    Node *inner = NewNode("inner", shared, nullptr);
    Node *root = NewNode("root", inner, shared);
    char *path = Path();
    {
        IObjSave save;
        ASSERT_EQ(save.Save(root, path), IO_OK);  // opens the file untyped
        save.Close();
    }
    EXPECT_FALSE(root->TestAFlag(A_WORK1) || inner->TestAFlag(A_WORK1) || shared->TestAFlag(A_WORK1));
    root->DeleteMe();
    ASSERT_EQ(live, 0);

    Bytes b = ReadFile(path);
    ASSERT_GT(b.size(), 20u);
    EXPECT_EQ(U32At(b, 16), 0x10101010u);
    std::vector<Span> records = Chunks(b, 20, b.size());
    ASSERT_EQ(records.size(), 3u);
    // shared (id 0) first, then inner (id 1; its empty reference takes id 2),
    // the root (id 3) last.
    struct Expect {
        Class_ID cid;
        int id;
        std::vector<uint32_t> refs;
    } expect[] = {{LEAF_ID, 0, {}}, {NODE_ID, 1, {0, 2}}, {NODE_ID, 3, {1, 0}}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(records[r].id, 0xFFFE);
        std::vector<Span> parts = Chunks(b, records[r].body, records[r].end);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0].id, 0xFFFD);
        EXPECT_EQ(parts[1].id, 0xFFFC);
        EXPECT_EQ(parts[2].id, 0xFFFB);
        ASSERT_EQ(parts[0].end - parts[0].body, 16u);
        EXPECT_EQ(U32At(b, parts[0].body), uint32_t(expect[r].id));
        EXPECT_EQ(U32At(b, parts[0].body + 4), REF_TARGET_CLASS_ID);
        EXPECT_EQ(U32At(b, parts[0].body + 8), expect[r].cid.PartA());
        EXPECT_EQ(U32At(b, parts[0].body + 12), expect[r].cid.PartB());
        ASSERT_EQ(parts[2].end - parts[2].body, 4 + 4 * expect[r].refs.size());
        EXPECT_EQ(U32At(b, parts[2].body), expect[r].refs.size());
        for (size_t i = 0; i < expect[r].refs.size(); ++i)
            EXPECT_EQ(U32At(b, parts[2].body + 4 + 4 * i), expect[r].refs[i]);
    }
}

// A lattice in which every node references both nodes of the level below has
// 2^levels paths from the top: each object must be reached once per pass, or
// saving never ends.
TEST_F(ObjFileTest, ALatticeOfSharedNodesIsWrittenOnceEach) {
    const int levels = 40;
    ReferenceTarget *below[2] = {NewLeaf(1), NewLeaf(2)};
    for (int level = 0; level < levels; ++level) {
        ReferenceTarget *a = NewNode("a", below[0], below[1]);
        ReferenceTarget *b = NewNode("b", below[0], below[1]);
        below[0] = a;
        below[1] = b;
    }
    Node *root = NewNode("root", below[0], below[1]);
    char *path = Path();
    {
        IObjSave save;
        ASSERT_EQ(save.Save(root, path), IO_OK);
        save.Close();
    }
    int objects = live;
    root->DeleteMe();
    ASSERT_EQ(live, 0);
    Bytes b = ReadFile(path);
    EXPECT_EQ(Chunks(b, 20, b.size()).size(), size_t(objects));

    IObjLoad load;
    Node *got = dynamic_cast<Node *>(load.Load(path));
    load.Close();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(live, objects);
    Node *a = dynamic_cast<Node *>(got->refs[0]);
    Node *c = dynamic_cast<Node *>(got->refs[1]);
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->refs[0], c->refs[0]);
    EXPECT_EQ(a->refs[1], c->refs[1]);
    got->DeleteMe();
    EXPECT_EQ(live, 0);
}

TEST_F(ObjFileTest, SaveFailures) {
    IObjSave save;
    EXPECT_EQ(save.Open(nullptr, 0x9010), IO_ERROR);
    std::string missingDir = base + "_no such folder\\x.qsa";
    EXPECT_EQ(save.Open(&missingDir[0], 0x9010), IO_ERROR);
    EXPECT_EQ(save.Save(nullptr, Path()), IO_ERROR);

    // An object that cannot save itself fails the file.
    Leaf *leaf = NewLeaf(1);
    leaf->failSave = true;
    Node *root = NewNode("root", leaf, nullptr);
    EXPECT_EQ(save.Save(root, Path("b")), IO_ERROR);
    EXPECT_EQ(save.CurChunkDepth(), 0);
    EXPECT_FALSE(leaf->TestAFlag(A_WORK1));
    save.Close();
    root->DeleteMe();
}

// The file at the path is replaced only by a whole new one: a save that fails,
// or a file left with chunks open, keeps the old file; nothing else is left
// beside it.
TEST_F(ObjFileTest, AFailedSaveKeepsTheOldFile) {
    // A folder of this test's own, so what lies in it is this test's doing.
    std::string folder = base + "_folder\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string file = folder + "settings.qsa";
    char *path = &file[0];
    Node *good = NewNode("good", NewLeaf(3), nullptr);
    {
        IObjSave save;
        ASSERT_EQ(save.Save(good, path), IO_OK);
        save.Close();
    }
    Bytes before = ReadFile(path);
    ASSERT_GT(before.size(), 20u);

    Leaf *leaf = NewLeaf(1);
    leaf->failSave = true;
    Node *bad = NewNode("bad", leaf, nullptr);
    {
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        EXPECT_EQ(save.Save(bad, nullptr), IO_ERROR);
        save.Close();
    }
    EXPECT_EQ(ReadFile(path), before);
    {
        IObjSave save;  // destroyed with a chunk open
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        save.BeginChunk(0x1234);
    }
    EXPECT_EQ(ReadFile(path), before);

    // A save that succeeds replaces it, and only the file itself is in the folder.
    {
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        save.Close();
    }
    EXPECT_EQ(ReadFile(path).size(), 20u);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    std::vector<std::string> names;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(names, std::vector<std::string>{"settings.qsa"});
    DeleteFileA(path);
    RemoveDirectoryA(folder.c_str());
    good->DeleteMe();
    bad->DeleteMe();
}

// Each allocation of a save refused in turn (the names of the files, the walk
// of the graph, the ids, the chunk records): the save answers IO_ERROR and the file there stays as
// it was, or it answers IO_OK with the whole file.
TEST_F(ObjFileTest, ASaveWithoutMemoryFailsAndKeepsTheOldFile) {
    using failing_allocations::SweepMode;
    Node *root = NewNode("root", NewLeaf(3), NewNode("inner", NewLeaf(4), nullptr));
    char *path = Path("refused");
    {
        IObjSave save;
        ASSERT_EQ(save.Save(root, path), IO_OK);
        save.Close();
    }
    const Bytes whole = ReadFile(path), old = {1, 2, 3};
    SweptAllocations hooks;
    hooks.Arm(SweepMode::Count);
    {
        IObjSave save;
        save.Save(root, path);
        save.Close();
    }
    hooks.Disarm();
    long n = hooks.Count();
    ASSERT_GE(n, 3);
    for (long k = 1; k <= n; ++k) {
        WriteFile(old, "refused");
        IOResult res;
        {
            IObjSave save;
            hooks.Arm(SweepMode::Only, k);
            res = save.Save(root, path);
            save.Close();
            hooks.Disarm();
        }
        EXPECT_EQ(ReadFile(path), res == IO_OK ? whole : old) << "k " << k;
    }
    root->DeleteMe();
}

// Whatever allocation of a save finds no memory (that one only, or every one
// from it on), the folder holds the target alone afterwards, as it was or
// whole: no new file is left beside it.
TEST_F(ObjFileTest, ASaveWithoutMemoryLeavesNoFileBesideTheTarget) {
    using failing_allocations::SweepMode;
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string folder = std::string(dir) + "objfile_refused_folder\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string target = folder + "graph.qsa";
    auto names = [&folder] {
        std::vector<std::string> all;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    all.push_back(found.cFileName);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        return all;
    };
    Node *root = NewNode("root", NewLeaf(3), NewNode("inner", NewLeaf(4), nullptr));
    SweptAllocations hooks;
    hooks.Arm(SweepMode::Count);
    {
        IObjSave save;
        save.Save(root, &target[0]);
        save.Close();
    }
    hooks.Disarm();
    long n = hooks.Count();
    ASSERT_GE(n, 3);
    for (long k = 1; k <= n; ++k) {
        {
            IObjSave save;
            hooks.Arm(SweepMode::Only, k);
            save.Save(root, &target[0]);
            save.Close();
            hooks.Disarm();
        }
        EXPECT_EQ(names(), std::vector<std::string>{"graph.qsa"}) << "k " << k;
    }
    for (const std::string &name : names())
        DeleteFileA((folder + name).c_str());
    RemoveDirectoryA(folder.c_str());
    root->DeleteMe();
}

TEST_F(ObjFileTest, TextsAreUnitsWithoutEndCutAt255) {
    char *path = Path();
    std::wstring longText(300, L'w');
    Bytes raw300;
    for (int i = 0; i < 300; ++i)
        raw300 = raw300 + Bytes{BYTE('a' + i % 26), 0};
    {
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        save.BeginChunk(1);
        EXPECT_EQ(save.WriteCString("abc"), IO_OK);
        save.EndChunk();
        save.BeginChunk(2);
        EXPECT_EQ(save.WriteWString(longText.c_str()), IO_OK);
        save.EndChunk();
        save.BeginChunk(3);
        EXPECT_EQ(save.WriteWString("\xE9x"), IO_OK);
        save.EndChunk();
        save.BeginChunk(4);
        save.Write(raw300.data(), ULONG(raw300.size()), nullptr);
        save.EndChunk();
        save.Close();
    }
    Bytes b = ReadFile(path);
    std::vector<Span> c = Chunks(b, 20, b.size());
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(Bytes(b.begin() + c[0].body, b.begin() + c[0].end), (Bytes{'a', 0, 'b', 0, 'c', 0}));
    EXPECT_EQ(c[1].end - c[1].body, 510u);
    EXPECT_EQ(Bytes(b.begin() + c[2].body, b.begin() + c[2].end),
              (Bytes{0xE9, 0xFF, 'x', 0}));  // widened with its sign

    IObjLoad load;
    ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
    wchar_t *wide = nullptr;
    char *narrow = nullptr;
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.ReadCStringChunk(&wide), IO_OK);
    EXPECT_EQ(std::wstring(wide), L"abc");
    load.CloseChunk();
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.ReadWStringChunk(&wide), IO_OK);
    EXPECT_EQ(std::wstring(wide), std::wstring(255, L'w'));
    load.CloseChunk();
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.ReadCStringChunk(&narrow), IO_OK);
    EXPECT_STREQ(narrow, "\xE9x");  // the low byte of each unit
    load.CloseChunk();
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.ReadWStringChunk(&narrow), IO_OK);
    EXPECT_EQ(strlen(narrow), 255u);
    EXPECT_EQ(std::string(narrow, 3), "abc");
    load.CloseChunk();
    EXPECT_EQ(load.OpenChunk(), IO_ERROR);  // the end of the file
    load.Close();
}

// ---- reading ----------------------------------------------------------------

TEST_F(ObjFileTest, LoadRelinksSharedObjectsAndRunsCallbacksInOrder) {
    Leaf *shared = NewLeaf(7);
    Node *inner = NewNode("inner", shared, nullptr);
    Node *root = NewNode("root", inner, shared);
    shared->buddy = root;  // written before root: its back-patch waits
    char *path = Path();
    {
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        ASSERT_EQ(save.Save(root, nullptr), IO_OK);
        save.Close();
    }
    root->DeleteMe();
    ASSERT_EQ(live, 0);

    IObjLoad load;
    unsigned long type = 0;
    ASSERT_EQ(load.Open(path, 0x9010, &type), IO_OK);
    EXPECT_EQ(type, 0x9010u);
    ReferenceTarget *got = load.Load(nullptr);
    EXPECT_EQ(load.CurChunkDepth(), 0);
    load.Close();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(live, 3);
    Node *r = dynamic_cast<Node *>(got);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "root");
    Node *i = dynamic_cast<Node *>(r->refs[0]);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->name, "inner");
    Leaf *s = dynamic_cast<Leaf *>(r->refs[1]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(i->refs[0], s);  // one object, referenced twice
    EXPECT_EQ(i->refs[1], nullptr);
    EXPECT_EQ(s->value, 7);
    EXPECT_EQ(s->buddy, r);
    EXPECT_EQ(s->GetDependents().size(), 2u);
    EXPECT_EQ(calls, (std::vector<std::string>{"inner linked", "root linked"}));
    r->DeleteMe();
    EXPECT_EQ(live, 0);
}

// Objects of a file that nothing holds (records a damaged file left without
// a holder) go once the load is complete, with what they alone hold; their
// post-load steps run first. The root and what it holds stay.
TEST_F(ObjFileTest, ObjectsThatNothingHoldsGoAfterTheLoad) {
    Leaf *shared = NewLeaf(3);
    Node *orphan = NewNode("orphan", NewLeaf(1), shared);
    Node *root = NewNode("root", NewLeaf(2), shared);
    char *path = Path();
    {
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        ASSERT_EQ(save.Save(orphan, nullptr), IO_OK);
        ASSERT_EQ(save.Save(root, nullptr), IO_OK);
        save.Close();
    }
    orphan->DeleteMe();
    root->DeleteMe();
    ASSERT_EQ(live, 0);

    IObjLoad load;
    ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
    ReferenceTarget *got = load.Load(nullptr);
    load.Close();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"orphan linked", "root linked"}));
    EXPECT_EQ(live, 3) << "the root, its own leaf and the shared one";
    Node *r = dynamic_cast<Node *>(got);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(dynamic_cast<Leaf *>(r->refs[1]), nullptr);
    EXPECT_EQ(static_cast<Leaf *>(r->refs[1])->value, 3);
    EXPECT_EQ(r->refs[1]->GetDependents().size(), 1u);
    r->DeleteMe();
    EXPECT_EQ(live, 0);
}

// Callbacks run by priority, registration order within one: the root's repair
// (registered last) runs before the callbacks registered before it.
TEST_F(ObjFileTest, CallbacksOfLowerPriorityRunFirst) {
    Leaf *leaf = NewLeaf(1);
    Node *a = NewNode("a", leaf, nullptr);
    Node *b = NewNode("b", leaf, nullptr);
    Node *root = NewNode("!root", a, b);
    char *path = Path();
    {
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        ASSERT_EQ(save.Save(root, nullptr), IO_OK);
        save.Close();
    }
    root->DeleteMe();
    IObjLoad load;
    unsigned long type = 0;
    ASSERT_EQ(load.Open(path, 0x9010, &type), IO_OK);
    ReferenceTarget *got = load.Load(nullptr);
    load.Close();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"!root linked", "a linked", "b linked"}));
    got->DeleteMe();
    EXPECT_EQ(live, 0);
}

TEST_F(ObjFileTest, UnknownClassSurvivesLoadAndSaveByteForByte) {
    Missing *missing = new Missing;
    missing->value = 42;
    missing->ReplaceReference(0, NewLeaf(5));
    Node *root = NewNode("root", missing, nullptr);
    char *first = Path("first");
    {
        IObjSave save;
        ASSERT_EQ(save.Open(first, 0x9010), IO_OK);
        ASSERT_EQ(save.Save(root, nullptr), IO_OK);
        save.Close();
    }
    root->DeleteMe();
    ASSERT_EQ(live, 0);

    IObjLoad load;
    ASSERT_EQ(load.Open(first, 0x9010, nullptr), IO_OK);
    Node *got = dynamic_cast<Node *>(load.Load(nullptr));
    load.Close();
    ASSERT_NE(got, nullptr);
    ReferenceTarget *stand = got->refs[0];
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->ClassID(), PLACEHOLDER_CLASS_ID);
    EXPECT_EQ(stand->SuperClassID(), REF_TARGET_CLASS_ID);
    IPlaceholder *ph = static_cast<IPlaceholder *>(stand->GetInterface(I_PLACEHOLDER));
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(ph->MissingClassID(), MISSING_ID);
    ASSERT_EQ(stand->NumRefs(), 1);
    Leaf *leaf = dynamic_cast<Leaf *>(stand->GetReference(0));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 5);

    char *second = Path("second");
    {
        IObjSave save;
        ASSERT_EQ(save.Open(second, 0x9010), IO_OK);
        ASSERT_EQ(save.Save(got, nullptr), IO_OK);
        save.Close();
    }
    EXPECT_EQ(ReadFile(second), ReadFile(first));
    got->DeleteMe();
    EXPECT_EQ(live, 0);
}

TEST_F(ObjFileTest, OpenChecksTheHeader) {
    Bytes record = Record(0, LEAF_ID, LeafData(1), {});
    Bytes shortInner = Chunk(0xAECF, Chunk(0xAECF, U32(1)));
    struct Case {
        const char *name;
        Bytes file;
        unsigned long expected;
        IOResult answer;
        unsigned long actual;  // 0: left alone
    } cases[] = {
        {"typed", Header(0x9010) + record, 0x9010, IO_OK, 0x9010},
        {"other type", Header(0x9010) + record, 0x8010, IO_WRONG_TYPE, 0x9010},
        {"no type word", shortInner + record, OBJFILE_UNTYPED, IO_OK, OBJFILE_UNTYPED},
        {"no type word, typed expected", shortInner + record, 0x9010, IO_WRONG_TYPE, OBJFILE_UNTYPED},
        {"no version word", Chunk(0xAECF, Chunk(0xAECF, Bytes())) + record, OBJFILE_UNTYPED, IO_ERROR, 0},
        {"first chunk not a header", Chunk(0xAECE, Chunk(0xAECF, U32(1) + U32(0x9010))) + record, 0x9010, IO_ERROR, 0},
        {"inner chunk not a header", Chunk(0xAECF, Chunk(0x1234, U32(1) + U32(0x9010))) + record, 0x9010, IO_ERROR, 0},
        {"header longer than the file", Bytes{0xCF, 0xAE, 0xFF, 0xFF, 0, 0} + Chunk(0xAECF, U32(1)), 0x9010, IO_ERROR,
         0},
        {"empty file", Bytes(), 0x9010, IO_ERROR, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *path = WriteFile(c.file, c.name);
        IObjLoad load;
        unsigned long actual = 0;
        EXPECT_EQ(load.Open(path, c.expected, &actual), c.answer);
        EXPECT_EQ(actual, c.actual);
        // Only a good open leaves the file open: Load then reads the record;
        // else it has no file and no path and answers null (without a message).
        ReferenceTarget *got = load.Load(nullptr);
        EXPECT_EQ(got != nullptr, c.answer == IO_OK);
        if (got)
            got->DeleteMe();
        load.Close();
    }
    IObjLoad load;
    std::string missing = base + "_no such folder\\x.qsa";
    EXPECT_EQ(load.Open(&missing[0], 0x9010, nullptr), IO_ERROR);
    EXPECT_EQ(load.Open(nullptr, 0x9010, nullptr), IO_ERROR);
    EXPECT_EQ(load.Load(&missing[0]), nullptr);
    EXPECT_EQ(live, 0);
}

// Lengths read from a file are checked where a chunk is opened: a length of 0
// or below the header's size, or one that reaches past the enclosing chunk or
// the end of the file, is an error, never a loop or a huge read.
TEST_F(ObjFileTest, ChunkLengthsAreChecked) {
    Bytes head = Header(OBJFILE_UNTYPED);
    auto Raw = [](USHORT id, uint32_t length, const Bytes &body) {
        return Bytes{BYTE(id), BYTE(id >> 8)} + U32(length) + body;
    };
    struct Case {
        const char *name;
        Bytes chunks;
        int depth;  // the chunk that fails to open is opened at this depth
    } cases[] = {
        {"length 0", Raw(0xFFFE, 0, U32(0)), 0},
        {"length below 6", Raw(0xFFFE, 3, U32(0)), 0},
        {"past the end of the file", Raw(0xFFFE, 0xFFFFFFF0, U32(0)), 0},
        {"child longer than its parent", Chunk(0xFFFE, Raw(0xFFFD, 40, U32(0) + U32(0))), 1},
        {"child of length 0", Chunk(0xFFFE, Raw(0xFFFD, 0, U32(0))), 1},
        {"header cut by its parent's end", Chunk(0xFFFE, Bytes{0xFD, 0xFF, 6}), 1},
        {"half a header at the end", Bytes{0xFE, 0xFF, 6}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IObjLoad load;
        ASSERT_EQ(load.Open(WriteFile(head + c.chunks, c.name), OBJFILE_UNTYPED, nullptr), IO_OK);
        for (int d = 0; d < c.depth; ++d)
            ASSERT_EQ(load.OpenChunk(), IO_OK);
        EXPECT_EQ(load.OpenChunk(), IO_ERROR);
        EXPECT_EQ(load.CurChunkDepth(), c.depth);
        for (int d = 0; d < c.depth; ++d)
            EXPECT_EQ(load.CloseChunk(), IO_OK);
        load.Close();
    }
}

TEST_F(ObjFileTest, ChunkWalkAndPeek) {
    Bytes file = Header(OBJFILE_UNTYPED) +
                 Chunk(0xFFFE, Chunk(0xFFFC, Chunk(0x10, U32(99)) + Chunk(0x11, {})) + Chunk(0xFFFB, U32(0)));
    IObjLoad load;
    ASSERT_EQ(load.Open(WriteFile(file), OBJFILE_UNTYPED, nullptr), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 0);
    EXPECT_EQ(load.CurChunkLength(), 0u);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.PeekNextChunkID(), 0);  // a record alone
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 0xFFFC);
    EXPECT_EQ(load.PeekNextChunkID(), 0);  // the record and its data chunk: not yet an object's own chunk
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 0x10);
    EXPECT_EQ(load.CurChunkLength(), 4u);
    EXPECT_EQ(load.PeekNextChunkID(), 0x11);
    int v = 0;
    EXPECT_EQ(ReadInt(&load, &v), IO_OK);  // the peek left the place as it was
    EXPECT_EQ(v, 99);
    BYTE more;
    EXPECT_EQ(load.Read(&more, 1, nullptr), IO_END);  // past the chunk's end
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 0x11);
    EXPECT_EQ(load.PeekNextChunkID(), 0);  // the last one
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    EXPECT_EQ(load.OpenChunk(), IO_END);
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 0xFFFB);
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    EXPECT_EQ(load.CloseChunk(), IO_ERROR);  // none open
    EXPECT_EQ(load.CurChunkDepth(), 0);
    load.Close();
}

TEST_F(ObjFileTest, BackpatchesAndAddresses) {
    IObjLoad load;
    void *early = nullptr;
    load.RecordBackpatch(4, &early);  // before any file: waits
    char *path = WriteFile(Header(OBJFILE_UNTYPED) + Record(4, LEAF_ID, LeafData(3), {}));
    ASSERT_EQ(load.Open(path, OBJFILE_UNTYPED, nullptr), IO_OK);  // Open forgets it
    void *late = nullptr;
    load.RecordBackpatch(4, &late);
    ReferenceTarget *got = load.Load(nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(early, nullptr);
    EXPECT_EQ(late, got);
    EXPECT_EQ(load.GetAddr(4), got);
    EXPECT_EQ(load.GetAddr(5), nullptr);
    void *now = nullptr;
    load.RecordBackpatch(4, &now);
    EXPECT_EQ(now, got);
    load.Close();
    got->DeleteMe();
}

// ---- what the user is told ------------------------------------------------------

typedef std::vector<std::pair<std::string, std::string>> Boxes;  // caption, text

Boxes Seen(const DialogAnswerer &answer) {
    Boxes out;
    for (const DialogAnswerer::Seen &d : answer.Dialogs())
        out.push_back({d.caption, d.text});
    return out;
}

Bytes Units(const char *text) {
    Bytes b;
    for (; *text; ++text)
        b = b + Bytes{BYTE(*text), 0};
    return b;
}

Bytes RecordWith(int id, SClass_ID sid, const Class_ID &cid, const Bytes &data, const Bytes &refs) {
    return Chunk(0xFFFE, Chunk(0xFFFD, U32(id) + U32(sid) + U32(cid.PartA()) + U32(cid.PartB())) + Chunk(0xFFFC, data) +
                             Chunk(0xFFFB, refs));
}

Bytes RawChunk(USHORT id, uint32_t length, const Bytes &body) {
    return Bytes{BYTE(id), BYTE(id >> 8)} + U32(length) + body;
}

// Where chunks start, where their bodies start and where they end, at every
// level a chunk walk finds, below begin..end.
void Boundaries(const Bytes &b, size_t begin, size_t end, std::set<size_t> &out) {
    for (const Span &c : Chunks(b, begin, end)) {
        out.insert(c.body - 6);
        out.insert(c.body);
        out.insert(c.end);
        Boundaries(b, c.body, c.end, out);
    }
}

// A damaged file is refused as a whole: one message, no object left behind, no
// chunk left open, and no hang (every case runs under the test's time limit).
class ObjFileRefusalTest : public ObjFileTest {
protected:
    void ExpectRefused(const std::string &name, const Bytes &file) {
        SCOPED_TRACE(name);
        IObjLoad load;
        ASSERT_EQ(load.Open(WriteFile(file, "bad"), 0x9010, nullptr), IO_OK);
        DialogAnswerer answer;
        EXPECT_EQ(load.Load(nullptr), nullptr);
        EXPECT_EQ(Seen(answer), (Boxes{{"File Load", "Load Failed !"}}));
        EXPECT_EQ(live, 0);
        EXPECT_EQ(load.CurChunkDepth(), 0);
        load.Close();
        EXPECT_EQ(answer.Dialogs().size(), 1u);
    }

    Bytes head = Header(0x9010);
    Bytes leaf = Record(0, LEAF_ID, LeafData(1), {});
    Bytes node = Record(1, NODE_ID, Chunk(NAME_CHUNK, Units("n")), {0, 2});
};

TEST_F(ObjFileRefusalTest, MalformedRecords) {
    Bytes cls = U32(0) + U32(REF_TARGET_CLASS_ID) + U32(LEAF_ID.PartA()) + U32(LEAF_ID.PartB());
    Bytes nodeClass = U32(REF_TARGET_CLASS_ID) + U32(NODE_ID.PartA()) + U32(NODE_ID.PartB());
    struct Case {
        const char *name;
        Bytes file;
    } cases[] = {
        {"a second top-level chunk that is not a record", head + leaf + Chunk(0x1234, U32(0))},
        {"a record of length 0", head + leaf + RawChunk(0xFFFE, 0, U32(0))},
        {"a record of length 3", head + leaf + RawChunk(0xFFFE, 3, U32(0))},
        {"a record past the end of the file", head + leaf + RawChunk(0xFFFE, 4000, leaf)},
        {"a class chunk longer than its record", head + Chunk(0xFFFE, RawChunk(0xFFFD, 100, cls))},
        {"a class chunk of 8 bytes",
         head + Chunk(0xFFFE, Chunk(0xFFFD, U32(0) + U32(REF_TARGET_CLASS_ID)) + Chunk(0xFFFC, LeafData(1)))},
        {"data before the class", head + Chunk(0xFFFE, Chunk(0xFFFC, LeafData(1)) + Chunk(0xFFFD, cls))},
        {"an object chunk longer than the object's data",
         head + Record(0, LEAF_ID, RawChunk(VALUE_CHUNK, 100, U32(1)), {})},
        {"more references than the object has", head + leaf + Record(1, NODE_ID, {}, {0, 0, 0})},
        {"a reference count beyond its chunk",
         head + leaf + RecordWith(1, REF_TARGET_CLASS_ID, NODE_ID, {}, U32(2) + U32(0))},
        {"a placeholder with a huge reference count",
         head + RecordWith(0, REF_TARGET_CLASS_ID, MISSING_ID, {}, U32(0x7FFFFFFF))},
        {"a negative reference count", head + leaf + RecordWith(1, REF_TARGET_CLASS_ID, NODE_ID, {}, U32(0xFFFFFFFF))},
        {"a class that is not a reference target", head + RecordWith(0, UTILITY_CLASS_ID, LEAF_ID, {}, U32(0))},
        {"references before the class",
         head + leaf +
             Chunk(0xFFFE, Chunk(0xFFFB, U32(1) + U32(0)) + Chunk(0xFFFD, U32(1) + nodeClass) +
                               Chunk(0xFFFC, Chunk(NAME_CHUNK, Units("n"))))},
        {"a record without its data",
         head + leaf + Chunk(0xFFFE, Chunk(0xFFFD, U32(1) + nodeClass) + Chunk(0xFFFB, U32(1) + U32(0)))},
        {"a second class in a record",
         head + Chunk(0xFFFE, Chunk(0xFFFD, cls) + Chunk(0xFFFD, cls) + Chunk(0xFFFC, LeafData(1)))},
        {"a second data chunk in a record",
         head + Chunk(0xFFFE, Chunk(0xFFFD, cls) + Chunk(0xFFFC, LeafData(1)) + Chunk(0xFFFC, LeafData(2)))},
        // The root comes last and nothing holds it: a last record that another
        // holds is a part of the graph, and the root's place was lost.
        {"the last record held by an earlier one",
         head + Record(1, NODE_ID, Chunk(NAME_CHUNK, Units("n")), {0}) + leaf},
        {"references that close a loop",
         head + Record(1, NODE_ID, {}, {2}) + Record(2, NODE_ID, {}, {1}) + Record(3, NODE_ID, {}, {1})},
        {"a second reference list in a record",
         head + leaf +
             Chunk(0xFFFE, Chunk(0xFFFD, U32(1) + U32(REF_TARGET_CLASS_ID) + U32(MISSING_ID.PartA()) +
                                             U32(MISSING_ID.PartB())) +
                               Chunk(0xFFFC, {}) + Chunk(0xFFFB, U32(1) + U32(0)) + Chunk(0xFFFB, U32(1) + U32(0))) +
             Record(2, NODE_ID, {}, {0})},
    };
    for (const Case &c : cases)
        ExpectRefused(c.name, c.file);
}

// After its class, a record's references may come before its data; a
// reference to a record further on is linked once every record is read. The
// objects then get their references as in a file in writing order, each after
// those it references (the post-load steps see them all).
TEST_F(ObjFileTest, ReferencesBeforeTheDataAndToLaterRecordsAreLinked) {
    Bytes nodeClass = U32(REF_TARGET_CLASS_ID) + U32(NODE_ID.PartA()) + U32(NODE_ID.PartB());
    Bytes file = Header(0x9010) + Record(0, LEAF_ID, LeafData(4), {}) +
                 // "inner" names leaf 0 and leaf 2, which comes after it; its
                 // references come before its data.
                 Chunk(0xFFFE, Chunk(0xFFFD, U32(1) + nodeClass) + Chunk(0xFFFB, U32(2) + U32(0) + U32(2)) +
                                   Chunk(0xFFFC, Chunk(NAME_CHUNK, Units("inner")))) +
                 Record(2, LEAF_ID, LeafData(5), {}) + Record(3, NODE_ID, Chunk(NAME_CHUNK, Units("root")), {1, 7});
    IObjLoad load;
    ASSERT_EQ(load.Open(WriteFile(file), 0x9010, nullptr), IO_OK);
    Node *root = dynamic_cast<Node *>(load.Load(nullptr));
    load.Close();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "root");
    EXPECT_EQ(root->refs[1], nullptr);  // no record carries id 7
    Node *inner = dynamic_cast<Node *>(root->refs[0]);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->name, "inner");
    Leaf *first = dynamic_cast<Leaf *>(inner->refs[0]), *later = dynamic_cast<Leaf *>(inner->refs[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(first->value, 4);
    EXPECT_EQ(later->value, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"inner linked", "root linked"}));
    EXPECT_EQ(live, 4);
    root->DeleteMe();
    EXPECT_EQ(live, 0);
}

// Memory that runs out in the reader, at any size: the load either answers
// the graph whole, its post-load steps all run, or is refused with nothing
// left behind; it never loads with a step or a reference lost.
TEST_F(ObjFileTest, MemoryRunningOutLoadsTheGraphWholeOrNothing) {
    Leaf *shared = NewLeaf(7);
    Node *inner = NewNode("inner", shared, nullptr);
    Node *root = NewNode("root", inner, shared);
    shared->buddy = root;
    char *path = Path();
    {
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        ASSERT_EQ(save.Save(root, nullptr), IO_OK);
        save.Close();
    }
    root->DeleteMe();
    ASSERT_EQ(live, 0);
    struct Way {
        std::vector<size_t> sizes;
        size_t from;
    };
    std::vector<Way> ways;
    for (size_t s = 1; s <= 160; ++s)
        ways.push_back({{s}, SIZE_MAX});
    for (size_t from : {size_t(4096)})
        ways.push_back({{}, from});
    int refused = 0;
    for (const Way &w : ways) {
        SCOPED_TRACE(w.sizes.empty() ? "from " + std::to_string(w.from) : "size " + std::to_string(w.sizes[0]));
        calls.clear();
        DialogAnswerer answer;
        IObjLoad load;
        ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
        ReferenceTarget *got;
        {
            FailingModuleAllocations fail("vantor.dlu", w.sizes, w.from);
            got = load.Load(nullptr);
        }
        EXPECT_EQ(load.CurChunkDepth(), 0);
        load.Close();
        if (!got) {
            ++refused;
            EXPECT_EQ(live, 0);
            EXPECT_EQ(Seen(answer), (Boxes{{"File Load", "Load Failed !"}}));
            continue;
        }
        Node *r = dynamic_cast<Node *>(got);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(live, 3);
        EXPECT_EQ(calls, (std::vector<std::string>{"inner linked", "root linked"}));
        Node *i = dynamic_cast<Node *>(r->refs[0]);
        Leaf *s = dynamic_cast<Leaf *>(r->refs[1]);
        if (i && s) {
            EXPECT_EQ(i->refs[0], s);
            EXPECT_EQ(s->buddy, r);
        } else {
            ADD_FAILURE() << "a reference lost";
        }
        r->DeleteMe();
        EXPECT_EQ(live, 0);
        live = 0;
    }
    EXPECT_GT(refused, 0);

    // No memory to keep a node's post-load step: the load cannot answer the
    // graph with that step never run.
    calls.clear();
    quirks.noMemoryToRegister = true;
    IObjLoad load;
    ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
    DialogAnswerer answer;
    ReferenceTarget *got = load.Load(nullptr);
    load.Close();
    quirks.noMemoryToRegister = false;
    if (got) {
        EXPECT_EQ(calls, (std::vector<std::string>{"inner linked", "root linked"})) << "loaded with its steps lost";
        got->DeleteMe();
    } else {
        EXPECT_EQ(Seen(answer), (Boxes{{"File Load", "Load Failed !"}}));
    }
    EXPECT_EQ(live, 0);
}

TEST_F(ObjFileRefusalTest, TruncatedFiles) {
    Bytes good = head + leaf + node;
    std::set<size_t> cuts;
    Boundaries(good, head.size(), good.size(), cuts);
    for (size_t between : {head.size(), head.size() + leaf.size(), good.size()})
        cuts.erase(between);  // between records the file is whole
    for (size_t cut : cuts)
        ExpectRefused("cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut));

    for (size_t size : {good.size(), head.size() + leaf.size()}) {
        IObjLoad load;
        ASSERT_EQ(load.Open(WriteFile(Bytes(good.begin(), good.begin() + size), "good"), 0x9010, nullptr), IO_OK);
        ReferenceTarget *got = load.Load(nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->ClassID(), size == good.size() ? NODE_ID : LEAF_ID);
        load.Close();
        got->DeleteMe();
    }
}

TEST_F(ObjFileTest, UnbalancedChunksAreEndedWithAMessage) {
    const Boxes saveBox{{"Write File", "BeginChunk to EndChunk is NOT balanced!"}};
    const Boxes loadBox{{"Load File", "OpenChunk to CloseChunk is NOT balanced!"}};
    Leaf *leaf = NewLeaf(9);
    leaf->leaveOpen = true;  // its Save leaves its value chunk open
    Node *root = NewNode("root", leaf, nullptr);
    char *path = Path();
    {
        DialogAnswerer answer;
        IObjSave save;
        ASSERT_EQ(save.Open(path, 0x9010), IO_OK);
        EXPECT_EQ(save.Save(root, nullptr), IO_OK);
        save.Close();
        EXPECT_EQ(Seen(answer), saveBox);
    }
    root->DeleteMe();
    {
        // The chunk was ended where the object stopped: the file reads back whole.
        DialogAnswerer answer;
        IObjLoad load;
        ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
        Node *got = dynamic_cast<Node *>(load.Load(nullptr));
        ASSERT_NE(got, nullptr);
        Leaf *l = dynamic_cast<Leaf *>(got->refs[0]);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->value, 9);
        EXPECT_TRUE(answer.Dialogs().empty());
        got->DeleteMe();
    }
    {
        // An object whose Load leaves a chunk open: the rest of the file is
        // still read from the right place.
        DialogAnswerer answer;
        IObjLoad load;
        ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
        quirks.leaveOpen = true;
        Node *got = dynamic_cast<Node *>(load.Load(nullptr));
        quirks.leaveOpen = false;
        EXPECT_EQ(Seen(answer), loadBox);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->name, "root");
        EXPECT_NE(got->refs[0], nullptr);
        got->DeleteMe();
    }
    {
        DialogAnswerer answer;
        IObjLoad load;
        ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
        ASSERT_EQ(load.OpenChunk(), IO_OK);
        load.Close();
        EXPECT_EQ(Seen(answer), loadBox);
    }
    char *other = Path("b");
    {
        DialogAnswerer answer;
        IObjSave save;
        ASSERT_EQ(save.Open(other, 0x9010), IO_OK);
        save.BeginChunk(0x77);
        save.Close();
        EXPECT_EQ(Seen(answer), saveBox);
    }
    Bytes b = ReadFile(other);
    ASSERT_EQ(b.size(), 26u);
    EXPECT_EQ(Bytes(b.begin() + 20, b.end()), (Bytes{0x77, 0, 6, 0, 0, 0}));
}

// Data and sub-chunks in the wrong kind of chunk: a message, and the operation
// goes on.
TEST_F(ObjFileTest, ChunkMisuseIsToldAndDone) {
    char *path = Path();
    {
        DialogAnswerer answer;
        IObjSave save;
        ASSERT_EQ(save.Open(path, OBJFILE_UNTYPED), IO_OK);
        save.BeginChunk(1);
        save.BeginChunk(2);
        save.EndChunk();  // 1 holds chunks now
        EXPECT_EQ(save.Write("abcd", 4, nullptr), IO_OK);
        EXPECT_EQ(Seen(answer), (Boxes{{"Write File", "You want to write datas in a subchunk!"}}));
        save.BeginChunk(3);
        save.Write("efgh", 4, nullptr);  // 3 holds data
        save.BeginChunk(4);
        EXPECT_EQ(Seen(answer).back(),
                  (std::pair<std::string, std::string>{"Write File", "You want to begin a subchunk in a datachunk!"}));
        save.EndChunk();
        save.EndChunk();
        save.EndChunk();
        save.Close();
        EXPECT_EQ(answer.Dialogs().size(), 2u);
    }
    EXPECT_EQ(ReadFile(path).size(), 20u + 6 + 6 + 4 + 6 + 4 + 6);

    DialogAnswerer answer;
    IObjLoad load;
    ASSERT_EQ(load.Open(path, OBJFILE_UNTYPED, nullptr), IO_OK);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    load.CloseChunk();
    char got[5] = {};
    EXPECT_EQ(load.Read(got, 4, nullptr), IO_OK);
    EXPECT_STREQ(got, "abcd");
    EXPECT_EQ(Seen(answer), (Boxes{{"Load File", "You want to read datas from a subchunk!"}}));
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 3);
    EXPECT_EQ(load.Read(got, 4, nullptr), IO_OK);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 4);
    EXPECT_EQ(Seen(answer).back(),
              (std::pair<std::string, std::string>{"Load File", "You want to open a subchunk in a datachunk!"}));
    EXPECT_EQ(answer.Dialogs().size(), 2u);
    load.CloseChunk();
    load.CloseChunk();
    load.CloseChunk();
    load.Close();
}

TEST_F(ObjFileTest, ObsoleteDataIsToldOnce) {
    const Boxes obsoleteBox{{"File Load", "Obsolete data format found : Please re-save file"}};
    char *path = WriteFile(Header(0x9010) + Record(0, LEAF_ID, LeafData(1), {}));
    quirks.obsolete = true;
    for (unsigned long flags : {3ul, 0ul}) {
        SCOPED_TRACE(flags);
        DialogAnswerer answer;
        IObjLoad load;
        load.SetFlags(flags);
        ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
        ReferenceTarget *got = load.Load(nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(Seen(answer), flags ? obsoleteBox : Boxes());
        answer.Clear();
        load.DisplayWarnings(nullptr);
        EXPECT_EQ(Seen(answer), obsoleteBox);
        load.Close();
        got->DeleteMe();
    }
    quirks.obsolete = false;
    DialogAnswerer answer;
    IObjLoad load;
    ASSERT_EQ(load.Open(path, 0x9010, nullptr), IO_OK);
    ReferenceTarget *got = load.Load(nullptr);
    load.DisplayWarnings(nullptr);
    EXPECT_TRUE(answer.Dialogs().empty());
    load.Close();
    if (got)
        got->DeleteMe();
}

}  // namespace
