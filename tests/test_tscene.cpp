// TScene and Render: viewport and lists, the matrices, the sphere and
// back-face tests, keys and emission order, the face buffers and their
// growth, the stage times, the divide, and a whole start-up frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/FrameSteps.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/SceneFixtures.h"

namespace {

// An object at (0, 0, z) of `faces` facing triangles, seen by a camera at the origin.
void FillFacing(T3DObject& o, uint32_t faces, float z = 100.0f)
{
    for (uint32_t i = 0; i < faces; i++) AddFacingTriangle(o, 0, 0, 0);
    o.SetPosition(0, 0, z);
}

TEST(TSceneSetup, ViewportSetsCentresAndResetsCameraAndLists)
{
    struct Case {
        int32_t width, height;
        float centreX, centreY;
    };
    const Case cases[] = {{640, 480, 319.0f, 239.0f}, {641, 480, 319.0f, 239.0f}, {3, 3, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TScene scene;
        T3DObject object;
        TLight light;
        scene.AddObject(&object);
        scene.AddLight(&light);
        scene.SetCameraPosition(1, 2, 3);
        scene.SetCameraRotation(4, 5, 6);
        scene.SetFieldOfView(1.5f);
        EXPECT_EQ(scene.SetViewport(c.width, c.height), 0);
        EXPECT_EQ(scene.CentreX, c.centreX);
        EXPECT_EQ(scene.CentreY, c.centreY);
        EXPECT_EQ(scene.Objects, nullptr);
        EXPECT_EQ(scene.Lights, nullptr);
        EXPECT_EQ(scene.CameraPosition.x, 0.0f);
        EXPECT_EQ(scene.CameraPosition.z, 0.0f);
        EXPECT_EQ(scene.CameraRotation.y, 0.0f);
        EXPECT_EQ(scene.FieldOfView, 0.785375f);
        EXPECT_EQ(scene.NearPlane, 1.0f);
        EXPECT_EQ(scene.FarPlane, 1000.0f);
        EXPECT_EQ(scene.FaceBufferCapacity, 100u);
    }
}

TEST(TSceneSetup, ClearObjectsKeepsLightsAndReAddingRestartsTheList)
{
    Scene640 scene;
    T3DObject a, b;
    TLight light;
    scene.AddObject(&a);
    scene.AddObject(&b);
    scene.AddLight(&light);
    scene.ClearObjects();
    EXPECT_EQ(scene.Objects, nullptr);
    EXPECT_EQ(scene.Lights, &light);
    scene.AddObject(&b);   // b's stale link to a is overwritten
    EXPECT_EQ(scene.Objects, &b);
    EXPECT_EQ(b.Next, nullptr);
}

TEST(TSceneRender, DefaultProjectionElements)
{
    Scene640 scene;
    scene.Render();
    const float* e = scene.ProjectionMatrix.e;
    EXPECT_NEAR(e[0], 0.692189, 5e-7);
    EXPECT_NEAR(e[5], 0.923884, 5e-7);
    EXPECT_NEAR(e[10], 0.383056, 5e-7);
    EXPECT_NEAR(e[11], 0.382673, 5e-7);
    EXPECT_NEAR(e[14], -0.383056, 5e-7);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(e[i], 0.0f) << "e" << i;
}

// The camera's angles turn the view: a point along the turned line of sight
// lands on the view axis 600 ahead. +rx looks toward +y, +ry toward -x.
TEST(TSceneRender, CameraRotationTurnsTheLineOfSight)
{
    struct Case {
        Vec3 rotation, position, local, view;
    };
    const double s5 = std::sin(0.5), c5 = std::cos(0.5), s3 = std::sin(0.3), c3 = std::cos(0.3);
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 600}},
        {{0, 0.5f, 0}, {float(-600 * s5), 0, float(-600 + 600 * c5)}, {0, 0, 0}, {0, 0, 600}},
        {{0.3f, 0, 0}, {0, float(600 * s3), float(-600 + 600 * c3)}, {0, 0, 0}, {0, 0, 600}},
        {{0, 0, 0.4f}, {0, 0, 0}, {float(10 * std::cos(0.4)), float(-10 * std::sin(0.4)), 0}, {10, 0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rotation.x << "," << c.rotation.y << "," << c.rotation.z);
        Scene640 scene;
        T3DObject object;
        object.AddVertex(c.local.x, c.local.y, c.local.z);
        object.SetPosition(c.position.x, c.position.y, c.position.z);
        scene.AddObject(&object);
        scene.SetCameraPosition(0, 0, -600);
        scene.SetCameraRotation(c.rotation.x, c.rotation.y, c.rotation.z);
        scene.Render();
        ASSERT_TRUE(object.Visible);
        const Vec3& view = object.Vertices[0].View;
        EXPECT_NEAR(view.x, c.view.x, 1e-3);
        EXPECT_NEAR(view.y, c.view.y, 1e-3);
        EXPECT_NEAR(view.z, c.view.z, 1e-3);
    }
}

// Camera at (0, 0, -600); dodecahedra of radius 17.32. The radius is compared
// unscaled in clip space: loose at the sides, barely felt at the far plane.
TEST(TSceneRender, SphereTestAgainstTheViewVolume)
{
    struct Case {
        const char* where;
        Vec3 position;
        bool visible;
    };
    const Case cases[] = {
        {"in front", {0, 0, 0}, true},
        {"behind the camera", {0, 0, -700}, false},
        {"centre outside the side plane, within the radius", {340, 0, 0}, true},
        {"beyond the side plane", {380, 0, 0}, false},
        {"centre outside the top plane, within the radius", {0, 260, 0}, true},
        {"reaching behind the camera", {0, 0, -620}, true},
        {"just behind the near plane", {0, 0, -650}, false},
        {"past the far plane, within the radius", {0, 0, 40000}, true},
        {"far past the far plane", {0, 0, 60000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Scene640 scene;
        T3DObject solid;
        solid.MakeSolid(Dodecahedron);
        solid.SetPosition(c.position.x, c.position.y, c.position.z);
        scene.AddObject(&solid);
        scene.SetCameraPosition(0, 0, -600);
        const uint32_t faces = scene.Render();
        EXPECT_EQ(solid.Visible, c.visible);
        EXPECT_EQ(faces > 0, c.visible);
        for (uint32_t i = 0; i < faces; i++) EXPECT_TRUE(Finite(scene.FaceBuffer[i].Corner[0]));
    }
}

TEST(TSceneRender, MeshWithoutVerticesOrFacesEmitsNothing)
{
    Scene640 scene;
    T3DObject empty;
    empty.SetPosition(0, 0, 100);
    scene.AddObject(&empty);
    EXPECT_EQ(scene.Render(), 0u);
    EXPECT_TRUE(empty.Visible);
}

// d = (camera - centre) . rotated normal must be > 0. Judged from the centre:
// the face at x = 1000 looks at the camera from where it stands, but its
// normal turns away from the centre-to-camera line, so it is dropped.
TEST(TSceneRender, BackFacesJudgedFromTheObjectCentre)
{
    struct Case {
        const char* what;
        Vec3 normal;
        float rotationY;
        bool emitted;
    };
    const Case cases[] = {
        {"toward the camera", {0, 0, -1}, 0, true},
        {"away", {0, 0, 1}, 0, false},
        {"edge-on, d = 0", {1, 0, 0}, 0, false},
        {"faces the camera from its own plane only", {-0.6f, 0, 0.8f}, 0, false},
        {"turned toward the camera by the object's rotation", {0, 0, 1}, 3.14159265f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene640 scene;
        T3DObject object;
        AddFacingTriangle(object, 1000, 0, 0);
        object.Faces[0].Normal.Local = c.normal;
        object.Rotate(0, c.rotationY, 0);
        scene.AddObject(&object);
        scene.SetCameraPosition(0, 0, -600);
        EXPECT_EQ(scene.Render(), c.emitted ? 1u : 0u);
    }
}

// The key truncates the summed clip z; at the far plane it is 1148, below 1149.
TEST(TSceneRender, KeysAtTheNearAndFarPlanes)
{
    struct Case {
        float z;
        int32_t key;
    };
    const Case cases[] = {{1, 0}, {1000, 1148}, {500, 573}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        Scene640 scene;
        T3DObject object;
        object.AddVertex(-1, 0, 0);   // corners exactly at depth z: the triangle is in the plane
        object.AddVertex(-1, 1, 0);
        object.AddVertex(0, 0, 0);
        object.AddFace(0, 1, 2);
        object.SetPosition(0, 0, c.z);
        scene.AddObject(&object);
        ASSERT_EQ(scene.Render(), 1u);
        EXPECT_EQ(scene.FaceBuffer[0].Key, c.key);
    }
}

// Equal keys keep emission order: objects in list order (last added first),
// faces in index order.
TEST(TSceneRender, EmissionOrderSurvivesTheSortAmongEqualKeys)
{
    Scene640 scene;
    T3DObject a, b, c;
    for (T3DObject* o : {&a, &b, &c}) {
        FillFacing(*o, 2);
        scene.AddObject(o);
    }
    ASSERT_EQ(scene.Render(), 6u);
    const T3DObject* owners[] = {&c, &c, &b, &b, &a, &a};
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(scene.FaceBuffer[i].Owner, owners[i]) << i;
        EXPECT_EQ(scene.FaceBuffer[i].FaceIndex, i % 2) << i;
        EXPECT_EQ(scene.FaceBuffer[i].Key, scene.FaceBuffer[0].Key);
    }
}

TEST(TSceneRender, FaceNamingAVertexBeyondTheMeshIsNeverEmitted)
{
    Scene640 scene;
    T3DObject object;
    FillFacing(object, 3);
    object.Faces[1].Index[2] = object.VertexCount;   // one past the last vertex
    object.Faces[2].Index[0] = 0xFFFFFFFFu;
    scene.AddObject(&object);
    ASSERT_EQ(scene.Render(), 1u);
    EXPECT_EQ(scene.FaceBuffer[0].FaceIndex, 0u);
}

TEST(TSceneBuffers, GrowBy50AndNeverShrinkOrAllocateOnceGrown)
{
    Scene640 scene;
    T3DObject big, small;
    FillFacing(big, 101);
    FillFacing(small, 10);
    scene.AddObject(&big);
    EXPECT_EQ(scene.Render(), 101u);
    EXPECT_EQ(scene.FaceBufferCapacity, 150u);

    ResetAllocationsSeen();
    EXPECT_EQ(scene.Render(), 101u);
    EXPECT_EQ(AllocationsSeen(), 0) << "a steady frame allocates nothing";

    scene.ClearObjects();
    scene.AddObject(&small);
    EXPECT_EQ(scene.Render(), 10u);
    EXPECT_EQ(scene.FaceBufferCapacity, 150u);
}

// A failed growth returns 1, leaves no records to draw and the stage times of
// the previous frame; the failed buffer keeps its block, and the next frame
// grows normally.
TEST(TSceneBuffers, FailedGrowthReturnsOneWithAnEmptyBuffer)
{
    struct Case {
        const char* which;
        int pass;
    };
    const Case cases[] = {{"FaceBuffer", 0}, {"SortBuffer", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        Scene640 scene;
        T3DObject object;
        FillFacing(object, 101);
        scene.AddObject(&object);
        scene.StageTimes = StageTimings{1, 2, 3, 4, 5, 6};
        SceneFace* const faceBuffer = scene.FaceBuffer;
        SceneFace* const sortBuffer = scene.SortBuffer;
        {
            FailingAllocations failing(c.pass, 1);
            EXPECT_EQ(scene.Render(), 1u);
        }
        EXPECT_EQ(scene.FaceBufferCount, 0u);
        EXPECT_EQ(scene.FaceBufferCapacity, 100u);
        EXPECT_EQ(scene.SortBuffer, sortBuffer);
        if (c.pass == 0) {
            EXPECT_EQ(scene.FaceBuffer, faceBuffer);
        }
        EXPECT_EQ(scene.StageTimes.TransformTime, 1.0f);
        EXPECT_EQ(scene.StageTimes.SortTime, 6.0f);
        EXPECT_EQ(scene.Render(), 101u);
        EXPECT_EQ(scene.FaceBufferCapacity, 150u);
    }
}

// With readings 0, 1, 3, 7, 15, 31, 63 each stage time names its readings:
// Transform (t1 - t0) + (t6 - t5), Cull t2 - t1, Clip t3 - t2, Shade t4 - t3,
// Sort t5 - t4. A frame without faces reads the clock three times.
TEST(TSceneStageTimes, DifferencesOfTheNamedReadings)
{
    struct Case {
        const char* frame;
        int objects;
        float z;
        int readings;
        StageTimings times;
    };
    const Case cases[] = {
        {"with faces", 1, 100, 7, {33, 4, 8, 99, 2, 16}},
        {"objects, none visible", 1, -100, 3, {1, 0, 0, 99, 2, 0}},
        {"empty object list", 0, 0, 3, {1, 0, 0, 99, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Scene640 scene;
        T3DObject object;
        FillFacing(object, 2, c.z);
        if (c.objects > 0) scene.AddObject(&object);
        scene.StageTimes = StageTimings{-1, -1, -1, 99, -1, -1};   // Render leaves RasterTime to Draw
        SteppingClock clock;
        scene.Render();
        EXPECT_EQ(clock.Readings, c.readings);
        EXPECT_EQ(scene.StageTimes.TransformTime, c.times.TransformTime);
        EXPECT_EQ(scene.StageTimes.CullTime, c.times.CullTime);
        EXPECT_EQ(scene.StageTimes.ClipTime, c.times.ClipTime);
        EXPECT_EQ(scene.StageTimes.ShadeTime, c.times.ShadeTime);
        EXPECT_EQ(scene.StageTimes.SortTime, c.times.SortTime);
        EXPECT_EQ(scene.StageTimes.RasterTime, 99.0f);
    }
}

// After Render a corner holds (x / w, -y / w, z, w): world +y is downward on
// the screen, so it comes out negative.
TEST(TSceneDivide, NormalisedCornersWithYNegated)
{
    Scene640 scene;
    T3DObject object;
    AddFacingTriangle(object, 10, 20, 0);
    object.SetPosition(0, 0, 100);
    scene.AddObject(&object);
    ASSERT_EQ(scene.Render(), 1u);
    EXPECT_GT(object.Vertices[0].Clip.y, 0.0f);
    EXPECT_LT(scene.FaceBuffer[0].Corner[0].y, 0.0f);
    for (int k = 0; k < 3; k++) {   // each corner, whichever lanes of the division it shares
        SCOPED_TRACE(k);
        const Vec4& clip = object.Vertices[object.Faces[0].Index[k]].Clip;
        const Vec4& corner = scene.FaceBuffer[0].Corner[k];
        EXPECT_EQ(corner.x, clip.x / clip.w);
        EXPECT_EQ(corner.y, -clip.y / clip.w);
        EXPECT_EQ(corner.z, clip.z);
        EXPECT_EQ(corner.w, clip.w);
    }
}

// A corner in the camera's plane has w = 0: its x and y are set to 0 (the
// screen centre) rather than inf or NaN; the other corners divide as usual.
TEST(TSceneDivide, CornerInTheCameraPlaneLeavesNoInfinityOrNaN)
{
    Scene640 scene;
    T3DObject object;
    object.AddVertex(5, -5, -50);   // world z 0: the camera's plane, w = 0, x / w would be inf
    object.AddVertex(0, 10, 0);
    object.AddVertex(10, 0, 0);
    object.AddFace(0, 1, 2);
    object.Faces[0].Normal.Local = Vec3{0, 0, -1};
    object.SetPosition(0, 0, 50);
    scene.AddObject(&object);
    ASSERT_EQ(scene.Render(), 1u);
    const SceneFace& face = scene.FaceBuffer[0];
    ASSERT_EQ(object.Vertices[0].Clip.w, 0.0f);
    EXPECT_EQ(face.Corner[0].x, 0.0f);
    EXPECT_EQ(face.Corner[0].y, 0.0f);
    for (const Vec4& c : face.Corner) EXPECT_TRUE(Finite(c));
    EXPECT_EQ(face.Corner[1].y, -object.Vertices[1].Clip.y / object.Vertices[1].Clip.w);
}

// The divide's one-record step, which Render's lanes reproduce: a finite
// quotient as it is (its sign too), and 0 where the quotient is infinite or
// NaN, in each corner on its own; z and w stay.
TEST(TSceneDivide, OneRecordStepKeepsFiniteQuotientsOnly)
{
    const float inf = INFINITY, nan = NAN;
    struct Case {
        Vec4 corner;
        float x, y;
    } cases[] = {
        {{3, 6, 7, 2}, 1.5f, -3},
        {{-0.0f, 0, 7, 1}, -0.0f, -0.0f},
        {{5, -5, 0, 0}, 0, 0},           // in the camera's plane
        {{1e38f, -1e38f, 1, 1e-10f}, 0, 0},   // past the float range
        {{nan, 4, 1, 2}, 0, -2},
        {{inf, 4, 1, inf}, 0, -0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.corner.x << " " << c.corner.y << " / " << c.corner.w);
        SceneFace record{};
        for (Vec4& corner : record.Corner) corner = c.corner;
        Step::DivideRecord(record);
        for (const Vec4& corner : record.Corner) {
            EXPECT_EQ(0, std::memcmp(&corner.x, &c.x, sizeof(float))) << corner.x;
            EXPECT_EQ(0, std::memcmp(&corner.y, &c.y, sizeof(float))) << corner.y;
            EXPECT_EQ(0, std::memcmp(&corner.z, &c.corner.z, 2 * sizeof(float)));
        }
    }
}

// The application's first frame: every front face of the ten solids, keys in
// range and descending, lit colours, corners finite and on the screen.
TEST(TSceneFrame, StartupSceneOfTheApplication)
{
    StartupScene s;
    uint32_t frontFaces = 0;   // rotation 0: the world normal is the local one
    for (const T3DObject& o : s.Solids) {
        for (uint32_t i = 0; i < o.FaceCount; i++) {
            const Vec3& n = o.Faces[i].Normal.Local;
            frontFaces += (-o.Position.x * n.x + -o.Position.y * n.y + (-600 - o.Position.z) * n.z) > 0;
        }
    }
    const uint32_t faces = s.Scene.Render();
    EXPECT_EQ(faces, frontFaces);
    EXPECT_GT(faces, 150u);
    for (uint32_t i = 0; i < faces; i++) {
        const SceneFace& f = s.Scene.FaceBuffer[i];
        SCOPED_TRACE(i);
        EXPECT_GE(f.Key, 0);
        EXPECT_LT(f.Key, 1149);
        if (i > 0) {
            EXPECT_GE(s.Scene.FaceBuffer[i - 1].Key, f.Key);
        }
        EXPECT_LE(f.Color.r, 30);   // every face in range of the light: 31 is scaled by at most 254/256
        for (const Vec4& c : f.Corner) {
            EXPECT_TRUE(Finite(c));
            EXPECT_LE(std::fabs(c.x), 1.0f);
            EXPECT_LE(std::fabs(c.y), 1.0f);
        }
    }
}

}   // namespace

namespace {

bool SameBits(const Vertex& a, const Vertex& b) { return std::memcmp(&a, &b, sizeof(Vertex)) == 0; }

// Step::TransformVertex, the reference the object pass's lanes are held to,
// against figures worked by hand: every product and sum below is exact in
// float, so World, View and Clip have one right answer each. World adds the
// translation, View subtracts the camera (the rotation is the identity), Clip
// takes the projection's five elements; Local is left as it was.
TEST(TSceneFrame, TransformVertexStepGivesTheWorkedFigures)
{
    Matrix4x4 world, view, projection;
    world.SetIdentity();
    world.e[12] = 10;
    world.e[13] = 20;
    world.e[14] = 30;
    view.SetIdentity();
    projection.SetZero();
    projection.e[0] = 2;
    projection.e[5] = 3;
    projection.e[10] = 0.5f;
    projection.e[11] = 1;
    projection.e[14] = -1;
    Vertex v{};
    v.Local = Vec3{1, 2, 3};
    Step::TransformVertex(v, world, view, Matrix4x1{1, 2, 3, 1}, projection);
    EXPECT_EQ(v.Local.x, 1.0f);
    EXPECT_EQ(v.Local.y, 2.0f);
    EXPECT_EQ(v.Local.z, 3.0f);
    EXPECT_EQ(v.World.x, 11.0f);
    EXPECT_EQ(v.World.y, 22.0f);
    EXPECT_EQ(v.World.z, 33.0f);
    EXPECT_EQ(v.View.x, 10.0f);
    EXPECT_EQ(v.View.y, 20.0f);
    EXPECT_EQ(v.View.z, 30.0f);
    EXPECT_EQ(v.Clip.x, 20.0f);   // 2 * 10
    EXPECT_EQ(v.Clip.y, 60.0f);   // 3 * 20
    EXPECT_EQ(v.Clip.z, 14.0f);   // 0.5 * 30 - 1
    EXPECT_EQ(v.Clip.w, 30.0f);   // 1 * 30
}

// Render's passes give every record exactly what the plain steps give
// (Step::TransformVertex, Step::RotateNormal), bit for bit: turned solids, a
// turned and moved camera.
TEST(TSceneFrame, TransformsMatchThePlainStepsBitForBit)
{
    StartupScene s;
    for (int j = 0; j < 10; j++) {
        s.Solids[j].Rotate(0.3f * j + 0.1f, 1.7f - 0.2f * j, 0.05f * j);
        s.Solids[j].SetShading(int32_t(ShadingMode::Gouraud));
    }
    s.Scene.SetCameraPosition(123.25f, -40.5f, -580.0f);
    s.Scene.SetCameraRotation(0.05f, 0.2f, -0.03f);
    ASSERT_GT(s.Scene.Render(), 0u);
    const Vec3& cam = s.Scene.CameraPosition;
    for (T3DObject& o : s.Solids) {
        ASSERT_TRUE(o.Visible);
        Matrix4x4 world = o.WorldMatrix;   // rotation only after Render; put the translation back
        world.e[12] = o.Position.x;
        world.e[13] = o.Position.y;
        world.e[14] = o.Position.z;
        for (uint32_t p = 0; p < o.VertexCount; p++) {
            Vertex v = o.Vertices[p];
            Step::TransformVertex(v, world, s.Scene.ViewMatrix, Matrix4x1{cam.x, cam.y, cam.z, 1},
                                  s.Scene.ProjectionMatrix);
            EXPECT_TRUE(SameBits(v, o.Vertices[p])) << "vertex " << p;
            Vertex n = o.VertexNormals[p];
            Step::RotateNormal(n, o.WorldMatrix);
            EXPECT_TRUE(SameBits(n, o.VertexNormals[p])) << "vertex normal " << p;
        }
        for (uint32_t i = 0; i < o.FaceCount; i++) {
            Vertex n = o.Faces[i].Normal;
            Step::RotateNormal(n, o.WorldMatrix);
            EXPECT_TRUE(SameBits(n, o.Faces[i].Normal)) << "face normal " << i;
        }
    }
}

// The cull takes the faces several at a time and the last few one by one;
// both must give every face normal what TransformToWorld gives (a -0 sum
// becomes +0) and emit exactly the faces the one-face test keeps, a face
// naming a vertex beyond the mesh never. Eleven faces: a whole group and a
// tail, with such faces inside the group and in the tail.
TEST(TSceneFrame, CullInGroupsAndAloneMatchesTheOneFaceSteps)
{
    const Vec3 normals[] = {{0, 0, -1},          {-0.0f, -0.0f, -1},    {0, 0, 1},           {-0.0f, 0.6f, -0.8f},
                            {0.6f, -0.0f, 0.8f}, {-0.0f, -0.0f, -0.0f}, {0.8f, 0, -0.6f},    {-0.0f, -1, -0.0f},
                            {0, 0, -1},          {-0.0f, -0.0f, -1},    {-0.0f, 0.6f, -0.8f}};
    const uint32_t beyond[] = {2, 6, 9};   // faces whose last corner is past the mesh
    for (const Vec3 rotation : {Vec3{0, 0, 0}, Vec3{0.3f, -1.1f, 0.45f}}) {
        SCOPED_TRACE(rotation.y);
        Scene640 scene;
        T3DObject object;
        for (const Vec3& n : normals) {
            AddFacingTriangle(object, 0, 0, 0);
            object.Faces[object.FaceCount - 1].Normal.Local = n;
        }
        for (uint32_t i : beyond) object.Faces[i].Index[2] = object.VertexCount + i;
        object.SetPosition(3, -2, 100);
        object.Rotate(rotation.x, rotation.y, rotation.z);
        scene.SetCameraPosition(1, 4, -5);
        scene.AddObject(&object);
        const uint32_t emitted = scene.Render();

        std::vector<uint32_t> expected;
        const double cx = 1.0 - 3.0, cy = 4.0 - -2.0, cz = -5.0 - 100.0;
        for (uint32_t i = 0; i < object.FaceCount; i++) {
            Vertex n = object.Faces[i].Normal;
            T3DObject::TransformToWorld(n, object.WorldMatrix);
            EXPECT_TRUE(SameBits(n, object.Faces[i].Normal)) << "face normal " << i;
            const float d = float((cx * n.World.x + cy * n.World.y) + cz * n.World.z);
            const Face& f = object.Faces[i];
            const bool inMesh =
                f.Index[0] < object.VertexCount && f.Index[1] < object.VertexCount && f.Index[2] < object.VertexCount;
            if (d > 0.0f && inMesh) expected.push_back(i);
        }
        ASSERT_GE(expected.size(), 2u);
        EXPECT_EQ(expected.front(), 0u);   // the case keeps faces in the first group and in the tail
        EXPECT_EQ(expected.back(), 10u);
        std::vector<uint32_t> got;
        for (uint32_t k = 0; k < emitted; k++) got.push_back(scene.FaceBuffer[k].FaceIndex);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

// The transform takes the vertices of a mesh a few at a time, the last few
// of a mesh whose count is not a multiple of that with some taken twice.
// Meshes of every count from 1 to 9 and of 12 and 20 get exactly the mesh
// transform steps' World, View and Clip, and nothing else in their records
// changes: Local, and a vertex normal's View and Clip, keep the marks set
// before the frame.
TEST(TSceneFrame, MeshesOfEveryVertexCountGetTheMeshTransformStepsAndNothingElse)
{
    const uint32_t counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 20};
    constexpr size_t meshes = sizeof counts / sizeof counts[0];
    Scene640 scene;
    std::vector<T3DObject> objects(meshes);
    std::vector<std::vector<Vertex>> vertices(meshes), normals(meshes);
    const Vec3 mark{std::nanf("1"), -0.0f, 1e-40f};
    for (size_t j = 0; j < meshes; j++) {
        T3DObject& o = objects[j];
        for (uint32_t p = 0; p < counts[j]; p++)
            o.AddVertex(std::sin(1.3f * p + j) * 8, std::cos(0.7f * p * j) * 8, float(p % 3) - 1.0f);
        for (uint32_t p = 0; p < counts[j]; p++) {
            o.VertexNormals[p].Local = Vec3{std::cos(0.9f * p), -std::sin(0.4f * p + j), 0.5f};
            o.VertexNormals[p].World = o.VertexNormals[p].View = o.Vertices[p].World = mark;
            o.VertexNormals[p].Clip = Vec4{mark.x, mark.y, mark.z, -1.0f};
        }
        o.NormalsValid = true;
        o.SetPosition(float(10 * j) - 50.0f, 3.0f, 120.0f);
        o.Rotate(0.2f * j, 1.1f, -0.3f * j);
        scene.AddObject(&o);
        vertices[j].assign(o.Vertices, o.Vertices + counts[j]);
        normals[j].assign(o.VertexNormals, o.VertexNormals + counts[j]);
    }
    scene.SetCameraPosition(-4.5f, 2.25f, -30.0f);
    scene.SetCameraRotation(0.1f, -0.05f, 0.02f);
    scene.Render();
    const Vec3& cam = scene.CameraPosition;
    for (size_t j = 0; j < meshes; j++) {
        SCOPED_TRACE(counts[j]);
        const T3DObject& o = objects[j];
        ASSERT_TRUE(o.Visible);
        Matrix4x4 world = o.WorldMatrix;   // rotation only after Render; put the translation back
        world.e[12] = o.Position.x;
        world.e[13] = o.Position.y;
        world.e[14] = o.Position.z;
        for (uint32_t p = 0; p < counts[j]; p++) {
            Vertex v = vertices[j][p];
            Step::TransformVertex(v, world, scene.ViewMatrix, Matrix4x1{cam.x, cam.y, cam.z, 1}, scene.ProjectionMatrix);
            EXPECT_TRUE(SameBits(v, o.Vertices[p])) << "vertex " << p;
            Vertex n = normals[j][p];
            Step::RotateNormal(n, o.WorldMatrix);
            EXPECT_TRUE(SameBits(n, o.VertexNormals[p])) << "vertex normal " << p;
        }
    }
}

}   // namespace

namespace {

// 64-bit FNV-1a taken a 32-bit word at a time (floats by their bits).
struct RecordHash {
    uint64_t Value = 14695981039346656037ull;
    void Add(uint32_t word) { Value = (Value ^ word) * 1099511628211ull; }
    void Add(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
};

// The "1000 Objects" layout: 1000 dodecahedra on the 10 x 10 x 10 grid, each
// turning, the camera and the light on that layout's paths, one more shading
// and lighting case in every tenth object (mode None) so that all three
// routines meet in one frame.
struct ThousandSolids {
    Scene640 Scene;
    std::vector<T3DObject> Solids = std::vector<T3DObject>(1000);
    TLight Light;
    float Time = 0.0f;

    // The first `added` objects go in through AddObject, the rest are linked
    // into the list by hand (as a caller may, the links being public).
    explicit ThousandSolids(ShadingMode shading, int added = 1000)
    {
        for (int i = 0; i < 1000; i++) {
            T3DObject& o = Solids[size_t(i)];
            o.MakeSolid(Dodecahedron);
            o.SetColor(31, uint8_t(31 - i % 7), uint8_t(20 + i % 11));
            o.SetShading(int32_t(i % 10 == 9 ? ShadingMode::None : shading));
            o.SetPosition(float(40 * (i % 10) - 180), float(40 * (i / 10 % 10) - 180), float(40 * (i / 100) - 180));
            if (i < added) {
                Scene.AddObject(&o);
            } else {
                o.Next = Scene.Objects;
                Scene.Objects = &o;
            }
        }
        Scene.AddLight(&Light);
    }

    void Animate()
    {
        for (T3DObject& o : Solids) o.Rotate(0.02f, 0.01f, 0.015f);
        const double t = Time;
        Scene.SetCameraPosition(float(300 * std::sin(t)), float(200 * std::cos(0.2 * t)), float(-600 * std::cos(t)));
        Scene.SetCameraRotation(0, Time, 0);
        Light.SetPosition(float(150 * std::sin(t)), 0, float(-150 * std::cos(t)));
        Time += 0.025f;
    }

    // Every field of every record of every frame (the intensities where the
    // lighting sets them), the owner as its index in the pool, and the face
    // count Render returned.
    uint64_t HashOfFrames(int frames)
    {
        RecordHash hash;
        for (int f = 0; f < frames; f++) {
            Animate();
            const uint32_t n = Scene.Render();
            hash.Add(n);
            for (uint32_t i = 0; i < n; i++) {
                const SceneFace& r = Scene.FaceBuffer[i];
                hash.Add(uint32_t(r.Key));
                hash.Add(r.FaceIndex);
                if (r.Owner->Shading == int32_t(ShadingMode::Gouraud))   // set by Gouraud lighting alone
                    hash.Add(uint32_t(r.Intensity[0] | r.Intensity[1] << 8 | r.Intensity[2] << 16));
                hash.Add(uint32_t(r.Color.r | r.Color.g << 8 | r.Color.b << 16));
                for (const Vec4& c : r.Corner) {
                    hash.Add(c.x);
                    hash.Add(c.y);
                    hash.Add(c.z);
                    hash.Add(c.w);
                }
                hash.Add(uint32_t(r.Owner - Solids.data()));
            }
        }
        return hash.Value;
    }
};

// Render's results over 400 frames of the heaviest layout, pinned bit for bit:
// every record (key, face, intensities, colour, corners, owner) and every
// count, in order. A change of speed in any stage must leave this hash as it
// is, whatever the compiler and whichever of the transform's vector paths runs.
TEST(TSceneFrame, FourHundredFramesOfTheThousandLayoutKeepEveryRecord)
{
    struct Case {
        ShadingMode shading;
        uint64_t hash;
    };
    const Case cases[] = {
        {ShadingMode::Flat, 0xfd7bd040685cc914ull},
        {ShadingMode::Gouraud, 0xe3967074e1d4200dull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shading));
        ThousandSolids scene(c.shading);
        EXPECT_EQ(scene.HashOfFrames(400), c.hash);
    }
}

// Render lists the visible objects in room AddObject makes; objects linked
// by hand have none, and Render then walks the object list for them. Either
// way the records are the same: frames of the layout with every object added,
// with one added and the rest linked by hand, and with all linked by hand.
TEST(TSceneFrame, ObjectsLinkedByHandGiveTheSameRecords)
{
    for (ShadingMode shading : {ShadingMode::Flat, ShadingMode::Gouraud}) {
        SCOPED_TRACE(int(shading));
        const uint64_t added = ThousandSolids(shading).HashOfFrames(60);
        for (int count : {1, 0}) {
            SCOPED_TRACE(count);
            EXPECT_EQ(ThousandSolids(shading, count).HashOfFrames(60), added);
        }
    }
}

// Render asks ahead for the objects the last frame met in the list. A list
// changed between frames (objects unlinked and destroyed, the rest linked by
// hand in another order) gives the records a scene that always had that list
// gives, and no destroyed object is read (the sanitizer build checks that).
TEST(TSceneFrame, AListChangedBetweenFramesRendersAsOneThatNeverChanged)
{
    for (ShadingMode shading : {ShadingMode::Flat, ShadingMode::Gouraud}) {
        SCOPED_TRACE(int(shading));
        std::vector<std::unique_ptr<T3DObject>> solids;
        Scene640 changed;
        TLight light;
        light.SetPosition(0, 0, -100);
        changed.AddLight(&light);
        for (int i = 0; i < 40; i++) {
            solids.push_back(std::make_unique<T3DObject>());
            T3DObject& o = *solids.back();
            o.MakeSolid(Dodecahedron);
            o.SetShading(int32_t(shading));
            o.SetPosition(float(30 * (i % 8) - 105), float(30 * (i / 8) - 60), 250.0f);
            o.Rotate(0.1f * float(i), 0.2f, 0.3f);
            changed.AddObject(&o);
        }
        for (int frame = 0; frame < 3; frame++) changed.Render();

        // Every other object destroyed; the rest linked from the first to the last.
        T3DObject* head = nullptr;
        for (size_t i = 0; i < solids.size(); i++) {
            if (i % 2 == 0) {
                solids[i].reset();
                continue;
            }
            solids[i]->Next = head;
            head = solids[i].get();
        }
        changed.Objects = head;
        const uint32_t n = changed.Render();
        ASSERT_GT(n, 0u);
        const std::vector<SceneFace> records(changed.FaceBuffer, changed.FaceBuffer + n);

        Scene640 fresh;
        fresh.AddLight(&light);
        fresh.Objects = head;
        ASSERT_EQ(fresh.Render(), n);
        for (uint32_t i = 0; i < n; i++) {
            SCOPED_TRACE(i);
            const SceneFace& a = records[i];
            const SceneFace& b = fresh.FaceBuffer[i];
            EXPECT_EQ(a.Key, b.Key);
            EXPECT_EQ(a.FaceIndex, b.FaceIndex);
            EXPECT_EQ(a.Owner, b.Owner);
            EXPECT_EQ(std::memcmp(a.Corner, b.Corner, sizeof a.Corner), 0);
            EXPECT_EQ(std::memcmp(&a.Color, &b.Color, sizeof a.Color), 0);
            if (shading == ShadingMode::Gouraud) {
                EXPECT_EQ(std::memcmp(a.Intensity, b.Intensity, sizeof a.Intensity), 0);
            }
        }
    }
}

}   // namespace
