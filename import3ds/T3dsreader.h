// T3dsreader: reads a 3D Studio (.3ds) chunk tree into one T3DObject and writes
// a text dump (the trace) of every chunk kind it knows. The walker, the chunk
// table and the name reader live in T3dsreader.cpp; the decoders of the mesh
// chunks in T3dsMeshChunks.cpp, those of everything else in T3dsOtherChunks.cpp.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/T3dobject.h"

class ChunkInput;   // the file being read (T3dsInternal.h)

// Counts of one load, for summaries. Faces whose corner index (after the
// object's vertex base) lies outside the mesh are traced but not added.
struct T3DSStats {
    uint32_t Objects;           // Object Block chunks (meshes, lights and cameras alike)
    uint32_t Meshes;            // Tri-Mesh chunks
    uint32_t Vertices;          // vertices added to the target
    uint32_t Faces;             // faces added to the target
    uint32_t FacesDropped;      // faces read but not added: an index out of range, or no room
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

// A stream that takes a trace and keeps none of it, for loads whose trace
// nobody is to see. Made on first use, it holds no file descriptor and lasts
// as long as the program; null only when it could not be made.
std::FILE* DiscardedTrace();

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

// Decoders share this signature: the input stands right after the chunk's
// 6-byte header, indent is the number of spaces before each trace line, end
// is the file offset where the chunk ends. The walker seeks to end afterwards
// whatever the decoder read, so a decoder may stop anywhere. Decoders and the
// walker return StatusOk: a read that fails ends the chunk, not the load (a
// damaged file is read as far as it goes).
using ChunkHandler = int (*)(ChunkInput& f, int indent, long end);

// One known chunk kind. A null decoder marks a container: its data part is
// walked as sub-chunks.
struct ChunkEntry {
    uint16_t Id;
    const char* Name;   // as printed in the trace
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
#ifndef PELVARO_FUZZING_READ_BOUND_FLOOR
constexpr uint64_t ReadBoundFloor = uint64_t(1) << 20;
#else
// The fuzzing build alone (tests/fuzz/run-fuzzer.sh) sets a lower floor, so
// that a small input reading on through itself stops after tens of kilobytes
// rather than a megabyte. The floor decides nothing for a file whose walk
// reads at most ReadBoundFactor times its size, which every real file does.
constexpr uint64_t ReadBoundFloor = PELVARO_FUZZING_READ_BOUND_FLOOR;
#endif

// Walks the chunks from the input's position up to end (exclusive).
int WalkChunks(ChunkInput& f, int indent, long end);
// Index of the first ChunkTable entry with this id, or -1.
int FindChunk(uint16_t id);
// Reads bytes up to a 0 byte or the end of the file, echoing each to the
// trace, then closes the quoted trace line.
void ReadName(ChunkInput& f);
// The decoder of skipped kinds: reads nothing.
int IgnoreChunk(ChunkInput& f, int indent, long end);

// Mesh chunks.
int DecodeObjectBlock(ChunkInput& f, int indent, long end);
int DecodeVertexList(ChunkInput& f, int indent, long end);
int DecodeFaceList(ChunkInput& f, int indent, long end);
int DecodeFaceMaterial(ChunkInput& f, int indent, long end);
int DecodeMappingsList(ChunkInput& f, int indent, long end);
int DecodeSmoothings(ChunkInput& f, int indent, long end);
int DecodeMatrix(ChunkInput& f, int indent, long end);

// Colour, light, camera, material and keyframer chunks.
int DecodeRgbFloat(ChunkInput& f, int indent, long end);
int DecodeRgbByte(ChunkInput& f, int indent, long end);
int DecodeLight(ChunkInput& f, int indent, long end);
int DecodeSpotlight(ChunkInput& f, int indent, long end);
int DecodeCamera(ChunkInput& f, int indent, long end);
int DecodeMaterialName(ChunkInput& f, int indent, long end);
int DecodeMapFilename(ChunkInput& f, int indent, long end);
int DecodeFrames(ChunkInput& f, int indent, long end);
int DecodeTrackObjName(ChunkInput& f, int indent, long end);
int DecodePivotPoint(ChunkInput& f, int indent, long end);
int DecodePositionKeys(ChunkInput& f, int indent, long end);
int DecodeRotationKeys(ChunkInput& f, int indent, long end);
int DecodeScaleKeys(ChunkInput& f, int indent, long end);
int DecodeFovTrack(ChunkInput& f, int indent, long end);
int DecodeRollTrack(ChunkInput& f, int indent, long end);
int DecodeMorphKeys(ChunkInput& f, int indent, long end);
int DecodeHideKeys(ChunkInput& f, int indent, long end);
int DecodeObjectNumber(ChunkInput& f, int indent, long end);
// Reads and traces one float per set bit of a key's spline flags.
void ReadSplineFlags(ChunkInput& f, int indent, uint16_t flags);
