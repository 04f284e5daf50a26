// TscenePipeline: the geometry passes of Render. The camera and projection
// matrices; the object pass (the sphere test, then every vertex and vertex
// normal of a visible object carried through Step::TransformVertex and
// Step::RotateNormal); the cull (Step::KeepsFace and Step::StartRecord for
// every face); and the perspective divide at the end of the frame
// (Step::DivideRecord). FrameSteps.h holds those steps; the passes here run
// them four records at a time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/FrameSteps.h"
#include "engine/Lanes.h"
#include "engine/LookAhead.h"
#include "engine/Tscene.h"

namespace {

// What the frame's view gives every vertex: the view matrix, the camera
// (subtracted in float before it), and the projection.
struct ViewTransform {
    WideMatrix View;
    Floats4 Camera;
    WideMatrix Projection;
};

// The records of the group of four that starts at `p`: consecutive, except
// that the last group of a mesh ends at its last record (repeating some of
// the group before) and a mesh of fewer than four repeats its last record. A
// record met twice gets the same bits twice, so the pass needs no tail.
inline void GroupOf4(Vertex* (&at)[4], Vertex* records, uint32_t count, uint32_t p)
{
    if (p + 4 > count) p = count >= 4 ? count - 4 : 0;
    for (uint32_t k = 0; k < 4; k++) at[k] = records + (p + k < count ? p + k : count - 1);
}

__attribute__((always_inline)) inline DoubleRows4 LoadLocals4(Vertex* const (&at)[4])
{
    return LoadRows4(at[0]->Local, at[1]->Local, at[2]->Local, at[3]->Local);
}

// Step::TransformVertex of four vertices, lane k vertex k: each lane forms
// the sums TransformToWorld, TransformToView and TransformToClip form, with
// the four vertices' products interleaved instead of one vertex's chain after
// another. Only World, View and Clip are stored (the 40 bytes after Local, as
// 16 + 16 + 8).
__attribute__((always_inline)) inline void TransformGroup(Vertex* const (&at)[4], const WideMatrix& world,
                                                          const ViewTransform& frame)
{
    static_assert(offsetof(Vertex, View) == offsetof(Vertex, World) + 12 &&
                      offsetof(Vertex, Clip) == offsetof(Vertex, View) + 12 &&
                      sizeof(Vertex) == offsetof(Vertex, Clip) + 16,
                  "World, View and Clip are the last 40 bytes");
    DoubleRows4 d = LoadLocals4(at);
    Floats4 wx = RowTimes4(world, 0, d), wy = RowTimes4(world, 1, d), wz = RowTimes4(world, 2, d);
    const Floats4& camera = frame.Camera;
    d = WidenRows4(wx - camera[0], wy - camera[1], wz - camera[2]);   // the camera subtracted in float
    Floats4 ex = RowTimes4(frame.View, 0, d), ey = RowTimes4(frame.View, 1, d), ez = RowTimes4(frame.View, 2, d);
    d = WidenRows4(ex, ey, ez);
    Floats4 cx = RowTimes4(frame.Projection, 0, d), cy = RowTimes4(frame.Projection, 1, d);
    const Floats4 cz = RowTimes4(frame.Projection, 2, d), cw = RowTimes4(frame.Projection, 3, d);
    TransposeFloats4(wx, wy, wz, ex);   // World and View.x of each record
    TransposeFloats4(ey, ez, cx, cy);   // View.y, View.z, Clip.x, Clip.y
    const Floats4 first[4] = {wx, wy, wz, ex};
    const Floats4 second[4] = {ey, ez, cx, cy};
    const Floats4 third[2] = {__builtin_shufflevector(cz, cw, 0, 4, 1, 5),   // Clip.z, Clip.w of records 0 and 1
                              __builtin_shufflevector(cz, cw, 2, 6, 3, 7)};
    for (int k = 0; k < 4; k++) {
        unsigned char* record = reinterpret_cast<unsigned char*>(at[k]);
        std::memcpy(record + offsetof(Vertex, World), &first[k], 16);
        std::memcpy(record + offsetof(Vertex, View) + 4, &second[k], 16);
        std::memcpy(record + offsetof(Vertex, Clip) + 8, reinterpret_cast<const unsigned char*>(third) + 8 * k, 8);
    }
}

// Every vertex of a mesh, four at a time; the lines of `next` (the array the
// object pass transforms after this one) are asked for as the groups go by.
// The work is arithmetic: three matrix products a vertex in double, every sum
// in its fixed order (its share of the frame, and what was tried here:
// docs/engine-profile.md).
PIPELINE_LOOP void TransformVertices(Vertex* vertices, uint32_t count, const WideMatrix& world,
                                     const ViewTransform& frame, NextArray next)
{
    LineStream ahead(next);
    Vertex* at[4];
    for (uint32_t p = 0; p < count; p += 4) {
        ahead.Step(LookAhead::TransformLines);
        GroupOf4(at, vertices, count, p);
        TransformGroup(at, world, frame);
    }
    ahead.Rest();
}

// Step::RotateNormal of every vertex normal, four at a time as above; only
// World is stored, 12 bytes a record.
PIPELINE_LOOP void RotateVertexNormals(Vertex* normals, uint32_t count, const WideMatrix& rotation, NextArray next)
{
    LineStream ahead(next);
    Vertex* at[4];
    for (uint32_t p = 0; p < count; p += 4) {
        ahead.Step(LookAhead::TransformLines);
        GroupOf4(at, normals, count, p);
        const DoubleRows4 d = LoadLocals4(at);
        Floats4 world[4] = {RowTimes4(rotation, 0, d), RowTimes4(rotation, 1, d), RowTimes4(rotation, 2, d), Floats4{}};
        TransposeFloats4(world[0], world[1], world[2], world[3]);
        for (int k = 0; k < 4; k++) std::memcpy(&at[k]->World, &world[k], sizeof(Vec3));
    }
    ahead.Rest();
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

// The World groups of four faces from the rows: (x, y) pairs in 8-byte
// stores at x, (y, z) pairs in 8-byte stores at y, each pair one half of an
// unpacked register moved as one double's bits. Only the groups are written
// (Normal.View, next to them, is not the pipeline's).
inline void StoreWorld(Face* f, const Floats4& wx, const Floats4& wy, const Floats4& wz)
{
    const Doubles2 xy01 = Doubles2(__builtin_shufflevector(wx, wy, 0, 4, 1, 5));   // x0 y0 | x1 y1
    const Doubles2 xy23 = Doubles2(__builtin_shufflevector(wx, wy, 2, 6, 3, 7));
    const Doubles2 yz01 = Doubles2(__builtin_shufflevector(wy, wz, 0, 4, 1, 5));   // y0 z0 | y1 z1
    const Doubles2 yz23 = Doubles2(__builtin_shufflevector(wy, wz, 2, 6, 3, 7));
    StoreFloatPair(f[0].Normal.World.x, xy01[0]);
    StoreFloatPair(f[0].Normal.World.y, yz01[0]);
    StoreFloatPair(f[1].Normal.World.x, xy01[1]);
    StoreFloatPair(f[1].Normal.World.y, yz01[1]);
    StoreFloatPair(f[2].Normal.World.x, xy23[0]);
    StoreFloatPair(f[2].Normal.World.y, yz23[0]);
    StoreFloatPair(f[3].Normal.World.x, xy23[1]);
    StoreFloatPair(f[3].Normal.World.y, yz23[1]);
}

// The cull of the owner's whole groups of four faces into `records`, which
// has room for every face of it. Lane j of a group reproduces Step::KeepsFace
// of face i + j (the normal rotated into Normal.World and tested against the
// camera in the same step); the kept ones are started in face order with
// Step::StartRecord. The faces past the last whole four are left to the
// caller's one-face loop. The lines of `next` (the next visible object's
// vertices) are asked for as the groups go by. A closed mesh has about twice
// as many faces as vertices, so the groups ask for about as many lines as the
// next mesh's vertices fill; what they leave is not asked for. Returns the
// records started. The time goes to the arithmetic, to the emission's branch
// per face (it goes either way in no order the predictor can learn) and to
// the depth keys' reads at vertex indices (docs/engine-profile.md).
PIPELINE_LOOP uint32_t CullGroups(T3DObject* owner, const WideMatrix& rotation, const Step::CameraFromCentre& camera,
                                  SceneFace* records, NextArray next)
{
    LineStream ahead(next);
    Face* const faces = owner->Faces;
    const Vertex* const vertices = owner->Vertices;
    const uint32_t count = owner->FaceCount;
    const uint32_t vertexCount = owner->VertexCount;
    const double cx = camera.x, cy = camera.y, cz = camera.z;
    SceneFace* out = records;
    for (uint32_t i = 0; i + 4 <= count; i += 4) {
        ahead.Step(LookAhead::CullLines);
        Face* const f = faces + i;
        const DoubleRows4 local = LoadRows4(f[0].Normal.Local, f[1].Normal.Local, f[2].Normal.Local, f[3].Normal.Local);
        const Floats4 wx = RowTimes4(rotation, 0, local), wy = RowTimes4(rotation, 1, local),
                      wz = RowTimes4(rotation, 2, local);
        StoreWorld(f, wx, wy, wz);
        const DoubleRows4 world = WidenRows4(wx, wy, wz);
        const Doubles4 d = (cx * world.x + cy * world.y) + cz * world.z;
        const unsigned kept = MaskBits4(__builtin_convertvector(d, Floats4) > Floats4{0, 0, 0, 0});
        if ((kept & 1) && Step::CornersInMesh(f[0], vertexCount)) Step::StartRecord(*out++, owner, vertices, f[0], i);
        if ((kept & 2) && Step::CornersInMesh(f[1], vertexCount))
            Step::StartRecord(*out++, owner, vertices, f[1], i + 1);
        if ((kept & 4) && Step::CornersInMesh(f[2], vertexCount))
            Step::StartRecord(*out++, owner, vertices, f[2], i + 2);
        if ((kept & 8) && Step::CornersInMesh(f[3], vertexCount))
            Step::StartRecord(*out++, owner, vertices, f[3], i + 3);
    }
    return uint32_t(out - records);
}

// Step::DivideRecord of every record. Corners 0 and 1 share one four-lane
// division, (x0, -y0, x1, -y1) over (w0, w0, w1, w1), and corner 2 takes
// another (its last two lanes are not used): each lane is the one IEEE
// division the corner's coordinate gets, and only the (x, y) pairs are
// stored. The pass is bound by the divider, so a record takes two vector
// divisions, the fewest its six quotients fit in.
PIPELINE_LOOP void DivideRecords(SceneFace* records, uint32_t count)
{
    const Int32s4 negateY{0, int32_t(0x80000000u), 0, int32_t(0x80000000u)};
    for (uint32_t i = 0; i < count; i++) {
        Vec4* const corner = records[i].Corner;
        Floats4 a, b, c;
        std::memcpy(&a, &corner[0], sizeof a);
        std::memcpy(&b, &corner[1], sizeof b);
        std::memcpy(&c, &corner[2], sizeof c);
        const Doubles2 first =
            Doubles2(FiniteQuotients4(Floats4(Int32s4(__builtin_shufflevector(a, b, 0, 1, 4, 5)) ^ negateY),
                                      __builtin_shufflevector(a, b, 3, 3, 7, 7)));
        const Doubles2 last =
            Doubles2(FiniteQuotients4(Floats4(Int32s4(c) ^ negateY), __builtin_shufflevector(c, c, 3, 3, 3, 3)));
        StoreFloatPair(corner[0].x, first[0]);
        StoreFloatPair(corner[1].x, first[1]);
        StoreFloatPair(corner[2].x, last[0]);
    }
}

// The object's world matrix, then Step::TransformVertex of every vertex and,
// with valid normals, Step::RotateNormal of every vertex normal. `next` is
// the object the pass transforms after this one: its arrays are asked for
// while this one's groups go by, the vertices during the vertex transform,
// the normals during the normal rotation.
void TransformObject(T3DObject& obj, const ViewTransform& frame, const T3DObject* next)
{
    obj.WorldMatrix.SetIdentity();
    SetRotationElements(obj.WorldMatrix, obj.Rotation.x, obj.Rotation.y, obj.Rotation.z);
    obj.WorldMatrix.e[12] = obj.Position.x;
    obj.WorldMatrix.e[13] = obj.Position.y;
    obj.WorldMatrix.e[14] = obj.Position.z;
    TransformVertices(obj.Vertices, obj.VertexCount, Widen(obj.WorldMatrix), frame,
                      next ? NextArrayOf(next->Vertices, next->VertexCount) : NextArray{});

    obj.WorldMatrix.e[12] = obj.WorldMatrix.e[13] = obj.WorldMatrix.e[14] = 0.0f;   // rotation only from here
    const NextArray nextNormals =
        next && next->NormalsValid ? NextArrayOf(next->VertexNormals, next->VertexCount) : NextArray{};
    if (obj.NormalsValid) RotateVertexNormals(obj.VertexNormals, obj.VertexCount, Widen(obj.WorldMatrix), nextNormals);
    else LineStream(nextNormals).Rest();
}

}   // namespace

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

// Object pass: whole objects are rejected by Step::SphereInView before any
// vertex is touched (the centre's product through the view and the
// projection taken in lanes, as MatrixTimesVector forms it). A rejected
// object keeps its old vertex values. The objects that pass are listed in
// list order and then transformed from the last to the first, so that the
// cull, which must emit them in list order, finds the first ones' vertices
// still in the cache. Each object's transform is independent of the others,
// so the order changes no result. Without room for the list (objects linked
// by hand, or a failed growth in AddObject) each object is transformed as it
// is met and the cull walks the object list. The list is never grown here:
// a frame allocates nothing. The sines and cosines of each object's world
// matrix are the library's: the records depend on their bits.
void TScene::TransformVisibleObjects()
{
    const ViewTransform frame{Widen(ViewMatrix), Floats4{CameraPosition.x, CameraPosition.y, CameraPosition.z, 0.0f},
                              Widen(ProjectionMatrix)};
    Visible_.Count = 0;
    VisibleListed_ = true;
    const uint32_t trailed = Trail_.Count;
    Trail_.Count = 0;
    for (T3DObject* obj = Objects; obj != nullptr; obj = obj->Next) {
        // The trail: the objects the last frame met further on (LookAhead.h).
        if (Trail_.Count + LookAhead::TrailObjects < trailed)
            AskForRecord(Trail_.Items[Trail_.Count + LookAhead::TrailObjects]);
        Trail_.Append(obj);
        const Floats4 relative{obj->Position.x - CameraPosition.x, obj->Position.y - CameraPosition.y,
                               obj->Position.z - CameraPosition.z, 1.0f};
        const Floats4 centre = TimesVector(frame.Projection, TimesVector(frame.View, relative));
        obj->Visible = Step::SphereInView(Matrix4x1{centre[0], centre[1], centre[2], centre[3]}, obj->Radius);
        if (!obj->Visible) continue;
        if (VisibleListed_ && Visible_.Append(obj)) continue;
        VisibleListed_ = false;
        TransformObject(*obj, frame, nullptr);
    }
    for (uint32_t k = Visible_.Count; k-- > 0;)
        TransformObject(*Visible_.Items[k], frame, k > 0 ? Visible_.Items[k - 1] : nullptr);
}

// The cull of one object into FaceBuffer. An object whose faces all fit in
// the buffer as it is takes the four-face pass for its whole groups; the
// faces after them, and every face of an object that does not fit, take
// Step::KeepsFace one by one, the buffers growing face by face, 50 records at
// a time, as the growth rule says (where the four-face pass ran, the room it
// was given covers the rest, and nothing grows). `next` is the object culled
// after this one: the depth keys read its vertices at random indices, so its
// vertex lines are asked for as this one's faces go by.
int TScene::EmitObjectFaces(T3DObject* obj, const T3DObject* next)
{
    const Step::CameraFromCentre camera = Step::CameraFrom(CameraPosition, *obj);
    uint32_t first = 0;
    if (FaceBufferCapacity - FaceBufferCount >= obj->FaceCount) {
        FaceBufferCount += CullGroups(obj, Widen(obj->WorldMatrix), camera, FaceBuffer + FaceBufferCount,
                                      next ? NextArrayOf(next->Vertices, next->VertexCount) : NextArray{});
        first = obj->FaceCount - obj->FaceCount % 4;
    }
    for (uint32_t i = first; i < obj->FaceCount; i++) {
        if (!Step::KeepsFace(*obj, i, camera)) continue;
        if (FaceBufferCount + 1 > FaceBufferCapacity && GrowFaceBuffers() != StatusOk) return StatusGrowFailed;
        Step::StartRecord(FaceBuffer[FaceBufferCount++], obj, obj->Vertices, obj->Faces[i], i);
    }
    return StatusOk;
}

// Cull pass: the visible objects in list order, from the list the object
// pass made or else from the object list. Each object's record is asked for
// LookAhead::CullObjects ahead, so that its vertex array's address is at hand
// when the object before it asks for the array's lines.
int TScene::EmitFrontFaces()
{
    if (VisibleListed_) {
        for (uint32_t k = 0; k < Visible_.Count; k++) {
            if (k + LookAhead::CullObjects < Visible_.Count) AskForLine(Visible_.Items[k + LookAhead::CullObjects]);
            const T3DObject* next = k + 1 < Visible_.Count ? Visible_.Items[k + 1] : nullptr;
            if (EmitObjectFaces(Visible_.Items[k], next) != StatusOk) return StatusGrowFailed;
        }
        return StatusOk;
    }
    for (T3DObject* obj = Objects; obj != nullptr; obj = obj->Next)
        if (obj->Visible && EmitObjectFaces(obj, nullptr) != StatusOk) return StatusGrowFailed;
    return StatusOk;
}

void TScene::DivideCorners() { DivideRecords(FaceBuffer, FaceBufferCount); }
