// MakeSolid: the five regular solids, their counts, radii, orientation and
// vertex normals, and building over a mesh that is not empty.
#include "engine/T3dobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

namespace {

// faces counts triangles, not polygons: the cube's 6 squares give 12 and the dodecahedron's 12
// pentagons, cut in three each, give 36.
struct SolidFacts {
    const char* name;
    uint32_t kind, vertices, faces;
    // Distance from the origin to the farthest vertex. The icosahedron's 19.020842 is sqrt(10 * 10
    // + 16.18 * 16.18).
    float radius;
};
const SolidFacts AllSolids[] = {
    {"tetrahedron", Tetrahedron, 4, 4, 17.320508f},   // sqrt(300) as a float
    {"cube", Cube, 8, 12, 17.320508f},
    {"octahedron", Octahedron, 6, 8, 10.0f},
    {"dodecahedron", Dodecahedron, 20, 36, 17.320508f},
    {"icosahedron", Icosahedron, 12, 20, 19.020842f},
};

// Widening before the multiplication keeps each product of two floats exact in double, so the
// tight tolerances below measure the mesh's rounding and not this helper's.
double Dot(const Vec3& a, const Vec3& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Mean of the three corners. A little rounding in the thirds is harmless, because the caller uses
// the result only for the sign of a dot product.
Vec3 FaceCentre(const T3DObject& mesh, const Face& face)
{
    Vec3 c{0, 0, 0};
    for (uint32_t i : face.Index) {
        c.x += mesh.Vertices[i].Local.x / 3;
        c.y += mesh.Vertices[i].Local.y / 3;
        c.z += mesh.Vertices[i].Local.z / 3;
    }
    return c;
}

void ExpectNear(const Vec3& v, double x, double y, double z, double tolerance = 1e-6)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

}   // namespace

TEST(MakeSolid, CountsRadiusAndColour)
{
    for (const SolidFacts& s : AllSolids) {
        SCOPED_TRACE(s.name);
        T3DObject mesh;
        // The colour is set before the faces exist, so they must pick it up as they are made.
        // Three different channel values let the check on g notice swapped channels.
        mesh.SetColor(5, 10, 15);
        EXPECT_EQ(mesh.MakeSolid(s.kind), 0);
        EXPECT_EQ(mesh.VertexCount, s.vertices);
        EXPECT_EQ(mesh.FaceCount, s.faces);
        EXPECT_FLOAT_EQ(mesh.Radius, s.radius);
        EXPECT_TRUE(mesh.NormalsValid);
        for (uint32_t f = 0; f < mesh.FaceCount; f++) EXPECT_EQ(mesh.Faces[f].Color.g, 10) << "face " << f;
    }
    T3DObject cube;
    cube.MakeSolid(Cube);
    // Exact equality on purpose: the loop above allows a few units in the last place, while the
    // cube's radius must be the correctly rounded float.
    EXPECT_EQ(cube.Radius, float(std::sqrt(300.0)));
}

// Closed and consistently wound: every directed edge once, its reverse once;
// every face normal a unit vector pointing away from the centre.
TEST(MakeSolid, ClosedOutwardFacingSurfaces)
{
    for (const SolidFacts& s : AllSolids) {
        SCOPED_TRACE(s.name);
        T3DObject mesh;
        mesh.MakeSolid(s.kind);
        // Keyed by (from, to), so the two directions of one edge are separate entries. The
        // tetrahedron's 4 triangles give 12 entries for its 6 edges.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (uint32_t f = 0; f < mesh.FaceCount; f++) {
            const Face& face = mesh.Faces[f];
            for (int k = 0; k < 3; k++) edges[{face.Index[k], face.Index[(k + 1) % 3]}]++;
            // The solids are centred on the origin, so a face's centre is itself an outward
            // direction and a positive product means the normal points away.
            EXPECT_GT(Dot(face.Normal.Local, FaceCentre(mesh, face)), 0.0) << "face " << f;
            EXPECT_NEAR(Dot(face.Normal.Local, face.Normal.Local), 1.0, 1e-6) << "face " << f;
        }
        for (const auto& [edge, uses] : edges) {
            EXPECT_EQ(uses, 1) << edge.first << "-" << edge.second;
            // A missing reverse would be a hole or a flipped neighbour. count() looks without
            // inserting; operator[] would add entries to the map being walked.
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
        }
    }
}

// Each pentagon is three consecutive triangles in one plane sharing a corner.
TEST(MakeSolid, DodecahedronPentagonsAreConsecutiveTriangles)
{
    T3DObject mesh;
    mesh.MakeSolid(Dodecahedron);
    EXPECT_EQ(mesh.Vertices[8].Local.y, 16.18f);
    EXPECT_EQ(mesh.Vertices[8].Local.x, 6.18f);
    for (uint32_t p = 0; p < 12; p++) {
        // Pentagon p owns faces 3p to 3p + 2, so p = 11 ends at face 35, the last one.
        const Face* tri = &mesh.Faces[3 * p];
        for (int t = 1; t < 3; t++)
            EXPECT_NEAR(Dot(tri[0].Normal.Local, tri[t].Normal.Local), 1.0, 1e-4) << "pentagon " << p;
        // The shared corner must come first in the first triangle; in the other two it may stand
        // at any of the three places.
        const uint32_t hub = tri[0].Index[0];
        for (int t = 1; t < 3; t++) {
            const uint32_t* c = tri[t].Index;
            EXPECT_TRUE(c[0] == hub || c[1] == hub || c[2] == hub) << "pentagon " << p;
        }
    }
}

// Each triangle around a vertex weighs the same, so how a square is split shows in the result: at
// cube vertex 2 the normals add up to (-1, -2, 1), whose length is sqrt(6).
TEST(MakeSolid, VertexNormalsFollowTheTriangles)
{
    T3DObject cube, octahedron, icosahedron;
    cube.MakeSolid(Cube);
    octahedron.MakeSolid(Octahedron);
    icosahedron.MakeSolid(Icosahedron);

    // Vertex 2 lies in four triangles, two of them in the face y = -10.
    ExpectNear(cube.VertexNormals[2].Local, -1 / std::sqrt(6.0), -2 / std::sqrt(6.0), 1 / std::sqrt(6.0));
    ExpectNear(cube.VertexNormals[0].Local, 1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0));

    // Each corner lies on an axis at distance 10, so dividing by 10 gives its unit direction; the
    // sideways parts of the faces around it cancel.
    for (uint32_t i = 0; i < octahedron.VertexCount; i++) {
        const Vec3& p = octahedron.Vertices[i].Local;
        ExpectNear(octahedron.VertexNormals[i].Local, p.x / 10, p.y / 10, p.z / 10);
    }
    for (uint32_t i = 0; i < icosahedron.VertexCount; i++) {
        const Vec3& p = icosahedron.Vertices[i].Local;
        const double r = std::sqrt(Dot(p, p));   // 16.18 is not quite the golden ratio: radial to 1e-5
        ExpectNear(icosahedron.VertexNormals[i].Local, p.x / r, p.y / r, p.z / r, 1e-5);
    }
}

TEST(MakeSolid, OtherKindsChangeNothing)
{
    // An unknown kind also returns 0, so the result cannot tell a caller that nothing was built.
    for (uint32_t kind : {0u, 6u, 1000u}) {
        SCOPED_TRACE(kind);
        T3DObject mesh;
        // (1, 2, 2) has length exactly 3, which allows the exact radius check, and adding it
        // leaves NormalsValid false, so recomputed normals would be noticed.
        mesh.AddVertex(1, 2, 2);
        EXPECT_EQ(mesh.MakeSolid(kind), 0);
        EXPECT_EQ(mesh.VertexCount, 1u);
        EXPECT_EQ(mesh.FaceCount, 0u);
        EXPECT_EQ(mesh.Radius, 3.0f);
        EXPECT_FALSE(mesh.NormalsValid);
    }
}

// Without ClearMesh the solid overwrites the first records and the rest stay.
TEST(MakeSolid, SmallSolidOverALargerMesh)
{
    T3DObject mesh, dodecahedron, tetrahedron;
    mesh.MakeSolid(Dodecahedron);
    dodecahedron.MakeSolid(Dodecahedron);
    tetrahedron.MakeSolid(Tetrahedron);
    mesh.MakeSolid(Tetrahedron);
    // These must be assertions: the loops below index up to 20 vertices and 36 faces, and have to
    // be skipped if the counts shrank.
    ASSERT_EQ(mesh.VertexCount, 20u);
    ASSERT_EQ(mesh.FaceCount, 36u);
    for (uint32_t i = 0; i < 20; i++) {
        const T3DObject& source = i < 4 ? tetrahedron : dodecahedron;
        EXPECT_EQ(mesh.Vertices[i].Local.x, source.Vertices[i].Local.x) << "vertex " << i;
        EXPECT_EQ(mesh.Vertices[i].Local.z, source.Vertices[i].Local.z) << "vertex " << i;
    }
    for (uint32_t f = 0; f < 36; f++) {
        const T3DObject& source = f < 4 ? tetrahedron : dodecahedron;
        for (int k = 0; k < 3; k++) EXPECT_EQ(mesh.Faces[f].Index[k], source.Faces[f].Index[k]) << "face " << f;
    }
}
