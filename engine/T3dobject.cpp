// T3dobject: the triangle mesh. Arrays on the heap, grown on append; face
// normals on store, vertex normals on request; the three per-vertex transforms.
#include "engine/T3dobject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Growth by one record per append is what callers see: the counts move by one
// and every record below the count is valid. Underneath, an array doubles, so
// that a mesh read vertex by vertex does not copy its block on every append
// (quadratic once the allocator can no longer extend the block in place). If
// the larger block cannot be had, the exact size is tried, so a growth fails
// only where a one-record growth would. A failed realloc keeps the old block.
template <typename T>
int Reserve(T*& block, uint32_t& capacity, uint32_t count)
{
    if (count <= capacity) return StatusOk;
    size_t records = std::min<size_t>(std::max<size_t>(count, size_t(capacity) * 2), UINT32_MAX);
    void* grown = std::realloc(block, records * sizeof(T));
    if (grown == nullptr && records > count) {
        records = count;
        grown = std::realloc(block, records * sizeof(T));
    }
    if (grown == nullptr) return StatusGrowFailed;
    block = static_cast<T*>(grown);
    capacity = uint32_t(records);
    return StatusOk;
}

// Makes records used..count-1 usable and zero, so whatever an operation leaves
// unwritten (skipped records, a degenerate face's normal) reads as 0. Spare
// room is zeroed only as it comes into use: pages never used are never touched.
template <typename T>
int GrowArray(T*& block, uint32_t& capacity, uint32_t used, uint32_t count)
{
    if (Reserve(block, capacity, count) != StatusOk) return StatusGrowFailed;
    std::memset(static_cast<void*>(block + used), 0, size_t(count - used) * sizeof(T));
    return StatusOk;
}

// Room for one zeroed record, or null with capacity 0: an array that could not
// be had behaves as empty and the next growth allocates it afresh.
template <typename T>
void AllocateOne(T*& block, uint32_t& capacity)
{
    block = static_cast<T*>(std::calloc(1, sizeof(T)));
    capacity = block != nullptr ? 1 : 0;
}

// Unit normal of the triangle p0, p1, p2 (counter-clockwise seen from the
// side it points to). Differences and cross product in double, the length
// rounded to float. Returns false, writing nothing, when the length is 0.
bool TriangleNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2, Vec3& normal)
{
    const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    const double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    const double nx = ay * bz - az * by;
    const double ny = az * bx - ax * bz;
    const double nz = ax * by - ay * bx;
    const float len = float(std::sqrt(nx * nx + ny * ny + nz * nz));
    if (len == 0.0f) return false;
    normal = Vec3{float(nx / len), float(ny / len), float(nz / len)};
    return true;
}

// Running sum of the face normals around one vertex, as the mean is formed.
struct NormalSum {
    float x, y, z;    // summed in float, in face order
    uint32_t Count;   // faces that name the vertex
};

void AddNormal(NormalSum& sum, const Vec3& n)
{
    sum.x += n.x;
    sum.y += n.y;
    sum.z += n.z;
    sum.Count++;
}

// A face counts once for each distinct corner; corners beyond the vertex
// array name no vertex.
void AddFaceToSums(const Face& face, uint32_t vertexCount, NormalSum* sums)
{
    const uint32_t i0 = face.Index[0], i1 = face.Index[1], i2 = face.Index[2];
    if (i0 < vertexCount) AddNormal(sums[i0], face.Normal.Local);
    if (i1 < vertexCount && i1 != i0) AddNormal(sums[i1], face.Normal.Local);
    if (i2 < vertexCount && i2 != i0 && i2 != i1) AddNormal(sums[i2], face.Normal.Local);
}

// The mean, stored in float, then scaled by scale / its float length.
// A zero mean is stored as it is.
void StoreVertexNormal(Vertex& normal, const NormalSum& sum, float scale)
{
    Vec3 mean{float(double(sum.x) / sum.Count), float(double(sum.y) / sum.Count), float(double(sum.z) / sum.Count)};
    const float len = float(std::sqrt(double(mean.x) * mean.x + double(mean.y) * mean.y + double(mean.z) * mean.z));
    if (len != 0.0f) {
        const double factor = double(scale) / len;
        mean = Vec3{float(mean.x * factor), float(mean.y * factor), float(mean.z * factor)};
    }
    normal.Local = mean;
}

// The plain V x F scan: every face for every vertex. Used only when the
// sums of the one-pass form cannot be allocated.
void ScanVertexNormals(T3DObject& mesh, float scale)
{
    for (uint32_t i = 0; i < mesh.VertexCount; i++) {
        NormalSum sum{0.0f, 0.0f, 0.0f, 0};
        for (uint32_t f = 0; f < mesh.FaceCount; f++) {
            const Face& face = mesh.Faces[f];
            if (face.Index[0] == i || face.Index[1] == i || face.Index[2] == i) AddNormal(sum, face.Normal.Local);
        }
        if (sum.Count > 0) StoreVertexNormal(mesh.VertexNormals[i], sum, scale);
    }
}

}   // namespace

T3DObject::T3DObject()
    : Vertices(nullptr), VertexNormals(nullptr), Faces(nullptr), Position{0, 0, 0}, Rotation{0, 0, 0}, WorldMatrix{},
      VertexCount(0), FaceCount(0), Shading(int32_t(ShadingMode::Flat)), NormalsValid(false),
      Visible(false), Color{31, 31, 31}, Radius(0.0f), Next(nullptr), VertexCapacity(0), NormalCapacity(0),
      FaceCapacity(0)
{
    AllocateEmptyArrays();
}

T3DObject::~T3DObject()
{
    std::free(Vertices);
    std::free(VertexNormals);
    std::free(Faces);
}

void T3DObject::AllocateEmptyArrays()
{
    AllocateOne(Vertices, VertexCapacity);
    AllocateOne(VertexNormals, NormalCapacity);
    AllocateOne(Faces, FaceCapacity);
}

// Every other field, Radius and NormalsValid included, keeps its value. The
// arrays keep their blocks: to a caller the mesh is empty (the counts are 0
// and every growth zeroes the records it brings into use), while a mesh read
// again into the same object reuses its memory instead of faulting in fresh
// pages from the system, which took a third of a large model's load. Arrays
// that could not be had are allocated afresh.
int T3DObject::ClearMesh()
{
    VertexCount = 0;
    FaceCount = 0;
    if (Vertices != nullptr && VertexNormals != nullptr && Faces != nullptr) return StatusOk;
    std::free(Vertices);
    std::free(VertexNormals);
    std::free(Faces);
    AllocateEmptyArrays();
    return StatusOk;
}

void T3DObject::SwapMesh(T3DObject& other)
{
    std::swap(Vertices, other.Vertices);
    std::swap(VertexNormals, other.VertexNormals);
    std::swap(Faces, other.Faces);
    std::swap(VertexCount, other.VertexCount);
    std::swap(FaceCount, other.FaceCount);
    std::swap(VertexCapacity, other.VertexCapacity);
    std::swap(NormalCapacity, other.NormalCapacity);
    std::swap(FaceCapacity, other.FaceCapacity);
    std::swap(Radius, other.Radius);
    std::swap(NormalsValid, other.NormalsValid);
}

int T3DObject::SetPosition(float x, float y, float z)
{
    Position = Vec3{x, y, z};
    return StatusOk;
}

// Angles add up in float and are never wrapped.
int T3DObject::Rotate(float dx, float dy, float dz)
{
    Rotation.x += dx;
    Rotation.y += dy;
    Rotation.z += dz;
    return StatusOk;
}

int T3DObject::SetColor(uint8_t r, uint8_t g, uint8_t b)
{
    Color = Color8{r, g, b};
    for (uint32_t i = 0; i < FaceCount; i++) SetFaceColor(Faces[i], r, g, b);
    return StatusOk;
}

int T3DObject::SetFaceColor(Face& face, uint8_t r, uint8_t g, uint8_t b)
{
    face.Color = Color8{r, g, b};
    return StatusOk;
}

int T3DObject::SetShading(int32_t mode)
{
    Shading = mode;   // stored as given; the pipeline ignores unknown modes
    return StatusOk;
}

// Both vertex arrays to count records; either failing leaves VertexCount as it was.
int T3DObject::GrowVertexArrays(uint32_t count)
{
    if (GrowArray(Vertices, VertexCapacity, VertexCount, count) != StatusOk) return StatusGrowFailed;
    return GrowArray(VertexNormals, NormalCapacity, VertexCount, count);
}

int T3DObject::GrowFaceArray(uint32_t count) { return GrowArray(Faces, FaceCapacity, FaceCount, count); }

// The store, the radius and the normals flag shared by AddVertex and SetVertex.
void T3DObject::StoreVertex(uint32_t index, float x, float y, float z)
{
    Vertices[index].Local = Vec3{x, y, z};
    const float r = float(std::sqrt(double(x) * x + double(y) * y + double(z) * z));
    if (r > Radius) Radius = r;
    NormalsValid = false;
}

int T3DObject::AddVertex(float x, float y, float z)
{
    if (VertexCount == UINT32_MAX) return StatusGrowFailed;   // the count could not grow
    if (GrowVertexArrays(VertexCount + 1) != StatusOk) return StatusGrowFailed;
    VertexCount++;
    StoreVertex(VertexCount - 1, x, y, z);
    return StatusOk;
}

int T3DObject::SetVertex(uint32_t index, float x, float y, float z)
{
    if (index == UINT32_MAX) return StatusGrowFailed;   // index + 1 records cannot be counted
    if (index >= VertexCount) {
        if (GrowVertexArrays(index + 1) != StatusOk) return StatusGrowFailed;
        VertexCount = index + 1;
    }
    StoreVertex(index, x, y, z);
    return StatusOk;
}

// Indices are stored as given; the normal is computed only from corners that
// exist, otherwise it stays as it was, like the normal of a degenerate face.
void T3DObject::StoreFace(uint32_t index, uint32_t i0, uint32_t i1, uint32_t i2)
{
    Face& face = Faces[index];
    face.Index[0] = i0;
    face.Index[1] = i1;
    face.Index[2] = i2;
    face.Color = Color;
    if (i0 >= VertexCount || i1 >= VertexCount || i2 >= VertexCount) return;
    TriangleNormal(Vertices[i0].Local, Vertices[i1].Local, Vertices[i2].Local, face.Normal.Local);
}

int T3DObject::AddFace(uint32_t i0, uint32_t i1, uint32_t i2)
{
    if (FaceCount == UINT32_MAX) return StatusGrowFailed;
    if (GrowFaceArray(FaceCount + 1) != StatusOk) return StatusGrowFailed;
    FaceCount++;
    StoreFace(FaceCount - 1, i0, i1, i2);
    return StatusOk;
}

int T3DObject::SetFace(uint32_t index, uint32_t i0, uint32_t i1, uint32_t i2)
{
    if (index == UINT32_MAX) return StatusGrowFailed;
    if (index >= FaceCount) {
        if (GrowFaceArray(index + 1) != StatusOk) return StatusGrowFailed;
        FaceCount = index + 1;
    }
    StoreFace(index, i0, i1, i2);
    return StatusOk;
}

// Vertex normals: for every vertex the mean of the normals of the faces that
// name it, summed in face order in float (a face naming it twice counts once),
// then scaled to length scale. One pass over the faces gives the same sums in
// the same order as a scan of all faces per vertex, without its V x F cost.
int T3DObject::ComputeVertexNormals(float scale)
{
    NormalSum* sums = static_cast<NormalSum*>(std::calloc(VertexCount > 0 ? VertexCount : 1, sizeof(NormalSum)));
    if (sums == nullptr) {
        ScanVertexNormals(*this, scale);   // no room for the sums: the scan needs none
    } else {
        for (uint32_t f = 0; f < FaceCount; f++) AddFaceToSums(Faces[f], VertexCount, sums);
        for (uint32_t i = 0; i < VertexCount; i++)
            if (sums[i].Count > 0) StoreVertexNormal(VertexNormals[i], sums[i], scale);
        std::free(sums);
    }
    NormalsValid = true;
    return StatusOk;
}

int T3DObject::TransformToWorld(Vertex& v, Matrix4x4 M)
{
    const Matrix4x1 r = MatrixTimesVector(M, Matrix4x1{v.Local.x, v.Local.y, v.Local.z, 1.0f});
    v.World = Vec3{r.x, r.y, r.z};
    return StatusOk;
}

// The camera's w is not used; each difference is rounded to float before the product.
int T3DObject::TransformToView(Vertex& v, Matrix4x4 V, Matrix4x1 camera)
{
    const Matrix4x1 d{v.World.x - camera.x, v.World.y - camera.y, v.World.z - camera.z, 1.0f};
    const Matrix4x1 r = MatrixTimesVector(V, d);
    v.View = Vec3{r.x, r.y, r.z};
    return StatusOk;
}

int T3DObject::TransformToClip(Vertex& v, Matrix4x4 P)
{
    const Matrix4x1 r = MatrixTimesVector(P, Matrix4x1{v.View.x, v.View.y, v.View.z, 1.0f});
    v.Clip = Vec4{r.x, r.y, r.z, r.w};
    return StatusOk;
}
