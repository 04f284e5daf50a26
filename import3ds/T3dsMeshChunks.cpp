// T3dsMeshChunks: decoders of the chunks that describe an object's mesh. Only
// the vertex list and the face list change the target; the rest only trace.
#include <cstdint>

#include "import3ds/T3dsInternal.h"

int DecodeObjectBlock(ChunkInput& f, int indent, long end)
{
    TraceAt(indent).Text("Object name \"");
    ReadName(f);
    CurrentLoad.Stats.Objects++;
    // Each object's face indices count from its own first vertex, while every
    // object appends to the one target: remember where this object begins.
    const uint32_t outerBase = CurrentLoad.VertexBase;
    CurrentLoad.VertexBase = TargetMesh->VertexCount;
    WalkChunks(f, indent, end);
    CurrentLoad.VertexBase = outerBase;
    return StatusOk;
}

int DecodeVertexList(ChunkInput& f, int indent, long)
{
    uint16_t count;
    if (!ReadU16(f, &count)) return StatusOk;
    TraceAt(indent).Text("Vertices: ").Int(count).Char('\n');
    for (uint32_t i = 0; i < count; i++) {
        float p[3];
        if (!ReadF32s(f, p, 3)) return StatusOk;
        // "%*s    X: %f, Y: %f, Z: %f\n"
        TracePoint(indent, "    X: ", p).Char('\n');
        if (CurrentLoad.Stats.Vertices >= CurrentLoad.VertexRoom) CurrentLoad.Stats.VerticesDropped++;
        else if (TargetMesh->AddVertex(p[0], -p[2], p[1]) == StatusOk)   // the file's Z is up
            CurrentLoad.Stats.Vertices++;
    }
    return StatusOk;
}

// A corner outside the mesh would send AddFace and the pipeline outside the
// vertex array: such a face keeps its trace line but is not added. So does a
// face beyond the room the file's size leaves (see Load).
static void AddFileFace(uint16_t a, uint16_t b, uint16_t c)
{
    const uint64_t base = CurrentLoad.VertexBase;
    const uint64_t count = TargetMesh->VertexCount;
    const bool outside = base + a >= count || base + b >= count || base + c >= count;
    if (outside || CurrentLoad.Stats.Faces >= CurrentLoad.FaceRoom) {
        CurrentLoad.Stats.FacesDropped++;
        return;
    }
    if (TargetMesh->AddFace(uint32_t(base + a), uint32_t(base + b), uint32_t(base + c)) == StatusOk)
        CurrentLoad.Stats.Faces++;
}

int DecodeFaceList(ChunkInput& f, int indent, long end)
{
    uint16_t count;
    if (!ReadU16(f, &count)) return StatusOk;
    TraceAt(indent).Text("Faces: ").Int(count).Char('\n');
    for (uint32_t i = 0; i < count; i++) {
        uint16_t a, b, c, flags;
        if (!ReadU16(f, &a) || !ReadU16(f, &b) || !ReadU16(f, &c)) return StatusOk;
        if (!ReadU16(f, &flags)) return StatusOk;
        // "%*s  A %d, B %d, C %d, 0x%X:", then the face is added, then
        // " AB %d BC %d CA %d UWrap %d VWrap %d\n" with flag bits 2, 1, 0, 3, 4
        TraceAt(indent).Text("  A ").Int(a).Text(", B ").Int(b).Text(", C ").Int(c).Text(", 0x").HexUpper(flags).Char(
            ':');
        AddFileFace(a, b, c);
        static const char Bit[2] = {'0', '1'};
        LoadTrace.Text(" AB ")
            .Char(Bit[(flags >> 2) & 1])
            .Text(" BC ")
            .Char(Bit[(flags >> 1) & 1])
            .Text(" CA ")
            .Char(Bit[flags & 1])
            .Text(" UWrap ")
            .Char(Bit[(flags >> 3) & 1])
            .Text(" VWrap ")
            .Char(Bit[(flags >> 4) & 1])
            .Char('\n');
    }
    WalkChunks(f, indent, end);   // face material and smoothing groups follow the faces
    return StatusOk;
}

int DecodeFaceMaterial(ChunkInput& f, int indent, long)
{
    TraceAt(indent).Text("Material name for faces: \"");
    ReadName(f);
    uint16_t count;
    if (!ReadU16(f, &count)) return StatusOk;
    TraceAt(indent).Text("Faces with this material: ").Int(count).Char('\n');
    for (uint32_t i = 0; i < count; i++) {
        uint16_t face;
        if (!ReadU16(f, &face)) return StatusOk;
        TraceAt(indent).Text("    Face ").Int(face).Char('\n');
    }
    return StatusOk;
}

int DecodeMappingsList(ChunkInput& f, int indent, long)
{
    uint16_t count;
    if (!ReadU16(f, &count)) return StatusOk;
    TraceAt(indent).Text("Vertices: ").Int(count).Char('\n');   // the vertex list's label on purpose
    for (uint32_t i = 0; i < count; i++) {
        float uv[2];
        if (!ReadF32s(f, uv, 2)) return StatusOk;
        // "%*s    U: %f, V: %f\n"
        TraceAt(indent).Text("    U: ").Fixed(uv[0]).Text(", V: ").Fixed(uv[1]).Char('\n');
    }
    return StatusOk;
}

// The only decoder bounded by its chunk's end: masks follow one another to it.
int DecodeSmoothings(ChunkInput& f, int indent, long end)
{
    for (long at = f.Tell(); at >= 0 && at < end; at = f.Tell()) {
        uint32_t mask;
        if (!ReadU32(f, &mask)) return StatusOk;
        TraceWriter& line = TraceAt(indent).Text("Smoothing groups: ");
        for (uint32_t rest = mask; rest != 0; rest &= rest - 1)   // set bits, lowest first
            line.Int(__builtin_ctz(rest) + 1).Text(", ");
        line.Char('\n');
    }
    return StatusOk;
}

// Traced only: vertices go into the mesh as the file gives them.
int DecodeMatrix(ChunkInput& f, int indent, long)
{
    float m[9];
    if (!ReadF32s(f, m, 9)) return StatusOk;
    TraceAt(indent).Text("Rotation matrix:\n");
    for (int row = 0; row < 3; row++)
        TraceAt(indent)
            .Text("    ")
            .Fixed(m[3 * row])
            .Text(", ")
            .Fixed(m[3 * row + 1])
            .Text(", ")
            .Fixed(m[3 * row + 2])
            .Char('\n');
    float t[3];
    if (!ReadF32s(f, t, 3)) return StatusOk;
    TraceAt(indent).Text("Translation matrix: ").Fixed(t[0]).Text(", ").Fixed(t[1]).Text(", ").Fixed(t[2]).Char('\n');
    return StatusOk;
}
