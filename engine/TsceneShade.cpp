// TsceneShade: face set-up and lighting. SetupFace copies the projected corners
// and the face colour into a record; the shading routines light it through each
// light's lightmap: the cosine between the light-to-corner direction and a
// normal picks a row of column 128, and the byte there scales a colour or an
// intensity.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Tscene.h"
#include "engine/TsceneLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int LightmapColumn = 128;   // lighting reads this column only
constexpr int LightmapRowBytes = 256 * 3;
constexpr uint8_t FullIntensity = 31;

// The lightmap entry (red, green, blue) for the cosine c between the unit
// light-to-point direction and a normal: row 128 - t, t = trunc((c + 1) * 64)
// in double. t is held to 0..128 so that a normal longer than 1, or rounding
// past it, never reads outside the table.
// LightmapRow takes scaled = (c + 1) * 64 already computed (four lanes at a
// time in the flat pass).
inline const uint8_t* LightmapRow(const TLight& light, double scaled)
{
    int t = 0;
    if (scaled >= 128.0) t = 128;
    else if (scaled > 0.0) t = int(scaled);   // NaN and negatives stay 0
    return light.Lightmap + (128 - t) * LightmapRowBytes + LightmapColumn * 3;
}

const uint8_t* LightmapEntry(const TLight& light, double c) { return LightmapRow(light, (c + 1.0) * 64.0); }

// float(std::sqrt(x)) of four double lanes: each root correctly rounded as
// std::sqrt rounds it, then rounded to float. On x86-64 two SSE2 instructions
// (part of every target the pipeline's loops are built for, so each clone
// takes the same two), with no check for a negative argument: std::sqrt's
// test for one (to set errno) is a compare and a branch per lane, and a sum of
// squares is never negative.
inline Floats4 FloatRoots(const Lanes4& x)
{
#if defined(__SSE2__)
    const __m128 low = _mm_cvtpd_ps(_mm_sqrt_pd(__m128d{x[0], x[1]}));
    const __m128 high = _mm_cvtpd_ps(_mm_sqrt_pd(__m128d{x[2], x[3]}));
    return Floats4(_mm_movelh_ps(low, high));
#else
    return Floats4{float(std::sqrt(x[0])), float(std::sqrt(x[1])), float(std::sqrt(x[2])), float(std::sqrt(x[3]))};
#endif
}

// A byte scaled by a lightmap byte: (m * v) >> 8.
inline uint8_t Scaled(uint8_t v, uint8_t m) { return uint8_t((m * v) >> 8); }

// A flat face's colour lit through the lightmap entry m, channel by channel.
inline void LightColor(Color8& color, const uint8_t* m)
{
    color = Color8{Scaled(color.r, m[0]), Scaled(color.g, m[1]), Scaled(color.b, m[2])};
}

// The three differences and the three quotients of a direction take one
// four-lane instruction each (TsceneLanes.h).
// The lightmap entry for a point (in the record's clip-space corner, as the
// lighting has always compared it with the light's position) and a normal, or
// null when this light leaves the point as it is: at or beyond its range,
// exactly at its position (no direction), or without a table.
inline const uint8_t* LightAt(const TLight& light, const Vec4& point, const Vec3& normal)
{
    if (light.Lightmap == nullptr) return nullptr;
    const Floats4 d =
        Floats4{point.x, point.y, point.z, 0} - Floats4{light.Position.x, light.Position.y, light.Position.z, 0};
    const float dist = float(std::sqrt((double(d[0]) * d[0] + double(d[1]) * d[1]) + double(d[2]) * d[2]));
    if (!(dist < light.Range)) return nullptr;
    if (dist == 0.0f) return nullptr;
    const Floats4 u = d / dist;
    const double c = (double(u[0]) * normal.x + double(u[1]) * normal.y) + double(u[2]) * normal.z;
    return LightmapEntry(light, c);
}

// A Gouraud corner: full intensity scaled by each light's red byte in list
// order. It depends on the corner's point and normal alone.
inline uint8_t CornerIntensity(const Vec4& point, const Vec3& normal, const TLight* lights)
{
    uint8_t intensity = FullIntensity;
    for (const TLight* light = lights; light != nullptr; light = light->Next) {
        const uint8_t* m = LightAt(*light, point, normal);
        if (m != nullptr) intensity = Scaled(intensity, m[0]);
    }
    return intensity;
}

}   // namespace

// Set-up and shading passes of Render, in buffer order. Render emits the
// records of one object one after the other, so both passes walk the buffer in
// runs of one owner and read the owner's arrays once per run.
namespace {

// The end of the run of records from `first` that share its owner.
inline uint32_t RunEnd(const SceneFace* records, uint32_t first, uint32_t count)
{
    const T3DObject* owner = records[first].Owner;
    uint32_t end = first + 1;
    while (end < count && records[end].Owner == owner) end++;
    return end;
}

// The start of the run of records before `end` (end > 0) that share the owner of record end - 1.
inline uint32_t RunStart(const SceneFace* records, uint32_t end)
{
    const T3DObject* owner = records[end - 1].Owner;
    uint32_t first = end - 1;
    while (first > 0 && records[first - 1].Owner == owner) first--;
    return first;
}

// What ShadeGouraud gives a corner depends on its vertex alone (the clip
// position and the vertex normal), so a run computes each vertex's intensity
// once: NotLit marks a vertex not yet met in this run.
constexpr uint16_t NotLit = 0xFFFF;

// LightAt's test and cosine for four points (float lanes) and normals (double
// lanes) at once: lit marks the lanes the light reaches (a table, within range,
// not at its position), scaled holds (c + 1) * 64 in them for LightmapRow.
// False when no lane is lit (scaled is then not computed). The flat pass
// (ShadeFlatFour) and the Gouraud pass (LightVertices) both light through it.
__attribute__((always_inline)) inline bool ScaledCosines(const TLight& light, const Floats4& px, const Floats4& py,
                                                         const Floats4& pz, const Lanes4& nx, const Lanes4& ny,
                                                         const Lanes4& nz, Ints4& lit, Lanes4& scaled)
{
    if (light.Lightmap == nullptr) return false;
    const Floats4 dx = px - light.Position.x, dy = py - light.Position.y, dz = pz - light.Position.z;
    const Lanes4 wx = __builtin_convertvector(dx, Lanes4), wy = __builtin_convertvector(dy, Lanes4),
                 wz = __builtin_convertvector(dz, Lanes4);
    const Lanes4 squared = (wx * wx + wy * wy) + wz * wz;
    const Floats4 dist = FloatRoots(squared);
    lit = (dist < light.Range) & (dist != 0.0f);
    if ((lit[0] | lit[1] | lit[2] | lit[3]) == 0) return false;
    const Floats4 divisor =
        Floats4(Ints4(dist) & lit) + Floats4(~lit & Ints4(Floats4{1, 1, 1, 1}));   // 1 in unlit lanes
    const Floats4 ux = dx / divisor, uy = dy / divisor, uz = dz / divisor;
    const Lanes4 c = (__builtin_convertvector(ux, Lanes4) * nx + __builtin_convertvector(uy, Lanes4) * ny) +
                     __builtin_convertvector(uz, Lanes4) * nz;
    scaled = (c + 1.0) * 64.0;
    return true;
}

// The offsets of LightmapRow's entries (each one's red byte) in the table for
// four lanes of scaled cosines: the same clamp to 0..128 (NaN and negatives 0)
// taken in double before the one truncation, so every lane picks the row
// LightmapRow picks.
inline Ints4 LightmapRows(const Lanes4& scaled)
{
    const Longs4 top = Longs4(scaled >= 128.0), inside = Longs4(scaled > 0.0) & ~top;
    const Lanes4 held = Lanes4((Longs4(scaled) & inside) | (Longs4(Lanes4{128, 128, 128, 128}) & top));
    return (128 - __builtin_convertvector(held, Ints4)) * LightmapRowBytes + LightmapColumn * 3;
}

// Flat lighting of one owner's run: what ShadeFlat does record by record,
// with the owner's faces and the light list read once.
// Four records at a time (one per lane), light by light in list order: the
// same float differences and quotients and double sums, square root and
// products as LightAt, lane by lane (ScaledCosines, LightmapRows), and each
// lit lane's lightmap entry applied as LightAt's caller applies it. Lanes are
// independent, so the four long chains of one light run side by side. Built
// into each clone of ShadeFlatRun, so the wide targets run it in their own
// registers and instructions.
__attribute__((always_inline)) inline void ShadeFlatFour(SceneFace* r, const Face* faces, const TLight* lights)
{
    const Vec3* n[4] = {&faces[r[0].FaceIndex].Normal.World, &faces[r[1].FaceIndex].Normal.World,
                        &faces[r[2].FaceIndex].Normal.World, &faces[r[3].FaceIndex].Normal.World};
    const Floats4 px{r[0].Corner[0].x, r[1].Corner[0].x, r[2].Corner[0].x, r[3].Corner[0].x};
    const Floats4 py{r[0].Corner[0].y, r[1].Corner[0].y, r[2].Corner[0].y, r[3].Corner[0].y};
    const Floats4 pz{r[0].Corner[0].z, r[1].Corner[0].z, r[2].Corner[0].z, r[3].Corner[0].z};
    const Lanes4 nx{n[0]->x, n[1]->x, n[2]->x, n[3]->x};
    const Lanes4 ny{n[0]->y, n[1]->y, n[2]->y, n[3]->y};
    const Lanes4 nz{n[0]->z, n[1]->z, n[2]->z, n[3]->z};
    for (const TLight* light = lights; light != nullptr; light = light->Next) {
        Ints4 lit;
        Lanes4 scaled;
        if (!ScaledCosines(*light, px, py, pz, nx, ny, nz, lit, scaled)) continue;
        const Ints4 row = LightmapRows(scaled);
        for (int k = 0; k < 4; k++)
            if (lit[k] != 0) LightColor(r[k].Color, light->Lightmap + row[k]);
    }
}

PIPELINE_LOOP void ShadeFlatRun(SceneFace* records, uint32_t count, const Face* faces, const TLight* lights)
{
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) ShadeFlatFour(records + i, faces, lights);
    for (; i < count; i++) {
        SceneFace& face = records[i];
        const Vec3& normal = faces[face.FaceIndex].Normal.World;
        for (const TLight* light = lights; light != nullptr; light = light->Next) {
            const uint8_t* m = LightAt(*light, face.Corner[0], normal);
            if (m != nullptr) LightColor(face.Color, m);
        }
    }
}

// Gouraud intensities of `count` vertices, each what CornerIntensity gives it:
// four vertices at a time (one per lane), light by light in list order, with
// LightAt's operations lane by lane (ScaledCosines, LightmapRows) and each lit
// lane's red byte applied as CornerIntensity applies it, in integer lanes;
// the last count % 4 one by one. The four chains of one light run side by
// side where CornerIntensity would run them one after the other.
PIPELINE_LOOP void LightVertices(const Vertex* vertices, const Vertex* normals, uint32_t count, const TLight* lights,
                                 uint16_t* intensity)
{
    uint32_t v = 0;
    for (; v + 4 <= count; v += 4) {
        const Vertex* p = vertices + v;
        const Vertex* n = normals + v;
        const Floats4 px{p[0].Clip.x, p[1].Clip.x, p[2].Clip.x, p[3].Clip.x};
        const Floats4 py{p[0].Clip.y, p[1].Clip.y, p[2].Clip.y, p[3].Clip.y};
        const Floats4 pz{p[0].Clip.z, p[1].Clip.z, p[2].Clip.z, p[3].Clip.z};
        const Lanes4 nx{n[0].World.x, n[1].World.x, n[2].World.x, n[3].World.x};
        const Lanes4 ny{n[0].World.y, n[1].World.y, n[2].World.y, n[3].World.y};
        const Lanes4 nz{n[0].World.z, n[1].World.z, n[2].World.z, n[3].World.z};
        Ints4 lane = {FullIntensity, FullIntensity, FullIntensity, FullIntensity};
        for (const TLight* light = lights; light != nullptr; light = light->Next) {
            Ints4 lit;
            Lanes4 scaled;
            if (!ScaledCosines(*light, px, py, pz, nx, ny, nz, lit, scaled)) continue;
            const Ints4 row = LightmapRows(scaled);
            const uint8_t* m = light->Lightmap;
            const Ints4 red{m[row[0]], m[row[1]], m[row[2]], m[row[3]]};
            lane = (((red * lane) >> 8) & lit) | (lane & ~lit);
        }
        for (int k = 0; k < 4; k++) intensity[v + k] = uint16_t(lane[k]);
    }
    for (; v < count; v++) intensity[v] = CornerIntensity(vertices[v].Clip, normals[v].World, lights);
}

}   // namespace

void TScene::SetupFace(SceneFace& face)
{
    const T3DObject& owner = *face.Owner;
    const Face& f = owner.Faces[face.FaceIndex];
    for (int k = 0; k < 3; k++) face.Corner[k] = owner.Vertices[f.Index[k]].Clip;
    face.Color = f.Color;
}

int TScene::ShadeFace(SceneFace& face, TLight* lights)
{
    switch (face.Owner->Shading) {
    case int32_t(ShadingMode::None): return ShadeNone(face);
    case int32_t(ShadingMode::Flat): return ShadeFlat(face, lights);
    case int32_t(ShadingMode::Gouraud): return ShadeGouraud(face, lights);
    default: return StatusOk;   // unknown mode: neither lit nor drawn
    }
}

int TScene::ShadeNone(SceneFace&)
{
    return StatusOk;   // the face keeps the colour SetupFace copied
}

// One colour per face, from corner 0 and the face normal; several lights multiply in list order.
int TScene::ShadeFlat(SceneFace& face, TLight* lights)
{
    ShadeFlatRun(&face, 1, face.Owner->Faces, lights);
    return StatusOk;
}

// One intensity per corner from the vertex normals and the lightmap's red byte
// alone; Color keeps the face colour, which Draw multiplies per corner.
int TScene::ShadeGouraud(SceneFace& face, TLight* lights)
{
    const T3DObject& owner = *face.Owner;
    const Face& f = owner.Faces[face.FaceIndex];
    for (int k = 0; k < 3; k++)
        face.Intensity[k] = CornerIntensity(face.Corner[k], owner.VertexNormals[f.Index[k]].World, lights);
    return StatusOk;
}

// From the last record back to the first: the cull has just emitted the
// records and read the faces and corners in buffer order, so the last ones
// are the ones still in the cache, where a forward walk would start with the
// ones it has already pushed out. Each record's set-up is independent of the
// others, so the order leaves every record as it is.
void TScene::SetupFaces()
{
    if (FaceBufferCount == 0) return;
    uint32_t end = FaceBufferCount;
    uint32_t first = RunStart(FaceBuffer, end);
    for (;;) {
        const uint32_t next = first > 0 ? RunStart(FaceBuffer, first) : 0;
        if (next > 0) __builtin_prefetch(FaceBuffer[next - 1].Owner);   // the object two runs on
        if (first > 0) {
            // The next run's corners, which its records read by index (a
            // mesh's few lines are too short a stream for the hardware to
            // fetch ahead). Its object has vertices: the cull emits only
            // faces whose corners it has.
            const T3DObject& ahead = *FaceBuffer[first - 1].Owner;
            PrefetchLines(&ahead.Vertices[0].Clip, &ahead.Vertices[ahead.VertexCount - 1].Clip.w);
        }
        const Vertex* vertices = FaceBuffer[first].Owner->Vertices;
        const Face* faces = FaceBuffer[first].Owner->Faces;
        for (uint32_t i = end; i-- > first;) {
            SceneFace& record = FaceBuffer[i];
            const Face& f = faces[record.FaceIndex];
            record.Corner[0] = vertices[f.Index[0]].Clip;
            record.Corner[1] = vertices[f.Index[1]].Clip;
            record.Corner[2] = vertices[f.Index[2]].Clip;
            record.Color = f.Color;
        }
        if (first == 0) break;
        end = first;
        first = next;
    }
}

void TScene::ShadeFaces()
{
    for (uint32_t first = 0; first < FaceBufferCount;) {
        const uint32_t end = RunEnd(FaceBuffer, first, FaceBufferCount);
        if (end < FaceBufferCount) __builtin_prefetch(FaceBuffer[end].Owner);   // the next run's object, early
        const T3DObject& owner = *FaceBuffer[first].Owner;
        if (owner.Shading == int32_t(ShadingMode::Flat))
            ShadeFlatRun(FaceBuffer + first, end - first, owner.Faces, Lights);
        else if (owner.Shading == int32_t(ShadingMode::Gouraud) && ReserveVertexLight(owner.VertexCount))
            ShadeGouraudRun(first, end);
        else
            for (uint32_t i = first; i < end; i++) ShadeFace(FaceBuffer[i], Lights);
        first = end;
    }
}

// Gouraud lighting of one owner's run with each vertex lit once; the records
// get exactly what ShadeGouraud gives them corner by corner. A run with at
// least as many corners as the mesh has vertices (a solid seen from outside:
// half its faces, every corner shared) lights every vertex in one straight
// loop and then copies, with no test per corner whether its vertex is lit yet
// (a branch that goes either way in no learnable order); a vertex no corner
// names is lit for nothing, which costs less. A smaller run lights the
// vertices its corners name as they are met.
void TScene::ShadeGouraudRun(uint32_t first, uint32_t end)
{
    const T3DObject& owner = *FaceBuffer[first].Owner;
    if (uint64_t(end - first) * 3 >= owner.VertexCount) {
        LightVertices(owner.Vertices, owner.VertexNormals, owner.VertexCount, Lights, VertexLight_);
        // The pointers are held in locals and each record's three intensities
        // read before they are stored: a byte store may alias anything, and the
        // compiler would otherwise load the pointers again after every byte.
        SceneFace* const records = FaceBuffer;
        const Face* const faces = owner.Faces;
        const uint16_t* const lit = VertexLight_;
        for (uint32_t i = first; i < end; i++) {
            const uint32_t* index = faces[records[i].FaceIndex].Index;
            const uint8_t a = uint8_t(lit[index[0]]), b = uint8_t(lit[index[1]]), c = uint8_t(lit[index[2]]);
            records[i].Intensity[0] = a;
            records[i].Intensity[1] = b;
            records[i].Intensity[2] = c;
        }
        return;
    }
    std::fill(VertexLight_, VertexLight_ + owner.VertexCount, NotLit);
    for (uint32_t i = first; i < end; i++) {
        SceneFace& record = FaceBuffer[i];
        const Face& f = owner.Faces[record.FaceIndex];
        for (int k = 0; k < 3; k++) {
            uint16_t& lit = VertexLight_[f.Index[k]];
            if (lit == NotLit)
                lit = CornerIntensity(owner.Vertices[f.Index[k]].Clip, owner.VertexNormals[f.Index[k]].World, Lights);
            record.Intensity[k] = uint8_t(lit);
        }
    }
}

// Room for one intensity per vertex of a mesh; grows only, and only to the
// largest mesh met. False when it cannot grow: the caller lights corner by
// corner instead.
bool TScene::ReserveVertexLight(uint32_t vertices)
{
    if (vertices <= VertexLightCapacity_) return true;
    void* grown = std::realloc(VertexLight_, size_t(vertices) * sizeof(uint16_t));
    if (grown == nullptr) return false;
    VertexLight_ = static_cast<uint16_t*>(grown);
    VertexLightCapacity_ = vertices;
    return true;
}
