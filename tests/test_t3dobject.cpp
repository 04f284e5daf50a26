// T3DObject: growth and counts, radius, face and vertex normals, colours,
// the transform steps, and what a failed allocation leaves behind.
#include "engine/T3dobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "tests/support/FailingAllocations.h"
#include "tests/support/ScannedNormals.h"

namespace {

constexpr int Forever = FailingAllocations::Forever;

void ExpectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A mesh with everything the normals must survive: vertices on a coarse grid
// (shared positions, collinear and coincident corners), faces naming a vertex
// twice or three times, corners beyond the vertex array, unused vertices with
// a marked normal record, and degenerate faces overwriting earlier normals.
void BuildAwkwardMesh(T3DObject& mesh, uint32_t vertices, uint32_t faces)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> grid(-3, 3);
    for (uint32_t i = 0; i < vertices; i++)
        mesh.AddVertex(grid(random) * 1.5f, grid(random) * 0.7f, grid(random) * 2.3f);
    const uint32_t used = vertices - vertices / 10;   // the last tenth is named by no face
    std::uniform_int_distribution<uint32_t> corner(0, used - 1);
    for (uint32_t f = 0; f < faces; f++) {
        uint32_t i0 = corner(random), i1 = corner(random), i2 = corner(random);
        if (f % 17 == 0) i1 = i0;             // names a vertex twice
        if (f % 53 == 0) i1 = i2 = i0;        // three times
        if (f % 41 == 0) i2 = vertices + f;   // beyond the array
        mesh.AddFace(i0, i1, i2);
        if (f % 29 == 0 && f > 0) mesh.SetFace(f - 1, i0, i0, i2);   // keeps the old normal
    }
    for (uint32_t i = used; i < vertices; i++) mesh.VertexNormals[i].Local = Vec3{9, 8, 7};
}

}   // namespace

TEST(T3DObject, NewObjectIsEmptyAndFlat)
{
    T3DObject mesh;
    EXPECT_EQ(mesh.VertexCount, 0u);
    EXPECT_EQ(mesh.FaceCount, 0u);
    EXPECT_EQ(mesh.Shading, int32_t(ShadingMode::Flat));
    EXPECT_FALSE(mesh.NormalsValid);
    EXPECT_EQ(mesh.Radius, 0.0f);
    ExpectVec(mesh.Position, 0, 0, 0);
    ExpectVec(mesh.Rotation, 0, 0, 0);
    EXPECT_EQ(mesh.Next, nullptr);
}

TEST(T3DObject, RadiusOnlyGrows)
{
    T3DObject mesh;
    struct Step {
        const char* what;
        bool overwrite;
        float x, y, z;
        float radius;
    };
    const Step steps[] = {{"first vertex", false, 0, 0, 10, 10},
                          {"nearer vertex", false, 3, 4, 0, 10},
                          {"farther vertex", false, 0, 0, -12, 12},
                          {"farthest vertex overwritten by a near one", true, 1, 1, 1, 12}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.overwrite ? mesh.SetVertex(2, s.x, s.y, s.z) : mesh.AddVertex(s.x, s.y, s.z);
        EXPECT_EQ(mesh.Radius, s.radius);
    }
    mesh.ClearMesh();
    EXPECT_EQ(mesh.Radius, 12.0f);
    EXPECT_EQ(mesh.VertexCount, 0u);
}

TEST(T3DObject, SetVertexAndSetFaceOnlyRaiseTheCounts)
{
    T3DObject mesh;
    EXPECT_EQ(mesh.SetVertex(5, 1, 2, 3), 0);
    EXPECT_EQ(mesh.VertexCount, 6u);
    for (uint32_t i = 0; i < 5; i++) ExpectVec(mesh.Vertices[i].Local, 0, 0, 0);   // skipped: left zero
    EXPECT_EQ(mesh.SetVertex(2, 4, 5, 6), 0);
    EXPECT_EQ(mesh.VertexCount, 6u);
    ExpectVec(mesh.Vertices[2].Local, 4, 5, 6);
    ExpectVec(mesh.Vertices[5].Local, 1, 2, 3);

    EXPECT_EQ(mesh.SetFace(3, 0, 1, 2), 0);
    EXPECT_EQ(mesh.FaceCount, 4u);
    EXPECT_EQ(mesh.SetFace(1, 2, 1, 0), 0);
    EXPECT_EQ(mesh.FaceCount, 4u);
    EXPECT_EQ(mesh.Faces[1].Index[0], 2u);
}

TEST(T3DObject, OnlyVertexChangesClearNormalsValid)
{
    T3DObject mesh;
    mesh.AddVertex(1, 0, 0);
    struct Step {
        const char* what;
        void (*run)(T3DObject&);
        bool valid;
    };
    const Step steps[] = {
        {"ComputeVertexNormals", [](T3DObject& m) { m.ComputeVertexNormals(1); }, true},
        {"AddFace", [](T3DObject& m) { m.AddFace(0, 0, 0); }, true},
        {"SetFace", [](T3DObject& m) { m.SetFace(0, 0, 0, 0); }, true},
        {"ClearMesh", [](T3DObject& m) { m.ClearMesh(); }, true},
        {"AddVertex", [](T3DObject& m) { m.AddVertex(1, 2, 3); }, false},
        {"ComputeVertexNormals again", [](T3DObject& m) { m.ComputeVertexNormals(1); }, true},
        {"SetVertex", [](T3DObject& m) { m.SetVertex(0, 1, 2, 3); }, false},
    };
    for (const Step& s : steps) {
        s.run(mesh);
        EXPECT_EQ(mesh.NormalsValid, s.valid) << "after " << s.what;
    }
}

// Fresh faces start with a zero normal; an overwritten face keeps its old one
// whenever the new corners give none.
TEST(T3DObject, FaceNormalsFromCornersCounterClockwise)
{
    const Vec3 previous{0, 1, 0};   // the normal of (0, 4, 1), stored before each SetFace
    struct Case {
        const char* what;
        uint32_t i0, i1, i2;
        bool written;
        Vec3 normal;
    };
    const Case cases[] = {
        {"counter-clockwise in the xy plane", 0, 1, 2, true, {0, 0, 1}},
        {"clockwise", 0, 2, 1, true, {0, 0, -1}},
        {"not axis-aligned", 0, 1, 5, true, {0, -0.70710678f, 0.70710678f}},
        {"two equal indices", 0, 0, 1, false, {}},
        {"collinear corners", 0, 1, 3, false, {}},
        {"corner beyond the vertex array", 0, 1, 99, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T3DObject mesh;
        const float corners[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 3}, {0, 1, 1}};
        for (const auto& p : corners) mesh.AddVertex(p[0], p[1], p[2]);
        mesh.SetColor(1, 2, 3);

        EXPECT_EQ(mesh.AddFace(c.i0, c.i1, c.i2), 0);
        const Vec3 added = c.written ? c.normal : Vec3{0, 0, 0};
        ExpectVec(mesh.Faces[0].Normal.Local, added.x, added.y, added.z);

        mesh.SetFace(0, 0, 4, 1);
        ExpectVec(mesh.Faces[0].Normal.Local, previous.x, previous.y, previous.z);
        mesh.SetColor(4, 5, 6);
        EXPECT_EQ(mesh.SetFace(0, c.i0, c.i1, c.i2), 0);
        const Face& face = mesh.Faces[0];
        const Vec3 expected = c.written ? c.normal : previous;
        ExpectVec(face.Normal.Local, expected.x, expected.y, expected.z);
        EXPECT_EQ(face.Index[2], c.i2);   // stored as given, even beyond the array
        EXPECT_EQ(face.Color.r, 4);
        EXPECT_EQ(face.Color.b, 6);
    }
}

TEST(T3DObject, SetColorRecoloursStoredFacesAndLaterOnes)
{
    T3DObject mesh;
    mesh.SetColor(7, 8, 9);   // no faces yet: only the object's colour
    EXPECT_EQ(mesh.Color.g, 8);
    mesh.AddVertex(0, 0, 0);
    mesh.AddFace(0, 0, 0);
    EXPECT_EQ(mesh.Faces[0].Color.r, 7);
    mesh.Faces[0].Color = Color8{1, 1, 1};
    mesh.SetColor(31, 0, 16);
    mesh.AddFace(0, 0, 0);
    for (uint32_t f = 0; f < 2; f++) {
        EXPECT_EQ(mesh.Faces[f].Color.r, 31);
        EXPECT_EQ(mesh.Faces[f].Color.g, 0);
        EXPECT_EQ(mesh.Faces[f].Color.b, 16);
    }
}

TEST(T3DObject, RotateAddsWithoutWrapping)
{
    T3DObject mesh;
    float expected = 0;
    for (int frame = 0; frame < 500; frame++) {
        mesh.Rotate(0.04f, -0.04f, 0);
        expected += 0.04f;
    }
    EXPECT_EQ(mesh.Rotation.x, expected);
    EXPECT_GT(mesh.Rotation.x, 19.0f);   // three turns past 2 pi
    EXPECT_EQ(mesh.Rotation.y, -expected);
    EXPECT_EQ(mesh.Rotation.z, 0.0f);
}

TEST(T3DObjectTransform, WorldViewClip)
{
    Vertex v{};
    v.Local = Vec3{1, 2, 3};
    Matrix4x4 move;
    move.SetIdentity();
    move.e[12] = 10;
    move.e[14] = -1;
    EXPECT_EQ(T3DObject::TransformToWorld(v, move), 0);
    ExpectVec(v.World, 11, 2, 2);
    ExpectVec(v.Local, 1, 2, 3);

    // The camera's w plays no part.
    Matrix4x4 turn;
    turn.SetZero();
    turn.e[1] = 1;    // y' = x
    turn.e[4] = -1;   // x' = -y
    turn.e[10] = 1;
    EXPECT_EQ(T3DObject::TransformToView(v, turn, Matrix4x1{1, 2, 3, 1e30f}), 0);
    ExpectVec(v.View, 0, 10, -1);

    Matrix4x4 project;
    project.SetZero();
    project.e[0] = 2;
    project.e[5] = 3;
    project.e[10] = 1;
    project.e[11] = -1;   // w = -z
    project.e[14] = 0.5f;
    EXPECT_EQ(T3DObject::TransformToClip(v, project), 0);
    EXPECT_EQ(v.Clip.x, 0);
    EXPECT_EQ(v.Clip.y, 30);
    EXPECT_EQ(v.Clip.z, -0.5f);
    EXPECT_EQ(v.Clip.w, 1);
}

// World minus camera is rounded to float per component before the product:
// 2^25 - 1 rounds to 2^25, so x' = dx + dy is 0 rather than -1.
TEST(T3DObjectTransform, ViewRoundsEachDifferenceToFloat)
{
    Vertex v{};
    v.World = Vec3{0x1p25f, -0x1p25f, 0};
    Matrix4x4 sum;
    sum.SetZero();
    sum.e[0] = sum.e[4] = 1;
    T3DObject::TransformToView(v, sum, Matrix4x1{1, 0, 0, 1});
    EXPECT_EQ(v.View.x, 0.0f);
}

TEST(VertexNormals, MeanOfTheFacesAroundEachVertex)
{
    T3DObject empty;
    EXPECT_EQ(empty.ComputeVertexNormals(1), 0);
    EXPECT_TRUE(empty.NormalsValid);

    // Vertex 0 in a face with normal +x and in a degenerate face that names it
    // twice and kept the normal +y: counted once each, the mean is diagonal.
    T3DObject mesh;
    const float corners[][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {5, 5, 5}};
    for (const auto& p : corners) mesh.AddVertex(p[0], p[1], p[2]);
    mesh.AddFace(0, 1, 2);   // +x
    mesh.AddFace(0, 2, 3);   // +y
    mesh.SetFace(1, 0, 0, 3);
    mesh.VertexNormals[4].Local = Vec3{9, 8, 7};   // named by no face
    mesh.ComputeVertexNormals(1);
    ExpectVec(mesh.VertexNormals[0].Local, 0.70710678f, 0.70710678f, 0);
    ExpectVec(mesh.VertexNormals[1].Local, 1, 0, 0);
    ExpectVec(mesh.VertexNormals[3].Local, 0, 1, 0);
    ExpectVec(mesh.VertexNormals[4].Local, 9, 8, 7);

    mesh.ComputeVertexNormals(2.5f);
    ExpectVec(mesh.VertexNormals[2].Local, 2.5f, 0, 0);
}

// The mean is rounded to float before its length and the scaling use it. The
// bits were worked out apart from this code; a compiler that keeps the mean
// in double (GCC 12's auto-vectorizer does; the build turns it off) gets
// 0x3edf4aea, 0xbf51e642.
TEST(VertexNormals, TheMeanIsRoundedToFloatBeforeItIsScaled)
{
    T3DObject mesh;
    const float corners[][3] = {{-1, 0, -1}, {1, 0, -1}, {0, -0.5f, 1}, {0, -2, 0}};
    for (const auto& p : corners) mesh.AddVertex(p[0], p[1], p[2]);
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(0, 1, 3);
    mesh.AddFace(1, 2, 3);
    mesh.ComputeVertexNormals(1);
    uint32_t bits[3];
    std::memcpy(bits, &mesh.VertexNormals[1].Local, sizeof bits);
    EXPECT_EQ(bits[0], 0x3edf4aebu);
    EXPECT_EQ(bits[1], 0xbf51e643u);
    EXPECT_EQ(bits[2], 0xbebde084u);
}

// The one-pass normals against the full scan, bit for bit.
TEST(VertexNormals, SameBitsAsTheFullScan)
{
    struct Case {
        const char* what;
        uint32_t solid, vertices, faces;
    };
    const Case cases[] = {
        {"tetrahedron", Tetrahedron, 0, 0}, {"cube", Cube, 0, 0},
        {"octahedron", Octahedron, 0, 0},   {"dodecahedron", Dodecahedron, 0, 0},
        {"icosahedron", Icosahedron, 0, 0}, {"awkward mesh", 0, 3000, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T3DObject fast, scanned;
        for (T3DObject* mesh : {&fast, &scanned}) {
            mesh->MakeSolid(c.solid);
            if (c.vertices > 0) BuildAwkwardMesh(*mesh, c.vertices, c.faces);
        }
        fast.ComputeVertexNormals(1);
        ScanVertexNormals(scanned, 1);
        ASSERT_EQ(fast.VertexCount, scanned.VertexCount);
        for (uint32_t i = 0; i < fast.VertexCount; i++)
            ASSERT_TRUE(SameBits(fast.VertexNormals[i].Local, scanned.VertexNormals[i].Local)) << "vertex " << i;
    }
}

// Without room for the running sums the normals come from the scan itself.
TEST(VertexNormals, SameBitsWhenTheSumsCannotBeAllocated)
{
    T3DObject fast, starved;
    BuildAwkwardMesh(fast, 300, 700);
    BuildAwkwardMesh(starved, 300, 700);
    fast.ComputeVertexNormals(1);
    {
        FailingAllocations none(0, Forever);
        EXPECT_EQ(starved.ComputeVertexNormals(1), 0);
    }
    EXPECT_TRUE(starved.NormalsValid);
    for (uint32_t i = 0; i < fast.VertexCount; i++)
        ASSERT_TRUE(SameBits(fast.VertexNormals[i].Local, starved.VertexNormals[i].Local)) << "vertex " << i;
}

// A failed growth returns 1, keeps the count and every record stored before,
// and the next growth tries again.
TEST(T3DObjectGrowth, FailedGrowthKeepsEverything)
{
    struct Case {
        const char* what;
        int pass;
    };
    const Case cases[] = {{"vertex array fails", 0}, {"normal array fails after the vertex array grew", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T3DObject mesh;
        for (int i = 0; i < 3; i++) mesh.AddVertex(float(i), 0, 0);
        mesh.AddFace(0, 1, 2);
        mesh.ComputeVertexNormals(1);

        int result = 0, calls = 0;
        {
            FailingAllocations failing(c.pass, Forever);
            while (result == 0 && calls++ < 100000) result = mesh.AddVertex(7, 7, 7);   // until a growth is needed
        }
        ASSERT_EQ(result, 1);
        const uint32_t count = mesh.VertexCount;
        {
            FailingAllocations failing(c.pass, Forever);
            EXPECT_EQ(mesh.SetVertex(count + 1000, 1, 1, 1), 1);
        }
        EXPECT_EQ(mesh.VertexCount, count);
        ExpectVec(mesh.Vertices[1].Local, 1, 0, 0);
        EXPECT_EQ(mesh.AddVertex(8, 8, 8), 0);
        EXPECT_EQ(mesh.VertexCount, count + 1);
        ExpectVec(mesh.Vertices[count].Local, 8, 8, 8);
        mesh.VertexNormals[count].Local = Vec3{1, 1, 1};   // the normal array grew with it

        int faceResult = 0;
        calls = 0;
        {
            FailingAllocations failing(0, Forever);
            while (faceResult == 0 && calls++ < 100000) faceResult = mesh.AddFace(0, 1, 2);
        }
        ASSERT_EQ(faceResult, 1);
        const uint32_t faces = mesh.FaceCount;
        {
            FailingAllocations failing(0, Forever);
            EXPECT_EQ(mesh.SetFace(faces + 5, 0, 1, 2), 1);
        }
        EXPECT_EQ(mesh.FaceCount, faces);
        EXPECT_EQ(mesh.Faces[0].Index[2], 2u);
        EXPECT_EQ(mesh.AddFace(2, 1, 0), 0);
        EXPECT_EQ(mesh.FaceCount, faces + 1);
    }
}

// Arrays keep room to spare underneath; when the roomier block is refused the
// exact one is tried, so a growth fails only where a one-record growth would.
TEST(T3DObjectGrowth, RefusedSpareRoomStillGrowsByOne)
{
    for (int pass : {0, 1}) {   // refuse the vertex array's block, or the normal array's
        SCOPED_TRACE(pass);
        T3DObject mesh;
        for (uint32_t i = 0; i < 4; i++) {   // past the smallest blocks, where spare room is none
            mesh.AddVertex(float(i), 0, 0);
            mesh.AddFace(i, i, i);
        }
        int failures = 0;
        for (uint32_t i = 4; i < 200; i++) {
            FailingAllocations once(pass, 1);
            failures += mesh.AddVertex(float(i), 0, 0) + mesh.AddFace(i, i, i);
        }
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(mesh.VertexCount, 200u);
        EXPECT_EQ(mesh.FaceCount, 200u);
        EXPECT_EQ(mesh.Vertices[199].Local.x, 199.0f);
        EXPECT_EQ(mesh.Faces[199].Index[0], 199u);
    }
}

// An index whose count would not fit in 32 bits cannot grow the arrays.
TEST(T3DObjectGrowth, LastIndexCannotBeCounted)
{
    T3DObject mesh;
    EXPECT_EQ(mesh.SetVertex(UINT32_MAX, 1, 2, 3), 1);
    EXPECT_EQ(mesh.SetFace(UINT32_MAX, 0, 0, 0), 1);
    EXPECT_EQ(mesh.VertexCount, 0u);
    EXPECT_EQ(mesh.FaceCount, 0u);
    EXPECT_EQ(mesh.Radius, 0.0f);
}

// Arrays that could not be had at construction or by ClearMesh behave as
// empty; the next growth allocates them afresh.
TEST(T3DObjectGrowth, EmptyArraysThatCouldNotBeAllocated)
{
    struct Case {
        const char* what;
        bool clear;
    };
    const Case cases[] = {{"constructor", false}, {"ClearMesh", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<T3DObject> mesh;
        if (c.clear) {
            mesh = std::make_unique<T3DObject>();
            mesh->MakeSolid(Cube);
            FailingAllocations failing(0, Forever);
            EXPECT_EQ(mesh->ClearMesh(), 0);
        } else {
            FailingAllocations failing(0, Forever);   // the object's own storage comes from operator new, not wrapped
            mesh = std::make_unique<T3DObject>();
        }
        EXPECT_EQ(mesh->VertexCount, 0u);
        EXPECT_EQ(mesh->FaceCount, 0u);
        EXPECT_EQ(mesh->ComputeVertexNormals(1), 0);
        mesh->SetColor(3, 3, 3);
        EXPECT_EQ(mesh->MakeSolid(Octahedron), 0);
        EXPECT_EQ(mesh->VertexCount, 6u);
        EXPECT_EQ(mesh->FaceCount, 8u);
        ExpectVec(mesh->VertexNormals[0].Local, 1, 0, 0);
    }
}
