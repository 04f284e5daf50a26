// TsceneShade: the set-up and lighting passes of Render. Set-up runs
// Step::SetupRecord over every record; lighting runs Step::LightFlat or
// Step::LightGouraud by the owner's shading, four records or vertices at a
// time in vector lanes. Render emits the records of one object one after the
// other, so both passes walk the buffer in runs of one owner and read the
// owner's arrays once per run.
#include <algorithm>
#include <cstdlib>

#include "engine/FrameSteps.h"
#include "engine/GrowOnly.h"
#include "engine/Lanes.h"
#include "engine/LookAhead.h"
#include "engine/Tscene.h"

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

// Step::LightAt's test and cosine for four points (float lanes) and normals
// (double lanes) at once: lit marks the lanes the light reaches (a table,
// within range, not at its position), scaled holds (c + 1) * 64 in them for
// the row. False when no lane is lit (scaled is then not computed). The flat
// pass (ShadeFlatFour) and the Gouraud pass (LightVertices) both light
// through it.
__attribute__((always_inline)) inline bool ScaledCosines(const TLight& light, const Floats4& px, const Floats4& py,
                                                         const Floats4& pz, const Doubles4& nx, const Doubles4& ny,
                                                         const Doubles4& nz, Int32s4& lit, Doubles4& scaled)
{
    if (light.Lightmap == nullptr) return false;
    const Floats4 dx = px - light.Position.x, dy = py - light.Position.y, dz = pz - light.Position.z;
    const Doubles4 wx = __builtin_convertvector(dx, Doubles4), wy = __builtin_convertvector(dy, Doubles4),
                   wz = __builtin_convertvector(dz, Doubles4);
    const Doubles4 squared = (wx * wx + wy * wy) + wz * wz;
    const Floats4 dist = FloatRoots4(squared);
    lit = (dist < light.Range) & (dist != 0.0f);
    if ((lit[0] | lit[1] | lit[2] | lit[3]) == 0) return false;
    const Floats4 divisor =
        Floats4(Int32s4(dist) & lit) + Floats4(~lit & Int32s4(Floats4{1, 1, 1, 1}));   // 1 in unlit lanes
    const Floats4 ux = dx / divisor, uy = dy / divisor, uz = dz / divisor;
    const Doubles4 c = (__builtin_convertvector(ux, Doubles4) * nx + __builtin_convertvector(uy, Doubles4) * ny) +
                       __builtin_convertvector(uz, Doubles4) * nz;
    scaled = (c + 1.0) * 64.0;
    return true;
}

// The offsets of Step::LightmapRow's entries (each one's red byte) in the
// table for four lanes of scaled cosines: the same clamp to 0..128 (NaN and
// negatives 0) taken in double before the one truncation, so every lane picks
// the row Step::LightmapRow picks.
inline Int32s4 LightmapRows(const Doubles4& scaled)
{
    const Int64s4 top = Int64s4(scaled >= 128.0), inside = Int64s4(scaled > 0.0) & ~top;
    const Doubles4 held = Doubles4((Int64s4(scaled) & inside) | (Int64s4(Doubles4{128, 128, 128, 128}) & top));
    return (128 - __builtin_convertvector(held, Int32s4)) * Step::LightmapRowBytes + Step::LightmapColumn * 3;
}

// Step::LightFlat of four records (lane k record k), light by light in list
// order: each lit lane's lightmap entry scales its record's colour. Lanes are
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
    const Doubles4 nx{n[0]->x, n[1]->x, n[2]->x, n[3]->x};
    const Doubles4 ny{n[0]->y, n[1]->y, n[2]->y, n[3]->y};
    const Doubles4 nz{n[0]->z, n[1]->z, n[2]->z, n[3]->z};
    for (const TLight* light = lights; light != nullptr; light = light->Next) {
        Int32s4 lit;
        Doubles4 scaled;
        if (!ScaledCosines(*light, px, py, pz, nx, ny, nz, lit, scaled)) continue;
        const Int32s4 row = LightmapRows(scaled);
        for (int k = 0; k < 4; k++)
            if (lit[k] != 0) Step::ScaleColor(r[k].Color, light->Lightmap + row[k]);
    }
}

// Flat lighting of one owner's run, four records at a time; the rest take
// Step::LightFlat. The pass is bound by arithmetic: per record and light a
// square root, three divisions, the widening to double and the row's clamp
// (its share of the frame, and what was tried: docs/engine-profile.md).
PIPELINE_LOOP void ShadeFlatRun(SceneFace* records, uint32_t count, const Face* faces, const TLight* lights)
{
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) ShadeFlatFour(records + i, faces, lights);
    for (; i < count; i++) Step::LightFlat(records[i], faces[records[i].FaceIndex].Normal.World, lights);
}

// Step::CornerIntensity of `count` vertices, four at a time (lane k vertex
// k), light by light in list order, each lit lane's red byte applied in
// integer lanes; the last count % 4 take Step::CornerIntensity. The four
// chains of one light run side by side where the step would run them one
// after the other. Bound by arithmetic like the flat pass.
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
        const Doubles4 nx{n[0].World.x, n[1].World.x, n[2].World.x, n[3].World.x};
        const Doubles4 ny{n[0].World.y, n[1].World.y, n[2].World.y, n[3].World.y};
        const Doubles4 nz{n[0].World.z, n[1].World.z, n[2].World.z, n[3].World.z};
        Int32s4 lane = {Step::FullIntensity, Step::FullIntensity, Step::FullIntensity, Step::FullIntensity};
        for (const TLight* light = lights; light != nullptr; light = light->Next) {
            Int32s4 lit;
            Doubles4 scaled;
            if (!ScaledCosines(*light, px, py, pz, nx, ny, nz, lit, scaled)) continue;
            const Int32s4 row = LightmapRows(scaled);
            const uint8_t* m = light->Lightmap;
            const Int32s4 red{m[row[0]], m[row[1]], m[row[2]], m[row[3]]};
            lane = (((red * lane) >> 8) & lit) | (lane & ~lit);
        }
        for (int k = 0; k < 4; k++) intensity[v + k] = uint16_t(lane[k]);
    }
    for (; v < count; v++) intensity[v] = Step::CornerIntensity(vertices[v].Clip, normals[v].World, lights);
}

// A vertex not yet lit in the current Gouraud run.
constexpr uint16_t NotLit = 0xFFFF;

}   // namespace

// Step::SetupRecord of every record, from the last back to the first: the
// cull has just emitted the records and read the faces and corners in buffer
// order, so the last ones are the ones still in the cache, where a forward
// walk would start with the ones it has already pushed out. Each record's
// set-up is independent of the others, so the order leaves every record as
// it is. Run by run, asking ahead for the next run's corners and the owner
// two runs on (LookAhead.h). The pass is bound by memory: the records, the
// faces' index lines and the corners it reads have mostly left the L2 since
// the cull (docs/engine-profile.md).
void TScene::SetupFaces()
{
    if (FaceBufferCount == 0) return;
    uint32_t end = FaceBufferCount;
    uint32_t first = RunStart(FaceBuffer, end);
    for (;;) {
        const uint32_t next = first > 0 ? RunStart(FaceBuffer, first) : 0;
        if (next > 0) AskForLine(FaceBuffer[next - 1].Owner);
        if (first > 0) {
            // Its object has vertices: the cull emits only faces whose corners it has.
            const T3DObject& ahead = *FaceBuffer[first - 1].Owner;
            AskForLines(&ahead.Vertices[0].Clip, &ahead.Vertices[ahead.VertexCount - 1].Clip.w);
        }
        const Vertex* vertices = FaceBuffer[first].Owner->Vertices;
        const Face* faces = FaceBuffer[first].Owner->Faces;
        for (uint32_t i = end; i-- > first;) Step::SetupRecord(FaceBuffer[i], faces, vertices);
        if (first == 0) break;
        end = first;
        first = next;
    }
}

// Each owner's run by its shading: flat and Gouraud in their passes, None
// and unknown modes, and Gouraud without room for its scratch, record by
// record through ShadeFace. The next run's owner is asked for at the start of
// a run (LookAhead.h).
void TScene::ShadeFaces()
{
    for (uint32_t first = 0; first < FaceBufferCount;) {
        const uint32_t end = RunEnd(FaceBuffer, first, FaceBufferCount);
        if (end < FaceBufferCount) AskForLine(FaceBuffer[end].Owner);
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

// Step::LightGouraud of one owner's run with each vertex lit once: a
// corner's intensity depends on its vertex alone. A run with at least as many
// corners as the mesh has vertices (a solid seen from outside: half its
// faces, every corner shared) lights every vertex in one straight loop and
// then copies, with no test per corner whether its vertex is lit yet (a
// branch that goes either way in no learnable order); a vertex no corner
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
                lit = Step::CornerIntensity(owner.Vertices[f.Index[k]].Clip, owner.VertexNormals[f.Index[k]].World,
                                            Lights);
            record.Intensity[k] = uint8_t(lit);
        }
    }
}

// Room for one intensity per vertex of a mesh; grows only, and only to the
// largest mesh met. False when it cannot grow: the caller lights corner by
// corner instead.
bool TScene::ReserveVertexLight(uint32_t vertices)
{
    return GrowOnly(VertexLight_, VertexLightCapacity_, vertices);
}
