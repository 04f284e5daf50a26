// TscenePipeline: the geometry stages of Render. The camera and projection
// matrices, the sphere test and the world -> view -> clip transform of every
// vertex of a visible object, the face-normal rotation with the back-face test
// and key emission, and the perspective divide at the end of the frame.
#include <cmath>
#include <cstdint>

#include "engine/Tscene.h"

namespace {

// A Matrix4x4 widened to double once per object or frame, column by column,
// as four-lane vectors (GCC/Clang vector extensions: SSE2 pairs, or one AVX
// register where the target has it). A float element times a float coordinate
// is exact in double, so widening first changes no result; every lane forms
// its sum in MatrixTimesVector's order and is rounded to float once. The
// transforms below therefore give the records exactly what TransformToWorld,
// TransformToView and TransformToClip give, without a 64-byte matrix copy and
// a call per vertex.
typedef double Lanes4 __attribute__((vector_size(32)));
typedef float Floats4 __attribute__((vector_size(16)));

struct WideMatrix {
    Lanes4 Column[4];
};

WideMatrix Widen(const Matrix4x4& m)
{
    WideMatrix w;
    for (int c = 0; c < 4; c++) w.Column[c] = Lanes4{m.e[4 * c], m.e[4 * c + 1], m.e[4 * c + 2], m.e[4 * c + 3]};
    return w;
}

// M * (x, y, z, 1), all four rows, rounded to float: the w term is column 3 itself.
inline Floats4 Times(const WideMatrix& M, double x, double y, double z)
{
    const Lanes4 sum = ((x * M.Column[0] + y * M.Column[1]) + z * M.Column[2]) + M.Column[3];
    return __builtin_convertvector(sum, Floats4);
}

inline Vec3 Point3(const WideMatrix& M, const Vec3& p)
{
    const Floats4 r = Times(M, p.x, p.y, p.z);
    return Vec3{r[0], r[1], r[2]};
}

// World, then view (the camera subtracted in float), then clip, for one vertex
// before the next.
inline void TransformVertex(Vertex& v, const WideMatrix& world, const WideMatrix& view, const Floats4& camera,
                            const WideMatrix& projection)
{
    const Floats4 w = Times(world, v.Local.x, v.Local.y, v.Local.z);
    v.World = Vec3{w[0], w[1], w[2]};
    const Floats4 relative = w - camera;
    const Floats4 e = Times(view, relative[0], relative[1], relative[2]);
    v.View = Vec3{e[0], e[1], e[2]};
    const Floats4 c = Times(projection, e[0], e[1], e[2]);
    v.Clip = Vec4{c[0], c[1], c[2], c[3]};
}

// The per-object loops are built twice where the compiler can: for AVX (one
// register per four-lane sum) and for the baseline, chosen once at load time.
// Both run the same IEEE double operations, so the results are the same bits.
// PELVARO_NO_VECTOR_CLONES (CMake option PELVARO_VECTOR_CLONES=OFF) builds the
// baseline alone, so that the tests can show both give the same records.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(PELVARO_NO_VECTOR_CLONES)
#if __has_attribute(target_clones)
#define PIPELINE_LOOP __attribute__((target_clones("avx", "default")))
#endif
#endif
#ifndef PIPELINE_LOOP
#define PIPELINE_LOOP
#endif

PIPELINE_LOOP void TransformVertices(Vertex* vertices, uint32_t count, const WideMatrix& world,
                                     const WideMatrix& view, const Floats4& camera, const WideMatrix& projection)
{
    for (uint32_t p = 0; p < count; p++) TransformVertex(vertices[p], world, view, camera, projection);
}

// Normals are directions: the matrix has no translation by now.
PIPELINE_LOOP void RotateVertexNormals(Vertex* normals, uint32_t count, const WideMatrix& rotation)
{
    for (uint32_t p = 0; p < count; p++) normals[p].World = Point3(rotation, normals[p].Local);
}

PIPELINE_LOOP void RotateFaceNormals(Face* faces, uint32_t count, const WideMatrix& rotation)
{
    for (uint32_t i = 0; i < count; i++) faces[i].Normal.World = Point3(rotation, faces[i].Normal.Local);
}

// The nine rotation elements of angles a, b, c shared by the view matrix and
// the world matrices; sines and cosines in double, each element rounded once.
void SetRotationElements(Matrix4x4& m, double a, double b, double c)
{
    const double sa = std::sin(a), ca = std::cos(a);
    const double sb = std::sin(b), cb = std::cos(b);
    const double sc = std::sin(c), cc = std::cos(c);
    m.e[0] = float(cb * cc);
    m.e[1] = float(sa * sb * cc - ca * sc);
    m.e[2] = float(sa * sc + ca * sb * cc);
    m.e[4] = float(cb * sc);
    m.e[5] = float(sa * sb * sc + ca * cc);
    m.e[6] = float(ca * sb * sc - sa * cc);
    m.e[8] = float(-sb);
    m.e[9] = float(sa * cb);
    m.e[10] = float(ca * cb);
}

// The sphere test in clip space, in double. The radius is compared unscaled
// with clip-space distances, without the projection's scale factors.
bool SphereInView(const Matrix4x1& c, float radius)
{
    const double x = c.x, y = c.y, z = c.z, w = c.w, r = radius;
    if (x - r > w || -w > x + r) return false;
    if (y - r > w || -w > y + r) return false;
    if (z - r > w || z + r < 0) return false;
    return true;
}

// A face naming a vertex beyond the mesh is never emitted: nothing may read
// outside the vertex array.
inline bool CornersInMesh(const Face& f, uint32_t vertexCount)
{
    return f.Index[0] < vertexCount && f.Index[1] < vertexCount && f.Index[2] < vertexCount;
}

// Truncation toward zero of the summed clip z. Sums outside int32 (only from
// absurd coordinates) saturate instead of being undefined; NaN gives 0.
inline int32_t DepthKey(const Vertex* v, const Face& f)
{
    const double sum = (double(v[f.Index[0]].Clip.z) + v[f.Index[1]].Clip.z) + v[f.Index[2]].Clip.z;
    if (sum >= 2147483647.0) return INT32_MAX;
    if (sum <= -2147483648.0) return INT32_MIN;
    if (sum != sum) return 0;
    return int32_t(sum);
}

// a / w where that is finite, else 0: a corner in the camera's plane (w = 0),
// or one so close to it that the quotient overflows, collapses to the screen
// centre instead of handing inf or NaN to the drawing step.
inline float GuardedQuotient(float a, float w)
{
    const float q = a / w;
    return std::isfinite(q) ? q : 0.0f;
}

}  // namespace

// The camera position is not part of the matrix: it is subtracted per vertex.
void TScene::BuildViewMatrix()
{
    ViewMatrix.SetIdentity();
    SetRotationElements(ViewMatrix, -double(CameraRotation.x), -double(CameraRotation.y), -double(CameraRotation.z));
}

// Clip z runs from 0 at the near distance to w at the far one; w = z sin h.
void TScene::BuildProjectionMatrix()
{
    const double h = FieldOfView * 0.5;
    const double n = NearPlane, f = FarPlane;
    const double depthScale = 1.0 - n / f;
    ProjectionMatrix.SetZero();
    ProjectionMatrix.e[0] = float(std::cos(h) * CentreY / CentreX);
    ProjectionMatrix.e[5] = float(std::cos(h));
    ProjectionMatrix.e[10] = float(std::sin(h) / depthScale);
    ProjectionMatrix.e[11] = float(std::sin(h));
    ProjectionMatrix.e[14] = float(-(std::sin(h) * n) / depthScale);
}

// Object pass: whole objects are rejected by one product and six comparisons
// before any vertex is touched. A rejected object keeps its old slots.
void TScene::TransformVisibleObjects()
{
    const WideMatrix view = Widen(ViewMatrix);
    const WideMatrix projection = Widen(ProjectionMatrix);
    const Floats4 camera{CameraPosition.x, CameraPosition.y, CameraPosition.z, 0.0f};
    for (T3DObject* obj = Objects; obj != nullptr; obj = obj->Next) {
        const Matrix4x1 relative{obj->Position.x - CameraPosition.x, obj->Position.y - CameraPosition.y,
                                 obj->Position.z - CameraPosition.z, 1.0f};
        const Matrix4x1 centre = MatrixTimesVector(ProjectionMatrix, MatrixTimesVector(ViewMatrix, relative));
        obj->Visible = SphereInView(centre, obj->Radius);
        if (!obj->Visible) continue;

        obj->WorldMatrix.SetIdentity();
        SetRotationElements(obj->WorldMatrix, obj->Rotation.x, obj->Rotation.y, obj->Rotation.z);
        obj->WorldMatrix.e[12] = obj->Position.x;
        obj->WorldMatrix.e[13] = obj->Position.y;
        obj->WorldMatrix.e[14] = obj->Position.z;
        TransformVertices(obj->Vertices, obj->VertexCount, Widen(obj->WorldMatrix), view, camera, projection);

        obj->WorldMatrix.e[12] = obj->WorldMatrix.e[13] = obj->WorldMatrix.e[14] = 0.0f;   // rotation only from here
        if (obj->NormalsValid) RotateVertexNormals(obj->VertexNormals, obj->VertexCount, Widen(obj->WorldMatrix));
    }
}

// Cull pass: one normal rotation and one dot product per face. Back faces are
// judged from the object's centre, not from the face.
int TScene::EmitFrontFaces()
{
    for (T3DObject* obj = Objects; obj != nullptr; obj = obj->Next) {
        if (!obj->Visible) continue;
        RotateFaceNormals(obj->Faces, obj->FaceCount, Widen(obj->WorldMatrix));
        const double cx = double(CameraPosition.x) - obj->Position.x;
        const double cy = double(CameraPosition.y) - obj->Position.y;
        const double cz = double(CameraPosition.z) - obj->Position.z;
        for (uint32_t i = 0; i < obj->FaceCount; i++) {
            const Face& face = obj->Faces[i];
            const Vec3& n = face.Normal.World;
            const float d = float((cx * n.x + cy * n.y) + cz * n.z);
            if (!(d > 0.0f)) continue;   // back-facing or edge-on
            if (!CornersInMesh(face, obj->VertexCount)) continue;
            if (FaceBufferCount + 1 > FaceBufferCapacity && GrowFaceBuffers() != StatusOk) return StatusGrowFailed;
            SceneFace& record = FaceBuffer[FaceBufferCount++];
            record.Key = DepthKey(obj->Vertices, face);
            record.FaceIndex = i;
            record.Owner = obj;
        }
    }
    return StatusOk;
}

// Normalised screen coordinates: x / w and -y / w (y grows downward in view
// space, upward on the screen); z and w stay the clip-space values.
void TScene::DivideCorners()
{
    for (uint32_t i = 0; i < FaceBufferCount; i++) {
        for (Vec4& c : FaceBuffer[i].Corner) {
            c.x = GuardedQuotient(c.x, c.w);
            c.y = GuardedQuotient(-c.y, c.w);
        }
    }
}
