// T3dsreader: reads a 3D Studio (.3ds) chunk tree into one T3DObject and writes
// a text dump (the trace) of every chunk kind it knows. The walker, the chunk
// table and the name reader live in T3dsreader.cpp; the decoders of the mesh
// chunks in T3dsMeshChunks.cpp, those of everything else in T3dsOtherChunks.cpp.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/T3dobject.h"

// Counts of one load, for summaries. Faces whose corner index (after the
// object's vertex base) lies outside the mesh are traced but not added.
struct T3DSStats {
    uint32_t Objects;        // Object Block chunks (meshes, lights and cameras alike)
    uint32_t Meshes;         // Tri-Mesh chunks
    uint32_t Vertices;       // vertices added to the target
    uint32_t Faces;          // faces added to the target
    uint32_t FacesDropped;   // faces read but not added: an index out of range, or no room
    uint32_t VerticesDropped;   // vertices read but not added: no room (see Load)
    uint64_t BytesRead;         // file bytes the walk and the decoders read
    bool ReadBoundReached;      // the walk stopped early at the read bound (see Load)
};

class T3DSReader {
public:
    // Reads fileName into target and traces it. Returns 0 when the file was
    // read (a damaged file is read as far as it goes), otherwise the errno of
    // the failed open: ENOENT for a null or empty name, EISDIR for a folder.
    // The file is opened before the target is touched, so on failure the
    // target keeps its mesh. The target's vertex normals are computed last.
    // A file cannot hold more vertices than its size / 12 nor more faces than
    // its size / 8; list entries beyond that (a hostile file whose lists read
    // on through each other) are traced but not added.
    int Load(const char* fileName, T3DObject* target);

    T3DSStats Stats{};   // filled by every successful Load
};

// Where the trace goes; stdout unless set. Null restores stdout.
void SetTraceStream(std::FILE* out);
std::FILE* TraceStream();

// Points the trace at out for the guard's lifetime, then back at the stream
// set before it, however the scope is left (a return, an exception, a failed
// test assertion). out stays the caller's to close, after the guard is gone.
class TraceRedirect {
public:
    explicit TraceRedirect(std::FILE* out);
    ~TraceRedirect();
    TraceRedirect(const TraceRedirect&) = delete;
    TraceRedirect& operator=(const TraceRedirect&) = delete;

private:
    std::FILE* previous_;   // as SetTraceStream last received it (null: stdout)
};

// Decoders share this signature: the stream stands right after the chunk's
// 6-byte header, indent is the number of spaces before each trace line, end
// is the file offset where the chunk ends. The walker seeks to end afterwards
// whatever the decoder read, so a decoder may stop anywhere.
using ChunkHandler = int (*)(std::FILE* f, int indent, long end);

// One known chunk kind. A null decoder marks a container: its data part is
// walked as sub-chunks.
struct ChunkEntry {
    uint16_t Id;
    const char* Name;      // as printed in the trace
    ChunkHandler Decode;
};

constexpr int ChunkTableSize = 51;
extern const ChunkEntry ChunkTable[ChunkTableSize];

// The mesh the current load fills; set by Load and left pointing at it.
extern T3DObject* TargetMesh;

// Nesting levels the walker enters; deeper chunks are neither traced nor
// decoded and the walk goes on at the end of the chunk that holds them. Real
// files nest fewer than 10 levels; the bound keeps hostile files off the stack.
constexpr int MaxChunkDepth = 64;

// The walk stops (every level returns, the trace ends there, the mesh keeps
// what it got) once it has read more than ReadBoundFactor times the file's
// size plus ReadBoundFloor bytes. A real file is read about once; only lists
// that read on through each other come near the bound.
constexpr uint64_t ReadBoundFactor = 16;
constexpr uint64_t ReadBoundFloor = uint64_t(1) << 20;

// Walks the chunks from the stream's position up to end (exclusive).
int WalkChunks(std::FILE* f, int indent, long end);
// Index of the first ChunkTable entry with this id, or -1.
int FindChunk(uint16_t id);
// Reads bytes up to a 0 byte or the end of the file, echoing each to the
// trace, then closes the quoted trace line.
void ReadName(std::FILE* f);
// The decoder of skipped kinds: reads nothing.
int IgnoreChunk(std::FILE* f, int indent, long end);

// Mesh chunks.
int DecodeObjectBlock(std::FILE* f, int indent, long end);
int DecodeVertexList(std::FILE* f, int indent, long end);
int DecodeFaceList(std::FILE* f, int indent, long end);
int DecodeFaceMaterial(std::FILE* f, int indent, long end);
int DecodeMappingsList(std::FILE* f, int indent, long end);
int DecodeSmoothings(std::FILE* f, int indent, long end);
int DecodeMatrix(std::FILE* f, int indent, long end);

// Colour, light, camera, material and keyframer chunks.
int DecodeRgbFloat(std::FILE* f, int indent, long end);
int DecodeRgbByte(std::FILE* f, int indent, long end);
int DecodeLight(std::FILE* f, int indent, long end);
int DecodeSpotlight(std::FILE* f, int indent, long end);
int DecodeCamera(std::FILE* f, int indent, long end);
int DecodeMaterialName(std::FILE* f, int indent, long end);
int DecodeMapFilename(std::FILE* f, int indent, long end);
int DecodeFrames(std::FILE* f, int indent, long end);
int DecodeTrackObjName(std::FILE* f, int indent, long end);
int DecodePivotPoint(std::FILE* f, int indent, long end);
int DecodePositionKeys(std::FILE* f, int indent, long end);
int DecodeRotationKeys(std::FILE* f, int indent, long end);
int DecodeScaleKeys(std::FILE* f, int indent, long end);
int DecodeFovTrack(std::FILE* f, int indent, long end);
int DecodeRollTrack(std::FILE* f, int indent, long end);
int DecodeMorphKeys(std::FILE* f, int indent, long end);
int DecodeHideKeys(std::FILE* f, int indent, long end);
int DecodeObjectNumber(std::FILE* f, int indent, long end);
// Reads and traces one float per set bit of a key's spline flags.
void ReadSplineFlags(std::FILE* f, int indent, uint16_t flags);
