/*
 * Builds the object graphs and host scenes that the fuzz readers save as seeds, and walks a loaded
 * graph to read what is in it. RegisterFuzzClasses fills the class directory, RichGraph then hangs
 * blocks, maps and controllers on a Carrier, and AddHostScene makes nodes, materials and space
 * warps through the host interface. The variant number scales values in both, so that two variants
 * give different data of much the same shape. After a load, ReadGraph follows references and child
 * nodes from the root and returns the first fault as text, or an empty string. The last functions
 * hand out temporary paths and move whole files to and from memory.
 */
#include "FuzzScene.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "host/camera.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "host/defaultscene.h"
#include "host/geomobject.h"
#include "host/hostparamblock.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"
#include "host/mesh.h"
#include "host/mtl.h"
#include "host/multimtl.h"
#include "host/patternmaps.h"
#include "host/scanline.h"
#include "host/spacewarp.h"
#include "host/stdmat.h"
#include "host/stdmaps.h"
#include "vantor/core/BOOLControl.h"
#include "support/chunk_bytes.h"
#include "vantor/core/LegacyParamBlock.h"

namespace {

const USHORT kCountChunk = 1;
// A count read from a mutated file is checked against this before it sizes a vector: 256 is
// accepted, 257 is refused, and four damaged bytes cannot ask for billions of slots.
const ULONG kMostRefs = 256;

// A plug-in object that holds any number of references and saves their count.
class Carrier : public Object {
public:
    static Class_ID ID() { return Class_ID(0x7E10, 0x0F01); }
    Class_ID ClassID() override { return ID(); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::string GetClassName() override { return "Fuzz Carrier"; }
    // The references are dropped here and not left to the base class: once this destructor has
    // ended, refs is gone and virtual calls no longer reach the overrides above.
    ~Carrier() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return int(refs.size()); }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < NumRefs() ? refs[i] : nullptr; }
    // An index outside the current size is ignored, so the slots must exist before references are
    // put in them; Hold and Load both see to that.
    void SetReference(int i, RefTargetHandle t) override {
        if (i >= 0 && i < NumRefs())
            refs[i] = t;
    }
    // The null slot is pushed first so that the new index is already below NumRefs() when the
    // reference is set. Holding the same target twice gives it two slots.
    void Hold(ReferenceTarget *t) {
        refs.push_back(nullptr);
        ReplaceReference(NumRefs() - 1, t);
    }
    // Only the number of slots is written, not what they hold; Load needs it to make the same
    // number of slots again.
    IOResult Save(ISave *isave) override {
        Bytes b = U32(uint32_t(refs.size()));
        ULONG n = 0;
        isave->BeginChunk(kCountChunk);
        IOResult res = isave->Write(b.data(), ULONG(b.size()), &n);
        isave->EndChunk();
        return res;
    }
    IOResult Load(ILoad *iload) override {
        IOResult res;
        // Chunks with another id are opened and closed unread, so unknown ones do not fail the
        // load. The loop ends on the first result other than IO_OK.
        while ((res = iload->OpenChunk()) == IO_OK) {
            BYTE b[4];
            ULONG n = 0;
            if (iload->CurChunkID() == kCountChunk) {
                if (iload->Read(b, 4, &n) != IO_OK || n != 4)
                    return IO_ERROR;
                // The lowest byte comes first: 2C 01 00 00 gives 300, which is above the limit and
                // refused. The top byte is widened before its shift, because as an int a value of
                // 0x80 or more would overflow into the sign.
                ULONG count = b[0] | b[1] << 8 | b[2] << 16 | ULONG(b[3]) << 24;
                if (count > kMostRefs)
                    return IO_ERROR;
                // All slots start null. If a file has several count chunks, the last one decides
                // and clears the slots again.
                refs.assign(count, nullptr);
            }
            iload->CloseChunk();
        }
        // IO_END is the normal end of the chunks and counts as success; any other result is passed
        // on.
        return res == IO_END ? IO_OK : res;
    }
    RefTargetHandle Clone(RemapDir &remap) override { return new Carrier; }
    std::vector<ReferenceTarget *> refs;
};

// A texture map that keeps its name.
class NamedMap : public Texmap {
public:
    static Class_ID ID() { return Class_ID(0x7E10, 0x0F02); }
    Class_ID ClassID() override { return ID(); }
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
            // A string that cannot be read leaves the name as it was and does not fail the load.
            if (iload->CurChunkID() == 1 && iload->ReadCStringChunk(&text) == IO_OK && text)
                SetName(text);
            iload->CloseChunk();
        }
        return res == IO_END ? IO_OK : res;
    }
    RefTargetHandle Clone(RemapDir &remap) override { return new NamedMap; }
};

// A map of a class that no directory lists: a load keeps it as a placeholder.
class UnlistedMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E10, 0x0F03); }
    // The fixed bytes give the placeholder some data to carry. There is no matching Load, since
    // this class has no descriptor to be created from.
    IOResult Save(ISave *isave) override {
        isave->BeginChunk(7);
        BYTE b[5] = {1, 2, 3, 4, 5};
        ULONG n = 0;
        IOResult res = isave->Write(b, 5, &n);
        isave->EndChunk();
        return res;
    }
};

template <class T>
class Desc : public ClassDesc {
public:
    Desc(SClass_ID sid, Class_ID cid) : sid(sid), cid(cid) {}
    int IsPublic() override { return 0; }
    // The cast matters because the pointer leaves as void*: RichGraph casts what a descriptor
    // creates straight back to ReferenceTarget*, which is valid only if it was that type when it
    // was converted.
    void *Create(int) override { return static_cast<ReferenceTarget *>(new T); }
    const char *ClassName() override { return "fuzz"; }
    SClass_ID SuperClassID() override { return sid; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return "Fuzz"; }

private:
    SClass_ID sid;
    Class_ID cid;
};

// The directory is given the addresses of these two, so they have static storage rather than
// living in the function that registers them.
Desc<Carrier> carrierDesc(GEOMOBJECT_CLASS_ID, Carrier::ID());
Desc<NamedMap> mapDesc(TEXMAP_CLASS_ID, NamedMap::ID());

// Lays four keys at -800, 800, 2400 and 4000, with the values 0, 1, 4 and 9 times scale; a scale
// of 3 gives 0, 3, 12 and 27. The first key lies before time zero. Animation is on only around the
// sets, so that later sets by the caller make no keys.
Control *KeyedFloat(float scale) {
    Control *c = NewDefaultFloatController();
    AnimateOn();
    for (int i = 0; i < 4; ++i) {
        float v = scale * float(i * i);
        c->SetValue(i * 1600 - 800, &v);
    }
    AnimateOff();
    return c;
}

// Three keys at 0, 4800 and 9600; a scale of 2 gives (2, 0, 0), (2, 1, -2) and (2, 2, -4).
Control *KeyedPoint3(float scale) {
    Control *c = NewDefaultPoint3Controller();
    AnimateOn();
    for (int i = 0; i < 3; ++i) {
        Point3 v(scale, float(i), -scale * float(i));
        c->SetValue(i * 4800, &v);
    }
    AnimateOff();
    return c;
}

}  // namespace

// The classes a module lists through its entry functions; none when it is not loaded.
std::vector<ClassDesc *> ModuleClasses(const char *module) {
    std::vector<ClassDesc *> out;
    // This looks a module up without loading it, so the caller must have loaded it before. Both
    // entry functions must be found, or the list stays empty.
    HMODULE m = GetModuleHandleA(module);
    auto number = m ? reinterpret_cast<LibNumberClassesFn>(GetProcAddress(m, "LibNumberClasses")) : nullptr;
    auto desc = m ? reinterpret_cast<LibClassDescFn>(GetProcAddress(m, "LibClassDesc")) : nullptr;
    if (number && desc)
        for (int i = 0, n = number(); i < n; ++i)
            if (ClassDesc *cd = desc(i))
                out.push_back(cd);
    return out;
}

void RegisterModuleClasses() {
    for (const char *module : {"vantor.dlu", "quillstorms.dlo", "quillflare.dlo"})
        for (ClassDesc *cd : ModuleClasses(module))
            GetClassDirectory().AddClass(cd);
}

void RegisterFuzzClasses() {
    RegisterModuleClasses();
    // UnlistedMap is left out here on purpose: a descriptor for it would end the placeholder case.
    GetClassDirectory().AddClass(&carrierDesc);
    GetClassDirectory().AddClass(&mapDesc);
}

Object *NewCarrier() {
    return new Carrier;
}

// The order of the Hold calls fixes the index of each reference. The factor f is 1 for variant 0
// and 2 for variant 1.
ReferenceTarget *RichGraph(int variant) {
    RegisterFuzzClasses();
    Carrier *carrier = new Carrier;
    float f = 1.0f + float(variant);

    // A block with keyed controllers, maps of a listed and an unlisted class,
    // a "KTZ Bool" and a nested group.
    ParameterBlock *block = RichBlock(variant);
    // The parameter numbers used from here on must suit the types in the layout that RichBlock
    // builds: a float, a point, a toggle and a map.
    block->SetController(1, 0, KeyedFloat(f), 0);
    block->SetController(4, 0, KeyedPoint3(f), 0);
    BoolControl *toggles = new BoolControl;
    toggles->AddNewKey(160, 0);
    // The second key falls at 480 for variant 0 and at 960 for variant 1, after the first at 160
    // in both.
    toggles->AddNewKey(480 * (variant + 1), ADDKEY_SELECT);
    block->SetController(5, 0, toggles, 0);
    NamedMap *map = new NamedMap;
    map->SetName(variant ? "Rings" : "Cells");
    block->SetValue(13, 0, 0, static_cast<Texmap *>(map));
    carrier->Hold(block);
    carrier->Hold(new UnlistedMap);

    // The host's own block with a controller of its own.
    const HostParamDesc rows[] = {{HOST_PARAM_FLOAT, 1}, {HOST_PARAM_RGBA, 1}, {HOST_PARAM_INT, 0}};
    HostParamBlock *host = new HostParamBlock(rows, 3, 2);
    host->SetValue(0, 0, 2.5f * f);
    host->SetController(0, KeyedFloat(-f), FALSE);
    carrier->Hold(host);

    // One of every class the library lists, as made, and the host's renderer
    // and controllers on their own.
    for (ClassDesc *cd : ModuleClasses("vantor.dlu")) {
        // Eight other slots are filled in this function, so at most 248 library classes fit before
        // Carrier::Load would refuse the saved count.
        ReferenceTarget *made = static_cast<ReferenceTarget *>(cd->Create(0));
        if (made)
            carrier->Hold(made);
    }
    carrier->Hold(static_cast<ReferenceTarget *>(CreateInstance(RENDERER_CLASS_ID, SCANLINE_RENDERER_CLASS_ID)));
    carrier->Hold(KeyedPoint3(0.5f));
    carrier->Hold(NewDefaultColorController());
    // A shared controller: one object, two holders.
    Control *shared = KeyedFloat(3.0f);
    carrier->Hold(shared);
    carrier->Hold(shared);
    return carrier;
}

// At least two meshes are needed, since meshes[0] and meshes[1] are used without a check; a third
// is optional. With bound null the warps still get nodes but are bound to nothing.
HostSceneNodes AddHostScene(Interface *ip, INode *bound, int variant) {
    float f = 1.0f + float(variant);
    HostSceneNodes made;
    std::vector<INode *> &meshes = made.meshes;
    if (variant == 0) {
        DefaultScene scene = BuildDefaultScene(ip);
        meshes = scene.meshes;
        made.camera = scene.camera;
        made.light = scene.light;
    } else {
        for (int i = 0; i < 2; ++i) {
            TriObject *box = CreateNewTriObject();
            MakeBoxMesh(box->mesh, 10.0f * f, 12.0f, 4.0f + float(i));
            INode *n = ip->CreateObjectNode(box);
            n->SetNodeTM(0, TransMatrix(Point3(20.0f * float(i), 0.0f, 0.0f)));
            meshes.push_back(n);
        }
        FreeCamera *camera = new FreeCamera;
        camera->SetFOV(0, 0.8f);
        made.camera = ip->CreateObjectNode(camera);
        made.camera->SetNodeTM(0, LookAtMatrix(Point3(0, -100, 50), Point3(0, 0, 0)));
        made.light = ip->CreateObjectNode(new OmniLight);
        made.light->SetNodeTM(0, TransMatrix(Point3(-50, -50, 80)));
    }
    DirectLight *sun = new DirectLight;
    sun->SetRGBColor(Color(1.0f, 0.9f, 0.8f * f / 2));
    sun->SetIntensity(1.5f * f);
    made.sun = ip->CreateObjectNode(sun);
    made.sun->SetName("Sun");

    // A standard material with a checker, a multi material with a noisy
    // standard one, a plain one and an empty entry, and a solid colour map.
    StdMat *clay = NewDefaultStdMat();
    clay->SetName("clay");
    clay->SetDiffuse(Color(0.7f, 0.3f, 0.1f * f), 0);
    clay->SetShininess(0.6f, 0);
    Checker *checker = new Checker;
    checker->uTile = 3.0f * f, checker->vTile = 0.0f, checker->mapChannel = variant;
    clay->SetSubTexmap(0, checker);
    meshes[0]->SetMtl(clay);
    MultiMtl *multi = new MultiMtl;
    // The count comes first so that entries 0 and 2 exist when they are set; entry 1 is never
    // filled.
    multi->SetNumSubMtls(3);
    StdMat *noisy = NewDefaultStdMat();
    NoiseMap *noise = new NoiseMap;
    noise->size = 12.5f * f, noise->phase = 0.75f;
    noisy->SetSubTexmap(0, noise);
    PlainMtl *plain = new PlainMtl;
    plain->color = Color(0, 1, 0);
    multi->SetSubMtl(0, noisy);
    multi->SetSubMtl(2, plain);
    meshes[1]->SetMtl(multi);
    if (meshes.size() > 2) {
        StdMat *solid = NewDefaultStdMat();
        solid->SetSubTexmap(0, new SolidColorMap);
        meshes[2]->SetMtl(solid);
    }

    // An animated transform (the node's keyed transform controller).
    AnimateOn();
    // This replaces the placing from above: for variant 1 the second box stood at x = 20 and now
    // starts from the origin.
    meshes[1]->SetNodeTM(0, TransMatrix(Point3(0, 0, 0)));
    // For variant 0 the scale is (1, 1, 1) and changes nothing; for variant 1 it is (1, 2, 1),
    // which makes the animated scale uneven.
    meshes[1]->SetNodeTM(4800, RotateZMatrix(f) * ScaleMatrix(Point3(1.0f, f, 1.0f)) * TransMatrix(Point3(100, 0, 0)));
    AnimateOff();

    // The space warps, bound to a node.
    GravityObject *gravity = new GravityObject;
    gravity->SetStrength(0.5f * f);
    WindObject *wind = new WindObject;
    wind->SetDecay(0.1f * f);
    DeflectorObject *deflector = new DeflectorObject;
    deflector->SetSize(50.0f, 40.0f * f);
    // The list type is spelled out because the three pointers have different types, from which a
    // plain braced list could not be deduced.
    for (WSMObject *warp : std::initializer_list<WSMObject *>{gravity, wind, deflector}) {
        INode *n = ip->CreateObjectNode(warp);
        if (bound)
            BindToSpaceWarp(bound, n);
    }
    return made;
}

// The walk keeps its own stack instead of recursing, so a deeply nested graph does not use up the
// call stack. Most values read are thrown away: the point is that reading them does not crash.
std::string ReadGraph(ReferenceTarget *root) {
    std::unordered_set<ReferenceTarget *> seen;
    std::vector<ReferenceTarget *> todo = {root};
    while (!todo.empty()) {
        ReferenceTarget *t = todo.back();
        todo.pop_back();
        // Null references are allowed and skipped. The set makes loops end and has a shared
        // object, such as the controller RichGraph holds twice, read once.
        if (!t || !seen.insert(t).second)
            continue;
        for (int i = 0; i < t->NumRefs(); ++i)
            todo.push_back(t->GetReference(i));
        if (auto *node = dynamic_cast<INode *>(t)) {
            for (int i = 0; i < node->NumberOfChildren(); ++i)
                todo.push_back(node->GetChildNode(i));
            // The transform (controllers, parents) and the object with what
            // is bound to it.
            for (TimeValue at : {-4800, 0, 2400, 4800}) {
                node->GetNodeTM(at);
                node->GetObjectTM(at);
                node->EvalWorldState(at);
            }
        }
        for (int i = 0; i < t->NumSubs(); ++i)
            t->SubAnimName(i);
        t->GetClassName();
        if (auto *b = dynamic_cast<ParameterBlock *>(t)) {
            std::string fault = ReadBlock(b);
            if (!fault.empty())
                return fault;
        } else if (auto *c = dynamic_cast<Control *>(t)) {
            // Equal times pass and only a step back is a fault: 160, 160, 480 is accepted, 480,
            // 160 is not. With no key or one there is nothing to compare.
            for (int i = 1; i < c->NumKeys(); ++i)
                if (c->GetKeyTime(i) < c->GetKeyTime(i - 1))
                    return "loaded keys out of time order in " + c->GetClassName();
            // A value of the library answers its controller face in a value
            // object of its own kind (a map value in a map value): it is read
            // through its block.
            if (dynamic_cast<Parameter *>(c))
                continue;
            // GetValue writes the controller's own type through an untyped pointer, so the buffer
            // is made roomy, 64 floats, rather than fitted to one type.
            float v[64] = {};
            for (TimeValue at : {TIME_NegInfinity, -1, 0, 2400, 100000, TIME_PosInfinity}) {
                // The interval starts again at FOREVER for each time, so that what one call
                // narrows does not carry over to the next.
                Interval valid = FOREVER;
                c->GetValue(at, v, valid);
            }
        }
    }
    return std::string();
}

std::string FuzzTempPath(const char *name) {
    // The folder is worked out on the first call and kept, so a later change of the environment
    // has no effect.
    static const std::string dir = [] {
        // QUILL_FUZZ_TMP names a folder of its own for the run (scripts/fuzz
        // gives one in memory); else the temporary folder.
        char buf[MAX_PATH];
        DWORD n = GetEnvironmentVariableA("QUILL_FUZZ_TMP", buf, MAX_PATH);
        // Zero means unset or empty; a result of MAX_PATH or more is the size that would be
        // needed, and the buffer then holds no usable path. Both fall back to the temporary
        // folder.
        if (n > 0 && n < MAX_PATH) {
            std::string d(buf);
            // The result is not looked at, since an existing folder also makes this call fail.
            // Only the last level of the path is made.
            CreateDirectoryA(d.c_str(), nullptr);
            return d.back() == '\\' || d.back() == '/' ? d : d + "\\";
        }
        GetTempPathA(MAX_PATH, buf);
        // GetTempPathA ends its result with a backslash, so none is added here.
        return std::string(buf);
    }();
    // The files stay for the next attempt and go when the process ends.
    static struct Made {
        std::unordered_set<std::string> paths;
        // Runs at a normal exit, as for any static object. A path that was handed out but never
        // written only makes its delete fail, which does no harm.
        ~Made() {
            for (const std::string &p : paths)
                DeleteFileA(p.c_str());
        }
    } made;
    // The process id keeps runs side by side apart. The same name gives the same path within one
    // process, so a later attempt overwrites the file of the one before.
    std::string path = dir + "quill_fuzz_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    made.paths.insert(path);
    return path;
}

void PutFileBytes(const std::string &path, const Bytes &bytes) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        // Empty input still leaves an empty file, because opening for writing has already created
        // or cut it; the write is skipped as data() may be null then.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// A file that cannot be opened gives the same empty result as an empty file, so callers cannot
// tell them apart.
Bytes FileBytes(const std::string &path) {
    Bytes out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        BYTE buf[4096];
        size_t n;
        // Each pass appends just what was read: 10000 bytes typically come as 4096, 4096 and 1808,
        // and the next read of 0 ends the loop.
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}
