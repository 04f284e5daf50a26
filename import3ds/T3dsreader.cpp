// T3dsreader: Load, the chunk walker, the table of known chunk kinds and the
// name reader shared by the decoders.
#include "import3ds/T3dsreader.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "import3ds/T3dsInternal.h"

T3DObject* TargetMesh = nullptr;
LoadState CurrentLoad{};

static char TraceRoom[1 << 16];
TraceWriter LoadTrace(TraceRoom, sizeof TraceRoom, stdout);

static std::FILE* Trace = nullptr;   // null: stdout (which is not a constant)

void SetTraceStream(std::FILE* out) { Trace = out; }
std::FILE* TraceStream() { return Trace != nullptr ? Trace : stdout; }

std::FILE* DiscardedTrace()
{
    static std::FILE* const sink = [] {
        cookie_io_functions_t io{};
        io.write = [](void*, const char*, size_t size) { return ssize_t(size); };   // taken, kept nowhere
        return fopencookie(nullptr, "w", io);
    }();
    return sink;
}

TraceRedirect::TraceRedirect(std::FILE* out) : previous_(Trace) { Trace = out; }
TraceRedirect::~TraceRedirect() { Trace = previous_; }

// Searched in this order; one line per kind.
const ChunkEntry ChunkTable[ChunkTableSize] = {
    {0x0010, "RGB float", DecodeRgbFloat},
    {0x0011, "RGB byte", DecodeRgbByte},
    {0xC23D, "Project", nullptr},
    {0x3DAA, "Material Library", nullptr},
    {0x4D4D, "Main", nullptr},
    {0x3D3D, "Object Mesh", nullptr},
    {0x1200, "Background color", nullptr},
    {0x2100, "Ambient color", nullptr},
    {0x4000, "Object Block", DecodeObjectBlock},   // name, then sub-chunks
    {0x4100, "Tri-Mesh", nullptr},
    {0x4110, "Vertex list", DecodeVertexList},   // appends to TargetMesh
    {0x4111, "Vertex flag list", IgnoreChunk},
    {0x4120, "Face list", DecodeFaceList},   // appends to TargetMesh, then sub-chunks
    {0x4165, "Mesh color", IgnoreChunk},
    {0x4130, "Face material", DecodeFaceMaterial},
    {0x4140, "Mappings list", DecodeMappingsList},
    {0x4170, "Texture info", IgnoreChunk},
    {0x4150, "Smoothings", DecodeSmoothings},
    {0x4160, "Matrix", DecodeMatrix},
    {0x4600, "Light", DecodeLight},   // position, then sub-chunks
    {0x4610, "Spotlight", DecodeSpotlight},
    {0x4700, "Camera", DecodeCamera},
    {0x4F00, "Hierarchy", nullptr},
    {0x7001, "Viewport info", IgnoreChunk},
    {0xAFFF, "Material", nullptr},
    {0xA000, "Material name", DecodeMaterialName},
    {0xA010, "Ambient color", nullptr},   // the same name as 0x2100 on purpose
    {0xA020, "Diffuse color", nullptr},
    {0xA030, "Specular color", nullptr},
    {0xA200, "Texture map", nullptr},
    {0xA230, "Bump map", nullptr},
    {0xA300, "Map filename", DecodeMapFilename},
    {0xB000, "Keyframer data", nullptr},
    {0xB001, "Ambient key", nullptr},
    {0xB002, "Track info", nullptr},
    {0xB008, "Frames", DecodeFrames},
    {0xB010, "Track Obj. Name", DecodeTrackObjName},
    {0xB013, "Pivot point", DecodePivotPoint},
    {0xB020, "Position keys", DecodePositionKeys},
    {0xB021, "Rotation keys", DecodeRotationKeys},
    {0xB022, "Scale keys", DecodeScaleKeys},
    {0xB026, "Morph keys", DecodeMorphKeys},
    {0xB029, "Hide keys", DecodeHideKeys},
    {0xB030, "Object number", DecodeObjectNumber},
    {0xB003, "Camera track", nullptr},
    {0xB004, "Camera target track", nullptr},
    {0xB005, "Pointlight track", nullptr},
    {0xB006, "Pointlight target track", nullptr},
    {0xB007, "Spotlight track", nullptr},
    {0xB023, "FOV track", DecodeFovTrack},
    {0xB024, "Roll track", DecodeRollTrack},
};

static constexpr uint16_t TriMeshId = 0x4100;   // a container, counted for the summary
static int WalkDepth = 0;                       // WalkChunks levels currently open

// Opens fileName for reading; returns 0 or the reason as an errno value.
static int OpenModel(const char* fileName, std::FILE** f)
{
    if (fileName == nullptr || fileName[0] == '\0') return ENOENT;
    *f = std::fopen(fileName, "rb");
    if (*f == nullptr) return errno != 0 ? errno : EIO;
    struct stat info;
    if (fstat(fileno(*f), &info) == 0 && S_ISDIR(info.st_mode)) {   // opens, but holds no bytes
        std::fclose(*f);
        return EISDIR;
    }
    return 0;
}

// Leaves the stream at offset 0; 0 when the size cannot be had.
static long FileSize(std::FILE* f)
{
    long size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size > 0 ? size : 0;
}

int T3DSReader::Load(const char* fileName, T3DObject* target)
{
    if (target == nullptr) return EINVAL;
    std::FILE* f = nullptr;
    const int status = OpenModel(fileName, &f);
    if (status != 0) return status;
    // From here on the target is replaced, whatever the file holds.
    TargetMesh = target;
    target->ClearMesh();
    CurrentLoad = LoadState{};
    WalkDepth = 0;
    const long size = FileSize(f);
    ChunkInput input(f);
    LoadTrace.SetStream(TraceStream());
    // Lists that count past their chunk read on into the bytes after it, so
    // overlapping lists could read the file's bytes as entries over and over:
    // 64 KiB of 6-byte vertex-list headers would make 30 million vertices. The
    // mesh gets no more entries than the file has bytes for.
    CurrentLoad.VertexRoom = uint64_t(size) / 12;
    CurrentLoad.FaceRoom = uint64_t(size) / 8;
    // The same reading on, through nested chunks that each walk the rest of
    // the file again, let a 3 KB file read hundreds of megabytes and trace
    // gigabytes. A real file's walk reads each byte about once; the walk stops
    // once it has read ReadBoundFactor times the file's size (and 1 MiB).
    CurrentLoad.ReadBound = uint64_t(size) * ReadBoundFactor + ReadBoundFloor;
    WalkChunks(input, 0, size);
    LoadTrace.Flush();
    std::fclose(f);
    target->ComputeVertexNormals(1.0f);
    Stats = CurrentLoad.Stats;
    return 0;
}

int FindChunk(uint16_t id)
{
    for (int i = 0; i < ChunkTableSize; i++)
        if (ChunkTable[i].Id == id) return i;
    return -1;
}

int IgnoreChunk(ChunkInput&, int, long) { return StatusOk; }

void ReadName(ChunkInput& f)
{
    for (int c = f.Get(); c != EOF && c != 0; c = f.Get()) {
        CountRead(1);
        LoadTrace.Char(char(c));
    }
    LoadTrace.Text("\"\n");
}

namespace {
// Keeps WalkDepth right on every way out of WalkChunks.
struct DepthGuard {
    DepthGuard() { WalkDepth++; }
    ~DepthGuard() { WalkDepth--; }
};
}   // namespace

// Positions are 64-bit and the length is taken unsigned, so a chunk's end is
// always past its start: every chunk moves the walk forward by at least one
// byte, whatever its header says. Lengths of 1 to 5 end inside the header just
// read; the next header is read from there, as the format's own rule gives.
int WalkChunks(ChunkInput& f, int indent, long end)
{
    DepthGuard depth;
    if (WalkDepth > MaxChunkDepth) return StatusOk;
    for (;;) {
        if (CurrentLoad.Stats.BytesRead > CurrentLoad.ReadBound) {   // every level returns from here
            CurrentLoad.Stats.ReadBoundReached = true;
            return StatusOk;
        }
        const long start = f.Tell();
        if (start < 0 || start >= end) return StatusOk;
        uint16_t id;
        uint32_t length;
        if (!ReadU16(f, &id) || !ReadU32(f, &length)) return StatusOk;
        if (length == 0) return StatusOk;
        const long chunkEnd = start + long(length);
        const int kind = FindChunk(id);
        if (kind >= 0) {
            const ChunkEntry& entry = ChunkTable[kind];
            if (entry.Id == TriMeshId) CurrentLoad.Stats.Meshes++;
            TraceAt(indent).Text("Chunk type \"").String(entry.Name).Text("\", offset 0x").HexUpper(uint64_t(start));
            LoadTrace.Text(", size ").Int(int32_t(length)).Text(" bytes\n");
            if (entry.Decode != nullptr) entry.Decode(f, indent + 2, chunkEnd);
            else WalkChunks(f, indent + 2, chunkEnd);
        }
        if (!f.Seek(chunkEnd)) return StatusOk;
        if (f.Failed()) return StatusOk;
    }
}

bool ChunkInput::Seek(long offset)
{
    if (offset >= start_ && offset - start_ <= long(length_)) {   // within the window: no call
        at_ = size_t(offset - start_);
        return true;
    }
    if (std::fseek(file_, offset, SEEK_SET) != 0) return false;
    start_ = offset;
    length_ = at_ = 0;
    return true;
}

// Takes what the window holds, then refills it from the stream. Reads are at
// most 4 bytes, far below the window's size.
bool ChunkInput::ReadSlow(void* out, size_t n)
{
    const size_t have = length_ - at_;
    std::memcpy(out, window_ + at_, have);
    start_ += long(length_);
    length_ = fread_unlocked(window_, 1, sizeof window_, file_);
    const size_t need = n - have;
    if (length_ < need) {   // the file ends inside the read: the position is its end
        at_ = length_;
        return false;
    }
    std::memcpy(static_cast<uint8_t*>(out) + have, window_, need);
    at_ = need;
    return true;
}
