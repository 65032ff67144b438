/*
 * Builds a starting scene through the interface: a ground slab, two boxes and a sphere, then a
 * camera and an omni light, and last the background and ambient colours. Each object is made
 * first, then given a node, then placed at time 0. The nodes are returned so that the caller can
 * reach them.
 */
#include "host/defaultscene.h"

#include "host/camera.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"

namespace {

INode *AddMesh(Interface *ip, TriObject *obj, const Point3 &pos, COLORREF color) {
    INode *node = ip->CreateObjectNode(obj);
    node->SetNodeTM(0, TransMatrix(pos));
    node->SetWireColor(color);
    return node;
}

}  // namespace

// The rows are the axes x, y, z and then the position. The z axis points from the target back to
// the eye, so the view runs along -z. Eye and target must differ, or z has no direction.
Matrix3 LookAtMatrix(const Point3 &eye, const Point3 &target) {
    Point3 z = (eye - target).Normalize();
    // Looking almost straight up or down, world z is nearly parallel to the view and the cross
    // product below would vanish, so world y stands in.
    Point3 up = std::fabs(z.z) > 0.999f ? Point3(0.0f, 1.0f, 0.0f) : Point3(0.0f, 0.0f, 1.0f);
    Point3 x = (up ^ z).Normalize();
    Point3 y = z ^ x;
    return Matrix3(x, y, z, eye);
}

DefaultScene BuildDefaultScene(Interface *ip) {
    DefaultScene scene;
    TriObject *ground = CreateNewTriObject();
    MakeBoxMesh(ground->mesh, 240.0f, 240.0f, 4.0f);
    scene.meshes.push_back(AddMesh(ip, ground, Point3(0.0f, 0.0f, -4.0f), RGB(150, 150, 140)));
    TriObject *box = CreateNewTriObject();
    MakeBoxMesh(box->mesh, 45.0f, 45.0f, 45.0f);
    INode *boxNode = AddMesh(ip, box, Point3(-35.0f, 10.0f, 0.0f), RGB(200, 70, 50));
    // Replaces the plain move set by AddMesh. The turn comes before the move, so the box turns
    // about its own origin and not the world's.
    boxNode->SetNodeTM(0, RotateZMatrix(0.5f) * TransMatrix(Point3(-35.0f, 10.0f, 0.0f)));
    scene.meshes.push_back(boxNode);
    TriObject *sphere = CreateNewTriObject();
    MakeSphereMesh(sphere->mesh, 28.0f, 32);
    scene.meshes.push_back(AddMesh(ip, sphere, Point3(40.0f, -5.0f, 28.0f), RGB(60, 110, 210)));
    TriObject *small = CreateNewTriObject();
    MakeBoxMesh(small->mesh, 18.0f, 18.0f, 60.0f);
    scene.meshes.push_back(AddMesh(ip, small, Point3(5.0f, 60.0f, 0.0f), RGB(90, 170, 80)));

    scene.camera = ip->CreateObjectNode(new FreeCamera);
    scene.camera->SetNodeTM(0, LookAtMatrix(Point3(30.0f, -190.0f, 110.0f), Point3(0.0f, 10.0f, 15.0f)));
    OmniLight *omni = new OmniLight;
    scene.light = ip->CreateObjectNode(omni);
    scene.light->SetNodeTM(0, TransMatrix(Point3(-120.0f, -160.0f, 220.0f)));

    ip->SetBackGround(0, Color(0.12f, 0.14f, 0.2f));
    ip->SetAmbient(0, Color(0.15f, 0.15f, 0.15f));
    return scene;
}
