// TscenePipeline: the geometry stages of Render. The camera and projection
// matrices, the sphere test and the world -> view -> clip transform of every
// vertex of a visible object, the face-normal rotation with the back-face test
// and key emission, and the perspective divide at the end of the frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/Tscene.h"
#include "engine/TsceneLanes.h"

namespace {

// A Matrix4x4 widened to double once per object or frame, column by column,
// as four-lane vectors (GCC/Clang vector extensions: SSE2 pairs, or one AVX
// register where the target has it). A float element times a float coordinate
// is exact in double, so widening first changes no result; every lane forms
// its sum in MatrixTimesVector's order and is rounded to float once. The
// transforms below therefore give the records exactly what TransformToWorld,
// TransformToView and TransformToClip give, without a 64-byte matrix copy and
// a call per vertex.
struct WideMatrix {
    Lanes4 Column[4];
};

WideMatrix Widen(const Matrix4x4& m)
{
    WideMatrix w;
    for (int c = 0; c < 4; c++) w.Column[c] = Lanes4{m.e[4 * c], m.e[4 * c + 1], m.e[4 * c + 2], m.e[4 * c + 3]};
    return w;
}

// M * (x, y, z, 1) for the first three lanes of p, all four rows, rounded to
// float: the w term is column 3 itself. p is widened in one step.
inline Floats4 Times(const WideMatrix& M, const Floats4& p)
{
    const Lanes4 d = __builtin_convertvector(p, Lanes4);
    const Lanes4 sum = ((d[0] * M.Column[0] + d[1] * M.Column[1]) + d[2] * M.Column[2]) + M.Column[3];
    return __builtin_convertvector(sum, Floats4);
}

// M * p for all four lanes of p, in MatrixTimesVector's order, rounded to float.
inline Floats4 Times4(const WideMatrix& M, const Floats4& p)
{
    const Lanes4 d = __builtin_convertvector(p, Lanes4);
    const Lanes4 sum = ((d[0] * M.Column[0] + d[1] * M.Column[1]) + d[2] * M.Column[2]) + d[3] * M.Column[3];
    return __builtin_convertvector(sum, Floats4);
}

// The group at `at` and the float after it in one load; lane 3 is not used.
inline Floats4 Load3(const Vec3& at)
{
    Floats4 r;
    std::memcpy(&r, &at, sizeof r);
    return r;
}

inline Vec3 Point3(const WideMatrix& M, const Vec3& p)
{
    const Floats4 r = Times(M, Load3(p));
    return Vec3{r[0], r[1], r[2]};
}

// Four records side by side: lane k of a row holds record k's value.
struct Rows4 {
    Lanes4 x, y, z;
};

// Four floats widened to double in one step. The conversion is written
// through an eight-lane vector whose upper half is left open because GCC
// lowers a four-lane float-to-double conversion as two two-lane ones and a
// join; this way both GCC and Clang emit one widening move where the target
// has it.
inline void Widen4(Lanes4& out, const Floats4& f)
{
    const Floats8 open = __builtin_shufflevector(f, f, 0, 1, 2, 3, -1, -1, -1, -1);
    const Lanes8 wide = __builtin_convertvector(open, Lanes8);
    out = __builtin_shufflevector(wide, wide, 0, 1, 2, 3);
}

inline void Widen4(Rows4& d, const Floats4& x, const Floats4& y, const Floats4& z)
{
    Widen4(d.x, x);
    Widen4(d.y, y);
    Widen4(d.z, z);
}

// Row r of four records side by side (normals or vertices), lane by lane the
// sum Point3 forms in lane r: ((x * m[r][0] + y * m[r][1]) + z * m[r][2]) +
// m[r][3], rounded to float (a scalar operand acts in every lane). The last
// term is added even where it is zero: it makes a -0 sum +0.
inline Floats4 Row(const WideMatrix& M, int r, const Lanes4& x, const Lanes4& y, const Lanes4& z)
{
    const Lanes4 sum = ((x * M.Column[0][r] + y * M.Column[1][r]) + z * M.Column[2][r]) + M.Column[3][r];
    return __builtin_convertvector(sum, Floats4);
}

inline Floats4 Row(const WideMatrix& M, int r, const Rows4& d) { return Row(M, r, d.x, d.y, d.z); }

// Rows a, b, c, d in, columns out: a becomes (a0, b0, c0, d0) and so on.
inline void Transpose(Floats4& a, Floats4& b, Floats4& c, Floats4& d)
{
    const Floats4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Floats4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Floats4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Floats4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

// The records of the group of four that starts at `p`: consecutive, except
// that the last group of a mesh ends at its last record (repeating some of
// the group before) and a mesh of fewer than four repeats its last record. A
// record met twice gets the same bits twice.
inline void GroupOf4(Vertex* (&at)[4], Vertex* records, uint32_t count, uint32_t p)
{
    if (p + 4 > count) p = count >= 4 ? count - 4 : 0;
    for (uint32_t k = 0; k < 4; k++) at[k] = records + (p + k < count ? p + k : count - 1);
}

// Four Local groups (of vertices, vertex normals or face normals), widened,
// as x, y and z rows.
__attribute__((always_inline)) inline void LoadLocal4(Rows4& d, const Vec3& a, const Vec3& b, const Vec3& c,
                                                      const Vec3& e)
{
    Floats4 x = Load3(a), y = Load3(b), z = Load3(c);
    Floats4 w = Load3(e);   // its lane 3 (the float after the group) is not used
    Transpose(x, y, z, w);
    Widen4(d, x, y, z);
}

__attribute__((always_inline)) inline void LoadLocal4(Rows4& d, Vertex* const (&at)[4])
{
    LoadLocal4(d, at[0]->Local, at[1]->Local, at[2]->Local, at[3]->Local);
}

// World, then view (the camera subtracted in float), then clip, of four
// vertices: each lane forms the sums TransformToWorld, TransformToView and
// TransformToClip form, with the four vertices' products interleaved instead
// of one vertex's chain after another. Only World, View and Clip are stored
// (the 40 bytes after Local, as 16 + 16 + 8).
__attribute__((always_inline)) inline void TransformGroup(Vertex* const (&at)[4], const WideMatrix& world,
                                                          const WideMatrix& view, const Floats4& camera,
                                                          const WideMatrix& projection)
{
    static_assert(offsetof(Vertex, View) == offsetof(Vertex, World) + 12 &&
                      offsetof(Vertex, Clip) == offsetof(Vertex, View) + 12 &&
                      sizeof(Vertex) == offsetof(Vertex, Clip) + 16,
                  "World, View and Clip are the last 40 bytes");
    Rows4 d;
    LoadLocal4(d, at);
    Floats4 wx = Row(world, 0, d), wy = Row(world, 1, d), wz = Row(world, 2, d);
    Widen4(d, wx - camera[0], wy - camera[1], wz - camera[2]);   // the camera subtracted in float
    Floats4 ex = Row(view, 0, d), ey = Row(view, 1, d), ez = Row(view, 2, d);
    Widen4(d, ex, ey, ez);
    Floats4 cx = Row(projection, 0, d), cy = Row(projection, 1, d);
    const Floats4 cz = Row(projection, 2, d), cw = Row(projection, 3, d);
    Transpose(wx, wy, wz, ex);   // World and View.x of each record
    Transpose(ey, ez, cx, cy);   // View.y, View.z, Clip.x, Clip.y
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

// The cache lines of the next object's array, asked for a few at a time as
// the current object's groups of four go by. Asked for all at once, the
// requests fill the core's miss buffers and the transform waits on them;
// spread, they overlap the arithmetic. Rest() asks for what the groups did not
// cover. Kept inline: GCC drops a call to a function whose only effect is a
// prefetch.
struct LinesAhead {
    const char* At;
    const char* End;
    __attribute__((always_inline)) inline void Step(int lines = 4)
    {
        for (int k = 0; k < lines && At < End; k++, At += 64) __builtin_prefetch(At);
    }
    __attribute__((always_inline)) inline void Rest()
    {
        if (At < End) PrefetchLines(At, End - 1);
        At = End;
    }
};

// The lines of `count` records at `records`, none for a null array.
LinesAhead LinesOf(const Vertex* records, uint32_t count)
{
    const char* at = reinterpret_cast<const char*>(records);
    return LinesAhead{at, records ? at + size_t(count) * sizeof(Vertex) : at};
}

PIPELINE_LOOP void TransformVertices(Vertex* vertices, uint32_t count, const WideMatrix& world, const WideMatrix& view,
                                     const Floats4& camera, const WideMatrix& projection, LinesAhead& ahead)
{
    Vertex* at[4];
    for (uint32_t p = 0; p < count; p += 4) {
        ahead.Step();
        GroupOf4(at, vertices, count, p);
        TransformGroup(at, world, view, camera, projection);
    }
}

// Normals are directions: rotation is the world matrix with its translation
// cleared. Four at a time as above; only World is stored, 12 bytes a record.
PIPELINE_LOOP void RotateVertexNormals(Vertex* normals, uint32_t count, const WideMatrix& rotation, LinesAhead& ahead)
{
    Vertex* at[4];
    for (uint32_t p = 0; p < count; p += 4) {
        ahead.Step();
        GroupOf4(at, normals, count, p);
        Rows4 d;
        LoadLocal4(d, at);
        Floats4 world[4] = {Row(rotation, 0, d), Row(rotation, 1, d), Row(rotation, 2, d), Floats4{}};
        Transpose(world[0], world[1], world[2], world[3]);
        for (int k = 0; k < 4; k++) std::memcpy(&at[k]->World, &world[k], sizeof(Vec3));
    }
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
    if (__builtin_expect(sum > -2147483649.0 && sum < 2147483648.0, 1)) return int32_t(sum);   // truncates into int32
    if (sum != sum) return 0;
    return sum > 0 ? INT32_MAX : INT32_MIN;
}

// d = (camera - centre) . normal, summed x, y, z in double and rounded to
// float; the face is kept when d > 0 (not back-facing, not edge-on).
inline bool FacesCamera(const Vec3& n, double cx, double cy, double cz)
{
    const float d = float((cx * n.x + cy * n.y) + cz * n.z);
    return d > 0.0f;
}

// A record as the cull emits it: key, face and owner; the rest comes later in the frame.
inline void StartRecord(SceneFace& record, T3DObject* owner, const Vertex* vertices, const Face& face, uint32_t i)
{
    record.Key = DepthKey(vertices, face);
    record.FaceIndex = i;
    record.Owner = owner;
}

// The lanes of a four-lane comparison as bits 0-3.
inline unsigned LaneBits(const Ints4& test)
{
#if defined(__SSE__)
    return unsigned(__builtin_ia32_movmskps(Floats4(test)));
#else
    return unsigned(test[0] & 1) | unsigned(test[1] & 2) | unsigned(test[2] & 4) | unsigned(test[3] & 8);
#endif
}

// Two floats at `at` from the bits of one double lane.
inline void StorePair(float& at, double bits) { std::memcpy(&at, &bits, sizeof bits); }

// The World groups of four faces from the rows: (x, y) pairs in 8-byte
// stores at x, (y, z) pairs in 8-byte stores at y, each pair one half of an
// unpacked register moved as one double's bits. Only the groups are written
// (Normal.View, next to them, is not the pipeline's).
inline void StoreWorld(Face* f, const Floats4& wx, const Floats4& wy, const Floats4& wz)
{
    const Lanes2 xy01 = Lanes2(__builtin_shufflevector(wx, wy, 0, 4, 1, 5));   // x0 y0 | x1 y1
    const Lanes2 xy23 = Lanes2(__builtin_shufflevector(wx, wy, 2, 6, 3, 7));
    const Lanes2 yz01 = Lanes2(__builtin_shufflevector(wy, wz, 0, 4, 1, 5));   // y0 z0 | y1 z1
    const Lanes2 yz23 = Lanes2(__builtin_shufflevector(wy, wz, 2, 6, 3, 7));
    StorePair(f[0].Normal.World.x, xy01[0]);
    StorePair(f[0].Normal.World.y, yz01[0]);
    StorePair(f[1].Normal.World.x, xy01[1]);
    StorePair(f[1].Normal.World.y, yz01[1]);
    StorePair(f[2].Normal.World.x, xy23[0]);
    StorePair(f[2].Normal.World.y, yz23[0]);
    StorePair(f[3].Normal.World.x, xy23[1]);
    StorePair(f[3].Normal.World.y, yz23[1]);
}

// The cull of one object into `records`, which has room for every face of it:
// each face normal rotated into Normal.World and tested in the same step,
// four faces side by side (lane j the face i + j), then the kept ones emitted
// in face order. The faces past the last whole four take the one-face path,
// which gives the same bits. Two lines of `ahead` are asked for per four
// faces. Returns the records started.
PIPELINE_LOOP uint32_t CullObject(T3DObject* owner, const WideMatrix& rotation, double cx, double cy, double cz,
                                  SceneFace* records, LinesAhead& ahead)
{
    Face* const faces = owner->Faces;
    const Vertex* const vertices = owner->Vertices;
    const uint32_t count = owner->FaceCount;
    const uint32_t vertexCount = owner->VertexCount;
    SceneFace* out = records;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        ahead.Step(2);
        Face* const f = faces + i;
        Rows4 local;
        LoadLocal4(local, f[0].Normal.Local, f[1].Normal.Local, f[2].Normal.Local, f[3].Normal.Local);
        const Floats4 wx = Row(rotation, 0, local), wy = Row(rotation, 1, local), wz = Row(rotation, 2, local);
        StoreWorld(f, wx, wy, wz);
        Rows4 world;
        Widen4(world, wx, wy, wz);
        const Lanes4 d = (cx * world.x + cy * world.y) + cz * world.z;
        const unsigned kept = LaneBits(__builtin_convertvector(d, Floats4) > Floats4{0, 0, 0, 0});
        if ((kept & 1) && CornersInMesh(f[0], vertexCount)) StartRecord(*out++, owner, vertices, f[0], i);
        if ((kept & 2) && CornersInMesh(f[1], vertexCount)) StartRecord(*out++, owner, vertices, f[1], i + 1);
        if ((kept & 4) && CornersInMesh(f[2], vertexCount)) StartRecord(*out++, owner, vertices, f[2], i + 2);
        if ((kept & 8) && CornersInMesh(f[3], vertexCount)) StartRecord(*out++, owner, vertices, f[3], i + 3);
    }
    for (; i < count; i++) {
        Face& face = faces[i];
        face.Normal.World = Point3(rotation, face.Normal.Local);
        if (FacesCamera(face.Normal.World, cx, cy, cz) && CornersInMesh(face, vertexCount))
            StartRecord(*out++, owner, vertices, face, i);
    }
    return uint32_t(out - records);
}

// The quotients of four lanes where they are finite, else 0. A quotient q is
// finite exactly when q - q is 0.
inline Floats4 FiniteQuotients(const Floats4& numerator, const Floats4& divisor)
{
    const Floats4 q = numerator / divisor;
    return Floats4(Ints4(q) & ((q - q) == Floats4{0, 0, 0, 0}));
}

// x / w and -y / w of the three corners where the quotient is finite, else 0;
// z and w stay. Corners 0 and 1 share one four-lane division, (x0, -y0, x1,
// -y1) over (w0, w0, w1, w1), and corner 2 takes another (its last two lanes
// are not used): each lane is the one IEEE division the corner's coordinate
// gets, and only the (x, y) pairs are stored.
PIPELINE_LOOP void DivideRecords(SceneFace* records, uint32_t count)
{
    const Ints4 negateY{0, int(0x80000000u), 0, int(0x80000000u)};
    for (uint32_t i = 0; i < count; i++) {
        Vec4* const corner = records[i].Corner;
        Floats4 a, b, c;
        std::memcpy(&a, &corner[0], sizeof a);
        std::memcpy(&b, &corner[1], sizeof b);
        std::memcpy(&c, &corner[2], sizeof c);
        const Lanes2 first = Lanes2(FiniteQuotients(Floats4(Ints4(__builtin_shufflevector(a, b, 0, 1, 4, 5)) ^ negateY),
                                                    __builtin_shufflevector(a, b, 3, 3, 7, 7)));
        const Lanes2 last =
            Lanes2(FiniteQuotients(Floats4(Ints4(c) ^ negateY), __builtin_shufflevector(c, c, 3, 3, 3, 3)));
        StorePair(corner[0].x, first[0]);
        StorePair(corner[1].x, first[1]);
        StorePair(corner[2].x, last[0]);
    }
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

namespace {

// The object list is a chain of separately allocated objects: walking it,
// each object's fields wait for the link in the one before. The objects the
// last frame met a few steps further on are asked for ahead instead (the
// trail). A list changed since then only makes some of these requests
// useless: the walk itself follows the links. Only the address is formed
// from a trail entry, which may name an object since removed; it is never
// read through.
constexpr uint32_t TrailAhead = 8;

__attribute__((always_inline)) inline void PrefetchObject(const T3DObject* obj)
{
    PrefetchLines(obj, reinterpret_cast<const char*>(obj) + sizeof(T3DObject) - 1);
}

// The vertices and vertex normals of one object that passed the sphere test.
// The arrays of `next`, the object transformed after it, are asked for while
// its groups go by: the vertices during the vertex transform, the normals
// during the normal rotation. A small mesh's arrays are a few cache lines
// each, too short for the hardware's stream detection to fetch ahead, so
// without this every group of four starts with a miss.
void TransformObject(T3DObject& obj, const WideMatrix& view, const Floats4& camera, const WideMatrix& projection,
                     const T3DObject* next = nullptr)
{
    LinesAhead ahead = next ? LinesOf(next->Vertices, next->VertexCount) : LinesAhead{nullptr, nullptr};
    obj.WorldMatrix.SetIdentity();
    SetRotationElements(obj.WorldMatrix, obj.Rotation.x, obj.Rotation.y, obj.Rotation.z);
    obj.WorldMatrix.e[12] = obj.Position.x;
    obj.WorldMatrix.e[13] = obj.Position.y;
    obj.WorldMatrix.e[14] = obj.Position.z;
    TransformVertices(obj.Vertices, obj.VertexCount, Widen(obj.WorldMatrix), view, camera, projection, ahead);
    ahead.Rest();

    obj.WorldMatrix.e[12] = obj.WorldMatrix.e[13] = obj.WorldMatrix.e[14] = 0.0f;   // rotation only from here
    ahead = next && next->NormalsValid ? LinesOf(next->VertexNormals, next->VertexCount) : LinesAhead{nullptr, nullptr};
    if (obj.NormalsValid) RotateVertexNormals(obj.VertexNormals, obj.VertexCount, Widen(obj.WorldMatrix), ahead);
    ahead.Rest();
}

}   // namespace

// The cull of one object into FaceBuffer. An object whose faces all fit in
// the buffer as it is takes the fused loop; otherwise the buffers grow face
// by face, 50 records at a time, as the growth rule says. The fused loop asks
// for the vertex lines of `next`, the object culled after this one, as its
// faces go by: the depth keys read vertices at random indices, and the
// object pass transformed the later objects first, so their vertices have
// often left the cache by the time the cull reaches them.
int TScene::EmitObjectFaces(T3DObject* obj, const T3DObject* next)
{
    LinesAhead ahead = next ? LinesOf(next->Vertices, next->VertexCount) : LinesAhead{nullptr, nullptr};
    const WideMatrix rotation = Widen(obj->WorldMatrix);
    const double cx = double(CameraPosition.x) - obj->Position.x;
    const double cy = double(CameraPosition.y) - obj->Position.y;
    const double cz = double(CameraPosition.z) - obj->Position.z;
    if (FaceBufferCapacity - FaceBufferCount >= obj->FaceCount) {
        FaceBufferCount += CullObject(obj, rotation, cx, cy, cz, FaceBuffer + FaceBufferCount, ahead);
        return StatusOk;
    }
    RotateFaceNormals(obj->Faces, obj->FaceCount, rotation);
    for (uint32_t i = 0; i < obj->FaceCount; i++) {
        const Face& face = obj->Faces[i];
        if (!FacesCamera(face.Normal.World, cx, cy, cz) || !CornersInMesh(face, obj->VertexCount)) continue;
        if (FaceBufferCount + 1 > FaceBufferCapacity && GrowFaceBuffers() != StatusOk) return StatusGrowFailed;
        StartRecord(FaceBuffer[FaceBufferCount++], obj, obj->Vertices, face, i);
    }
    return StatusOk;
}

// Object pass: whole objects are rejected by one product and six comparisons
// before any vertex is touched. A rejected object keeps its old slots. The
// objects that pass are listed (VisibleObjects_, in list order) and then
// transformed from the last to the first, so that the cull, which must emit
// them in list order, finds the first ones' vertices still in the cache.
// Each object's transform is independent of the others, so the order changes
// no result. Without room for the list the objects are transformed as they
// are met and the cull walks the object list. The list is never grown here:
// AddObject makes its room, so a frame allocates nothing.
void TScene::TransformVisibleObjects()
{
    const WideMatrix view = Widen(ViewMatrix);
    const WideMatrix projection = Widen(ProjectionMatrix);
    const Floats4 camera{CameraPosition.x, CameraPosition.y, CameraPosition.z, 0.0f};
    VisibleCount_ = 0;
    VisibleListed_ = true;
    const uint32_t trailed = TrailCount_;
    TrailCount_ = 0;
    for (T3DObject* obj = Objects; obj != nullptr; obj = obj->Next) {
        if (TrailCount_ + TrailAhead < trailed) PrefetchObject(ObjectTrail_[TrailCount_ + TrailAhead]);
        if (TrailCount_ < TrailCapacity_) ObjectTrail_[TrailCount_++] = obj;
        const Floats4 relative{obj->Position.x - CameraPosition.x, obj->Position.y - CameraPosition.y,
                               obj->Position.z - CameraPosition.z, 1.0f};
        const Floats4 centre = Times4(projection, Times4(view, relative));
        obj->Visible = SphereInView(Matrix4x1{centre[0], centre[1], centre[2], centre[3]}, obj->Radius);
        if (!obj->Visible) continue;
        if (VisibleListed_ && ListVisible(obj)) continue;
        VisibleListed_ = false;
        TransformObject(*obj, view, camera, projection);
    }
    for (uint32_t k = VisibleCount_; k-- > 0;) {
        TransformObject(*VisibleObjects_[k], view, camera, projection, k > 0 ? VisibleObjects_[k - 1] : nullptr);
    }
}

// Appends to the list of visible objects, which AddObject made room for.
bool TScene::ListVisible(T3DObject* obj)
{
    if (VisibleCount_ == VisibleCapacity_) return false;
    VisibleObjects_[VisibleCount_++] = obj;
    return true;
}

// Cull pass: one normal rotation and one dot product per face. Back faces are
// judged from the object's centre, not from the face. The visible objects in
// list order: from the list the object pass made, or from the object list.
// Each object's record is asked for two objects ahead, so that its vertex
// array's address is at hand when the object before it asks for its lines.
int TScene::EmitFrontFaces()
{
    if (VisibleListed_) {
        for (uint32_t k = 0; k < VisibleCount_; k++) {
            if (k + 2 < VisibleCount_) __builtin_prefetch(VisibleObjects_[k + 2]);
            if (EmitObjectFaces(VisibleObjects_[k], k + 1 < VisibleCount_ ? VisibleObjects_[k + 1] : nullptr) !=
                StatusOk)
                return StatusGrowFailed;
        }
        return StatusOk;
    }
    for (T3DObject* obj = Objects; obj != nullptr; obj = obj->Next)
        if (obj->Visible && EmitObjectFaces(obj) != StatusOk) return StatusGrowFailed;
    return StatusOk;
}

// Normalised screen coordinates: x / w and -y / w (y grows downward in view
// space, upward on the screen); z and w stay the clip-space values. A corner
// in the camera's plane (w = 0), or so close to it that the quotient
// overflows, collapses to the screen centre instead of handing inf or NaN to
// the drawing step.
void TScene::DivideCorners() { DivideRecords(FaceBuffer, FaceBufferCount); }
