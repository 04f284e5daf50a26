// T3dsMeshChunks: decoders of the chunks that describe an object's mesh. Only
// the vertex list and the face list change the target; the rest only trace.
#include <cstdint>

#include "import3ds/T3dsInternal.h"
#include "import3ds/T3dsTraceLine.h"

int DecodeObjectBlock(std::FILE* f, int indent, long end)
{
    std::fprintf(TraceStream(), "%*sObject name \"", indent, "");
    ReadName(f);
    CurrentLoad.Stats.Objects++;
    // Each object's face indices count from its own first vertex, while every
    // object appends to the one target: remember where this object begins.
    const uint32_t outerBase = CurrentLoad.VertexBase;
    CurrentLoad.VertexBase = TargetMesh->VertexCount;
    WalkChunks(f, indent, end);
    CurrentLoad.VertexBase = outerBase;
    return 0;
}

int DecodeVertexList(std::FILE* f, int indent, long)
{
    std::FILE* out = TraceStream();
    uint16_t count;
    if (!ReadU16(f, &count)) return 0;
    std::fprintf(out, "%*sVertices: %d\n", indent, "", count);
    for (uint32_t i = 0; i < count; i++) {
        float p[3];
        if (!ReadF32s(f, p, 3)) return 0;
        // "%*s    X: %f, Y: %f, Z: %f\n"
        TraceLine(out, indent).Text("    X: ").Fixed(p[0]).Text(", Y: ").Fixed(p[1]).Text(", Z: ").Fixed(p[2]).Text("\n");
        if (CurrentLoad.Stats.Vertices >= CurrentLoad.VertexRoom)
            CurrentLoad.Stats.VerticesDropped++;
        else if (TargetMesh->AddVertex(p[0], -p[2], p[1]) == StatusOk)   // the file's Z is up
            CurrentLoad.Stats.Vertices++;
    }
    return 0;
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

int DecodeFaceList(std::FILE* f, int indent, long end)
{
    std::FILE* out = TraceStream();
    uint16_t count;
    if (!ReadU16(f, &count)) return 0;
    std::fprintf(out, "%*sFaces: %d\n", indent, "", count);
    for (uint32_t i = 0; i < count; i++) {
        uint16_t a, b, c, flags;
        if (!ReadU16(f, &a) || !ReadU16(f, &b) || !ReadU16(f, &c)) return 0;
        if (!ReadU16(f, &flags)) return 0;
        // "%*s  A %d, B %d, C %d, 0x%X:", then the face is added, then
        // " AB %d BC %d CA %d UWrap %d VWrap %d\n" with flag bits 2, 1, 0, 3, 4
        TraceLine(out, indent).Text("  A ").Int(a).Text(", B ").Int(b).Text(", C ").Int(c).Text(", 0x").HexUpper(flags).Text(":");
        AddFileFace(a, b, c);
        TraceLine(out, 0).Text(" AB ").Int((flags >> 2) & 1).Text(" BC ").Int((flags >> 1) & 1).Text(" CA ").Int(flags & 1)
            .Text(" UWrap ").Int((flags >> 3) & 1).Text(" VWrap ").Int((flags >> 4) & 1).Text("\n");
    }
    WalkChunks(f, indent, end);   // face material and smoothing groups follow the faces
    return 0;
}

int DecodeFaceMaterial(std::FILE* f, int indent, long)
{
    std::FILE* out = TraceStream();
    std::fprintf(out, "%*sMaterial name for faces: \"", indent, "");
    ReadName(f);
    uint16_t count;
    if (!ReadU16(f, &count)) return 0;
    std::fprintf(out, "%*sFaces with this material: %d\n", indent, "", count);
    for (uint32_t i = 0; i < count; i++) {
        uint16_t face;
        if (!ReadU16(f, &face)) return 0;
        std::fprintf(out, "%*s    Face %d\n", indent, "", face);
    }
    return 0;
}

int DecodeMappingsList(std::FILE* f, int indent, long)
{
    std::FILE* out = TraceStream();
    uint16_t count;
    if (!ReadU16(f, &count)) return 0;
    std::fprintf(out, "%*sVertices: %d\n", indent, "", count);   // the vertex list's label on purpose
    for (uint32_t i = 0; i < count; i++) {
        float uv[2];
        if (!ReadF32s(f, uv, 2)) return 0;
        // "%*s    U: %f, V: %f\n"
        TraceLine(out, indent).Text("    U: ").Fixed(uv[0]).Text(", V: ").Fixed(uv[1]).Text("\n");
    }
    return 0;
}

// The only decoder bounded by its chunk's end: masks follow one another to it.
int DecodeSmoothings(std::FILE* f, int indent, long end)
{
    std::FILE* out = TraceStream();
    for (long at = std::ftell(f); at >= 0 && at < end; at = std::ftell(f)) {
        uint32_t mask;
        if (!ReadU32(f, &mask)) return 0;
        std::fprintf(out, "%*sSmoothing groups: ", indent, "");
        for (int k = 0; k < 32; k++)
            if (mask & (uint32_t(1) << k)) std::fprintf(out, "%d, ", k + 1);
        std::fputs("\n", out);
    }
    return 0;
}

// Traced only: vertices go into the mesh as the file gives them.
int DecodeMatrix(std::FILE* f, int indent, long)
{
    std::FILE* out = TraceStream();
    float m[9];
    if (!ReadF32s(f, m, 9)) return 0;
    std::fprintf(out, "%*sRotation matrix:\n", indent, "");
    for (int row = 0; row < 3; row++)
        std::fprintf(out, "%*s    %f, %f, %f\n", indent, "", m[3 * row], m[3 * row + 1], m[3 * row + 2]);
    float t[3];
    if (!ReadF32s(f, t, 3)) return 0;
    std::fprintf(out, "%*sTranslation matrix: %f, %f, %f\n", indent, "", t[0], t[1], t[2]);
    return 0;
}
