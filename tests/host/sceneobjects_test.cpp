/*
 * Sends scene objects through files and feeds them damaged chunks. The first test builds a default
 * scene, gives its meshes, light and camera distinctive values, saves it, empties the scene, loads
 * the file and compares what the names lead to with copies taken earlier. The other two bypass the
 * scene: LoadWritten lets a callback write raw chunks to a temporary file and hands that file to
 * one object's Load. For bad input they expect both a result other than IO_OK and an object that
 * still holds its earlier state.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/camera.h"
#include "host/defaultscene.h"
#include "host/filestream.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"
#include "support/temp_path.h"

namespace {

Interface *ip() {
    return GetCOREInterface();
}

// Sizes are asserted before the loops index b with a's counts. A failed ASSERT leaves just this
// function, so the caller carries on to its own clean-up.
void ExpectSameMesh(const Mesh &a, const Mesh &b) {
    ASSERT_EQ(a.verts.size(), b.verts.size());
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (size_t i = 0; i < a.verts.size(); ++i)
        EXPECT_EQ(a.verts[i], b.verts[i]);
    for (size_t i = 0; i < a.faces.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a.faces[i].v[c], b.faces[i].v[c]);
        EXPECT_EQ(a.faces[i].smGroup, b.faces[i].smGroup);
        EXPECT_EQ(a.faces[i].flags, b.faces[i].flags);
    }
    ASSERT_EQ(a.tVerts.size(), b.tVerts.size());
    ASSERT_EQ(a.tvFace.size(), b.tvFace.size());
    for (size_t i = 0; i < a.tVerts.size(); ++i)
        EXPECT_EQ(a.tVerts[i], b.tVerts[i]);
    for (size_t i = 0; i < a.tvFace.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a.tvFace[i].t[c], b.tvFace[i].t[c]);
    EXPECT_EQ(a.vertCol.size(), b.vertCol.size());
    EXPECT_EQ(a.vcFace.size(), b.vcFace.size());
    EXPECT_EQ(b.faceSel.GetSize(), int(b.faces.size())) << "one selection bit per face";
    for (size_t i = 0; i < a.faces.size(); ++i)
        EXPECT_EQ(a.faceSel[int(i)], b.faceSel[int(i)]) << "selection of face " << i;
}

// Writes chunks through a scene-file stream and loads them into obj.
IOResult LoadWritten(ReferenceTarget *obj, const std::function<void(ISave *)> &write) {
    std::string path = ProcessTempPath("host_sceneobjects_chunks.bin");
    FileSave save;
    save.Open(path.c_str());
    write(&save);
    // The writer is closed before the reader opens the same path, so the reader sees finished
    // chunks.
    save.Close();
    FileLoad load;
    IOResult res = load.Open(path.c_str());
    // Load runs only on a file that opened; otherwise the caller gets the result of Open.
    if (res == IO_OK)
        res = obj->Load(&load);
    load.Close();
    DeleteFileA(path.c_str());
    return res;
}

// Writes each word as four raw bytes and adds no count of its own, so a caller can make counts and
// chunk lengths disagree.
void Put(ISave *isave, const std::vector<uint32_t> &words) {
    ULONG n;
    for (uint32_t w : words)
        isave->Write(&w, 4, &n);
}

// Takes the float's bit pattern so that floats and counts can share one word list: 1.0f becomes
// 0x3F800000, where a plain conversion would give 1.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

TEST(SceneObjects, MeshesLightsAndCamerasComeBackWithTheirNodes) {
    ip()->ResetScene();
    DefaultScene scene = BuildDefaultScene(ip());
    ASSERT_FALSE(scene.meshes.empty());
    // Texture and colour vertices on the first mesh.
    Mesh &m = static_cast<TriObject *>(scene.meshes[0]->GetObjectRef())->mesh;
    m.setNumTVerts(3);
    m.tVerts = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)};
    // tvFace runs parallel to faces, so it gets one entry per face, all on the same three texture
    // vertices.
    m.tvFace.assign(m.faces.size(), TVFace(0, 1, 2));
    m.vertCol.assign(1, Point3(1.0f, 0.5f, 0.0f));
    m.vcFace.assign(m.faces.size(), TVFace(0, 0, 0));
    // A face selection on the box, across a word boundary on the sphere.
    static_cast<TriObject *>(scene.meshes[1]->GetObjectRef())->mesh.faceSel.Set(3);
    Mesh &sphere = static_cast<TriObject *>(scene.meshes[2]->GetObjectRef())->mesh;
    // Bits 31 and 32 lie on either side of a 32-bit word edge, and the last face covers the tail
    // of the set.
    for (int f : {0, 31, 32, 33, sphere.getNumFaces() - 1})
        sphere.faceSel.Set(f);
    // Meshes and names are copied because the scene is emptied before the comparison, and copied
    // only now so that they include the texture, colour and selection edits above.
    std::vector<Mesh> meshes;
    std::vector<std::string> names;
    for (INode *n : scene.meshes) {
        meshes.push_back(static_cast<TriObject *>(n->GetObjectRef())->mesh);
        names.push_back(n->GetName());
    }
    OmniLight *omni = static_cast<OmniLight *>(scene.light->GetObjectRef());
    omni->SetRGBColor(Color(0.25f, 0.5f, 1.0f));
    omni->SetIntensity(1.75f);
    omni->SetAttenuation(TRUE, 10.0f, 90.0f);
    omni->SetUseLight(FALSE);
    omni->SetProjector(TRUE);
    FreeCamera *cam = static_cast<FreeCamera *>(scene.camera->GetObjectRef());
    cam->SetFOV(0, 0.6f);
    cam->SetOrtho(TRUE);
    cam->SetClipPlanes(TRUE, 2.0f, 500.0f);
    cam->SetEnvRange(5.0f, 50.0f);
    std::string lightName = scene.light->GetName(), camName = scene.camera->GetName();

    std::string path = ProcessTempPath("host_sceneobjects_test.scn");
    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    // Emptied so that the nodes found below come from the file and not from the scene built above.
    ip()->ResetScene();
    ASSERT_TRUE(ip()->LoadFromFile(path.c_str()));
    DeleteFileA(path.c_str());

    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        INode *n = ip()->GetINodeByName(names[i].c_str());
        ASSERT_NE(nullptr, n);
        // A checked cast here, unlike the static ones above: the class of the loaded object is
        // part of what is tested.
        TriObject *tri = dynamic_cast<TriObject *>(n->GetObjectRef());
        ASSERT_NE(nullptr, tri);
        ExpectSameMesh(meshes[i], tri->mesh);
    }
    INode *ln = ip()->GetINodeByName(lightName.c_str());
    ASSERT_NE(nullptr, ln);
    OmniLight *omni2 = dynamic_cast<OmniLight *>(ln->GetObjectRef());
    ASSERT_NE(nullptr, omni2);
    LightState ls;
    Interval valid = FOREVER;
    omni2->EvalLightState(0, valid, &ls);
    // The comparisons are exact, with no tolerance, because storing a setting must not round it.
    EXPECT_EQ(Color(0.25f, 0.5f, 1.0f), ls.color);
    EXPECT_EQ(1.75f, ls.intens);
    EXPECT_EQ(TRUE, ls.useAtten);
    EXPECT_EQ(10.0f, ls.attenStart);
    EXPECT_EQ(90.0f, ls.attenEnd);
    EXPECT_FALSE(omni2->GetUseLight());
    EXPECT_TRUE(omni2->GetProjector());

    INode *cn = ip()->GetINodeByName(camName.c_str());
    ASSERT_NE(nullptr, cn);
    FreeCamera *cam2 = dynamic_cast<FreeCamera *>(cn->GetObjectRef());
    ASSERT_NE(nullptr, cam2);
    CameraState cs;
    cam2->EvalCameraState(0, valid, &cs);
    EXPECT_EQ(0.6f, cs.fov);
    EXPECT_TRUE(cs.isOrtho);
    EXPECT_TRUE(cs.manualClip);
    EXPECT_EQ(2.0f, cs.hither);
    EXPECT_EQ(500.0f, cs.yon);
    EXPECT_EQ(5.0f, cs.nearRange);
    EXPECT_EQ(50.0f, cs.farRange);
    ip()->ResetScene();
}

TEST(SceneObjects, DamagedMeshChunksLeaveTheMeshAsItWas) {
    const uint32_t one = Bits(1.0f), nan = Bits(NAN);
    // Three vertices and one face, as a good file writes them, then damaged.
    struct Case {
        const char *what;
        std::vector<uint32_t> verts, faces;
        USHORT extra;  // a further chunk id inside the mesh, 0 for none
        std::vector<uint32_t> extraBody;
    };
    // A leading count, then x, y, z for each vertex: (0,0,0), (1,0,0) and (0,1,0).
    std::vector<uint32_t> goodVerts = {3, 0, 0, 0, one, 0, 0, 0, one, 0};
    // One face on vertices 0, 1 and 2; its last word, 7, comes back as the face's flags in the
    // good load below.
    std::vector<uint32_t> goodFaces = {1, 0, 1, 2, 1, 7};
    // With nine floats in the chunk, 4 vertices would need twelve, while 2 use six and leave 12
    // bytes. At 12 bytes a vertex, 0x40000000 comes to 3 * 2^32, which wraps to 0 in 32 bits, so a
    // size check done in 32-bit arithmetic would let it pass. Vertex 3 is one past the last index,
    // 2. The selection rows give two bits for one face, then set bit 1 in a set of size 1, then
    // stop after the size.
    std::vector<Case> cases = {
        {"a count beyond the chunk", {4, 0, 0, 0, one, 0, 0, 0, one, 0}, goodFaces, 0, {}},
        {"a huge count", {0x40000000, 0, 0, 0}, goodFaces, 0, {}},
        {"bytes left over", {2, 0, 0, 0, one, 0, 0, 0, one, 0}, goodFaces, 0, {}},
        {"a vertex that is not a number", {3, 0, 0, 0, nan, 0, 0, 0, one, 0}, goodFaces, 0, {}},
        {"a face past the vertices", goodVerts, {1, 0, 1, 3, 1, 7}, 0, {}},
        {"texture faces that do not match the faces", goodVerts, goodFaces, 0x0130, {2, 0, 0, 0, 0, 0, 0}},
        {"texture faces past the texture vertices", goodVerts, goodFaces, 0x0130, {1, 0, 0, 1}},
        {"an unknown chunk", goodVerts, goodFaces, 0x0177, {}},
        {"a face selection of another size", goodVerts, goodFaces, 0x0160, {2, 0x1}},
        {"a face selection that selects beyond its size", goodVerts, goodFaces, 0x0160, {1, 0x2}},
        {"a face selection without its word", goodVerts, goodFaces, 0x0160, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TriObject *tri = CreateNewTriObject();
        // A box is unlike the written triangle, so any part of the file that reached the mesh
        // would show. Some rows fail only after good vertices and faces, which means Load must not
        // leave those in the mesh when a later chunk is refused.
        MakeBoxMesh(tri->mesh, 1, 2, 3);
        Mesh before = tri->mesh;
        IOResult res = LoadWritten(tri, [&](ISave *s) {
            s->BeginChunk(0x0100);
            // The inner chunk repeats the outer id: 0x0100 is the mesh at the outer level and its
            // vertices one level in, so an id has meaning only together with its depth.
            s->BeginChunk(0x0100);
            Put(s, c.verts);
            s->EndChunk();
            s->BeginChunk(0x0110);
            Put(s, c.faces);
            s->EndChunk();
            if (c.extra) {
                s->BeginChunk(c.extra);
                Put(s, c.extraBody);
                s->EndChunk();
            }
            s->EndChunk();
        });
        EXPECT_NE(IO_OK, res);
        ExpectSameMesh(before, tri->mesh);
        tri->DeleteThis();
    }

    // The good form loads, without a face selection and with one.
    auto good = [&](const std::vector<uint32_t> &selection) {
        // The selection is captured by value so that the returned writer does not depend on how
        // long the argument lives; the good word lists outlast it and are captured by reference.
        return [&, selection](ISave *s) {
            s->BeginChunk(0x0100);
            s->BeginChunk(0x0100);
            Put(s, goodVerts);
            s->EndChunk();
            s->BeginChunk(0x0110);
            Put(s, goodFaces);
            s->EndChunk();
            if (!selection.empty()) {
                s->BeginChunk(0x0160);
                Put(s, selection);
                s->EndChunk();
            }
            s->EndChunk();
        };
    };
    TriObject *tri = CreateNewTriObject();
    ASSERT_EQ(IO_OK, LoadWritten(tri, good({})));
    ASSERT_EQ(1, tri->mesh.getNumFaces());
    EXPECT_EQ(Point3(0, 1, 0), tri->mesh.verts[2]);
    EXPECT_EQ(7u, tri->mesh.faces[0].flags);
    // Without a selection chunk the set still gets one bit per face, and the bit is clear.
    EXPECT_EQ(1, tri->mesh.faceSel.GetSize());
    EXPECT_EQ(0, tri->mesh.faceSel[0]);
    // Loading again into the same object replaces the clear bit: size 1 and word 0x1 select face
    // 0.
    ASSERT_EQ(IO_OK, LoadWritten(tri, good({1, 0x1})));
    EXPECT_EQ(1, tri->mesh.faceSel[0]);
    tri->DeleteThis();
}

TEST(SceneObjects, SettingsALightOrCameraCannotTakeAreRefused) {
    const uint32_t one = Bits(1.0f);
    FreeCamera cam;
    // 0.5 differs from the angles in the rows (0, PI and 1), so a refused load that still stored
    // its angle would show. One camera serves all rows, so each refusal must leave it intact for
    // the next.
    cam.SetFOV(0, 0.5f);
    struct CamCase {
        const char *what;
        // A full body is nine words. The rows spoil it with a zero angle, an angle of PI, hither
        // 10 against yon 0.1 with manual clip on, a flag that is neither 0 nor 1, and a body of
        // three words.
        std::vector<uint32_t> body;
    };
    // ortho, fov, tdist, horizon, manual clip, hither, yon, near, far
    for (CamCase c : std::vector<CamCase>{
             {"no field of view", {0, 0, one, 0, 0, Bits(0.1f), Bits(10.0f), 0, one}},
             {"a half turn of view", {0, Bits(PI), one, 0, 0, Bits(0.1f), Bits(10.0f), 0, one}},
             {"yon before hither", {0, one, one, 0, 1, Bits(10.0f), Bits(0.1f), 0, one}},
             {"a switch of 2", {2, one, one, 0, 0, Bits(0.1f), Bits(10.0f), 0, one}},
             {"short", {0, one, one}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(IO_OK, LoadWritten(&cam, [&](ISave *s) {
                      s->BeginChunk(0x0100);
                      Put(s, c.body);
                      s->EndChunk();
                  }));
        Interval valid;
        CameraState cs;
        cam.EvalCameraState(0, valid, &cs);
        EXPECT_EQ(0.5f, cs.fov);
    }

    OmniLight omni;
    // The body below has all nine words, but the fourth, the intensity, is infinite. The 2.0 set
    // here has to survive the refusal.
    omni.SetIntensity(2.0f);
    // colour, intensity, on, attenuation, start, end, projector
    EXPECT_NE(IO_OK, LoadWritten(&omni, [&](ISave *s) {
                  s->BeginChunk(0x0100);
                  Put(s, {one, one, one, Bits(INFINITY), 1, 0, 0, 0, 0});
                  s->EndChunk();
              }));
    EXPECT_EQ(2.0f, omni.GetIntensity());
}
