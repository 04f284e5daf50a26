// Solids: the five regular solids as fixed tables, built into a T3DObject by
// MakeSolid. Every triangle runs counter-clockwise seen from outside, so its
// normal points out of the solid.
#include "engine/T3dobject.h"

namespace {

// Ten times the golden ratio and its reciprocal, to two decimals, as floats.
constexpr float G = 16.18f;
constexpr float g = 6.18f;

struct SolidTable {
    const Vec3* vertices;
    uint32_t vertexCount;
    const uint32_t (*faces)[3];
    uint32_t faceCount;
};

// clang-format off
const Vec3 TetrahedronVertices[] = {
    {10, 10, 10}, {10, -10, -10}, {-10, 10, -10}, {-10, -10, 10},
};
const uint32_t TetrahedronFaces[][3] = {
    {3, 2, 1}, {2, 3, 0}, {1, 0, 3}, {0, 1, 2},
};

const Vec3 CubeVertices[] = {
    {10, 10, 10},   {-10, 10, 10},   {-10, -10, 10},  {10, -10, 10},
    {10, 10, -10},  {-10, 10, -10},  {-10, -10, -10}, {10, -10, -10},
};
const uint32_t CubeFaces[][3] = {
    {6, 2, 1}, {5, 6, 1}, {7, 3, 2}, {6, 7, 2},
    {7, 4, 3}, {4, 0, 3}, {5, 1, 4}, {7, 5, 4},
    {1, 2, 3}, {0, 1, 3}, {7, 6, 5}, {4, 1, 0},
};

const Vec3 OctahedronVertices[] = {
    {10, 0, 0}, {-10, 0, 0}, {0, 10, 0}, {0, -10, 0}, {0, 0, 10}, {0, 0, -10},
};
const uint32_t OctahedronFaces[][3] = {
    {0, 2, 4}, {2, 0, 5}, {3, 0, 4}, {0, 3, 5},
    {2, 1, 4}, {1, 2, 5}, {1, 3, 4}, {3, 1, 5},
};

const Vec3 DodecahedronVertices[] = {
    {10, 10, 10},   {10, 10, -10},  {10, -10, 10},  {10, -10, -10},
    {-10, 10, 10},  {-10, 10, -10}, {-10, -10, 10}, {-10, -10, -10},
    {g, G, 0},      {-g, G, 0},     {g, -G, 0},     {-g, -G, 0},
    {G, 0, g},      {G, 0, -g},     {-G, 0, g},     {-G, 0, -g},
    {0, g, G},      {0, -g, G},     {0, g, -G},     {0, -g, -G},
};
// Twelve pentagons, three consecutive triangles each sharing one corner.
const uint32_t DodecahedronFaces[][3] = {
    {1, 8, 0},   {12, 13, 1}, {1, 0, 12},  {4, 9, 5},   {15, 14, 4},  {4, 5, 15},
    {2, 10, 3},  {13, 12, 2}, {2, 3, 13},  {7, 11, 6},  {14, 15, 7},  {7, 6, 14},
    {2, 12, 0},  {16, 17, 2}, {2, 0, 16},  {1, 13, 3},  {19, 18, 1},  {1, 3, 19},
    {4, 14, 6},  {17, 16, 4}, {4, 6, 17},  {7, 15, 5},  {18, 19, 7},  {7, 5, 18},
    {4, 16, 0},  {8, 9, 4},   {4, 0, 8},   {2, 17, 6},  {11, 10, 2},  {2, 6, 11},
    {1, 18, 5},  {9, 8, 1},   {1, 5, 9},   {7, 19, 3},  {10, 11, 7},  {7, 3, 10},
};

const Vec3 IcosahedronVertices[] = {
    {G, 10, 0},  {-G, 10, 0},  {G, -10, 0},  {-G, -10, 0},
    {10, 0, G},  {10, 0, -G},  {-10, 0, G},  {-10, 0, -G},
    {0, G, 10},  {0, -G, 10},  {0, G, -10},  {0, -G, -10},
};
const uint32_t IcosahedronFaces[][3] = {
    {0, 8, 4},  {0, 5, 10}, {2, 4, 9},  {2, 11, 5},
    {1, 6, 8},  {1, 10, 7}, {3, 9, 6},  {3, 7, 11},
    {0, 10, 8}, {1, 8, 10}, {2, 9, 11}, {3, 11, 9},
    {4, 2, 0},  {5, 0, 2},  {6, 1, 3},  {7, 3, 1},
    {8, 6, 4},  {9, 4, 6},  {10, 5, 7}, {11, 7, 5},
};
// clang-format on

template <size_t V, size_t F>
constexpr SolidTable Table(const Vec3 (&vertices)[V], const uint32_t (&faces)[F][3])
{
    return SolidTable{vertices, uint32_t(V), faces, uint32_t(F)};
}

// Indexed by SolidKind; entry 0 is no solid.
const SolidTable Solids[] = {
    {nullptr, 0, nullptr, 0},
    Table(TetrahedronVertices, TetrahedronFaces),
    Table(CubeVertices, CubeFaces),
    Table(OctahedronVertices, OctahedronFaces),
    Table(DodecahedronVertices, DodecahedronFaces),
    Table(IcosahedronVertices, IcosahedronFaces),
};

}   // namespace

// Writes from index 0 up without clearing: on a mesh larger than the solid the
// records beyond it stay. The results of the stores are not examined. Kinds
// outside 1..5 leave the object untouched.
int T3DObject::MakeSolid(uint32_t kind)
{
    if (kind < Tetrahedron || kind > Icosahedron) return StatusOk;
    const SolidTable& solid = Solids[kind];
    for (uint32_t i = 0; i < solid.vertexCount; i++)
        SetVertex(i, solid.vertices[i].x, solid.vertices[i].y, solid.vertices[i].z);
    for (uint32_t f = 0; f < solid.faceCount; f++) SetFace(f, solid.faces[f][0], solid.faces[f][1], solid.faces[f][2]);
    ComputeVertexNormals(1.0f);
    return StatusOk;
}
