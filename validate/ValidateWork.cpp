// ValidateWork: the scenes and files of pelvaro-cli validate and how each is
// hashed. A scene is set up with the same options and the same application
// model as pelvaro-cli bench, and its frames are the frames bench runs with
// --no-draw.
#include "validate/ValidateWork.h"

#define XXH_STATIC_LINKING_ONLY   // XXH3_state_t as a complete type: the state lives in place
#include <xxhash.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unistd.h>

#include "import3ds/T3dsChunkWriter.h"

namespace {

using namespace chunks;

// XXH3-64 over little-endian fields.
class BitsHash {
public:
    BitsHash() { XXH3_64bits_reset(&state_); }
    void Add(const void* data, size_t size) { XXH3_64bits_update(&state_, data, size); }
    void AddU32(uint32_t v)
    {
        uint8_t bytes[4];
        PutU32(bytes, v);
        Add(bytes, sizeof bytes);
    }
    void AddF32(float v) { AddU32(FloatBits(v)); }
    uint64_t Digest() const { return XXH3_64bits_digest(&state_); }

    static uint32_t FloatBits(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    }
    static uint8_t* PutU32(uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
        return p + 4;
    }

private:
    XXH3_state_t state_;
};

// Owners as numbers that are the same in every run: the object's place in the
// model's pool (a loaded model is object 0). A record naming no object, or one
// outside the pool, gets a number no pool index has.
class OwnerNumbers {
public:
    static constexpr uint32_t NoOwner = 0xFFFFFFFFu;
    static constexpr uint32_t Stranger = 0xFFFFFFFEu;

    explicit OwnerNumbers(const AppModel& model)
    {
        for (uint32_t i = 0; i < uint32_t(AppModel::PoolSize); i++) index_[model.ObjectPool[i]] = i;
    }
    uint32_t Of(const T3DObject* owner) const
    {
        if (owner == nullptr) return NoOwner;
        const auto found = index_.find(owner);
        return found == index_.end() ? Stranger : found->second;
    }

private:
    std::unordered_map<const T3DObject*, uint32_t> index_;
};

// One frame: the count Render returned and the buffer's count, then every
// record in buffer order: key, face index, owner number, colour, the three
// intensities, the three corners' x, y, z, w. The engine sets the intensities
// only for faces of Gouraud objects; other records hold whatever the buffer
// held before, so they count as 0 here.
constexpr size_t RecordBytes = 4 + 4 + 4 + 3 + 3 + 12 * 4;

void HashFrame(BitsHash& hash, const TScene& scene, uint32_t rendered, const OwnerNumbers& owners)
{
    hash.AddU32(rendered);
    hash.AddU32(scene.FaceBufferCount);
    constexpr uint32_t Batch = 256;
    uint8_t bytes[Batch * RecordBytes];
    for (uint32_t first = 0; first < scene.FaceBufferCount; first += Batch) {
        const uint32_t end = std::min(scene.FaceBufferCount, first + Batch);
        uint8_t* p = bytes;
        for (uint32_t i = first; i < end; i++) {
            const SceneFace& f = scene.FaceBuffer[i];
            p = BitsHash::PutU32(p, uint32_t(f.Key));
            p = BitsHash::PutU32(p, f.FaceIndex);
            p = BitsHash::PutU32(p, owners.Of(f.Owner));
            *p++ = f.Color.r;
            *p++ = f.Color.g;
            *p++ = f.Color.b;
            const bool lit = f.Owner != nullptr && f.Owner->Shading == int32_t(ShadingMode::Gouraud);
            for (uint8_t intensity : f.Intensity) *p++ = lit ? intensity : 0;
            for (const Vec4& c : f.Corner)
                for (float v : {c.x, c.y, c.z, c.w}) p = BitsHash::PutU32(p, BitsHash::FloatBits(v));
        }
        hash.Add(bytes, size_t(p - bytes));
    }
}

// The mesh a load left: counts, every vertex and vertex normal, every face
// with its colour and normal, the object's colour, shading and radius.
void HashMesh(BitsHash& hash, const T3DObject& mesh)
{
    hash.AddU32(mesh.VertexCount);
    hash.AddU32(mesh.FaceCount);
    for (uint32_t p = 0; p < mesh.VertexCount; p++) {
        for (const Vec3& v : {mesh.Vertices[p].Local, mesh.VertexNormals[p].Local}) {
            hash.AddF32(v.x);
            hash.AddF32(v.y);
            hash.AddF32(v.z);
        }
    }
    for (uint32_t i = 0; i < mesh.FaceCount; i++) {
        const Face& f = mesh.Faces[i];
        for (uint32_t index : f.Index) hash.AddU32(index);
        const uint8_t color[3] = {f.Color.r, f.Color.g, f.Color.b};
        hash.Add(color, sizeof color);
        hash.AddF32(f.Normal.Local.x);
        hash.AddF32(f.Normal.Local.y);
        hash.AddF32(f.Normal.Local.z);
    }
    const uint8_t color[3] = {mesh.Color.r, mesh.Color.g, mesh.Color.b};
    hash.Add(color, sizeof color);
    hash.AddU32(uint32_t(mesh.Shading));
    hash.AddF32(mesh.Radius);
}

// ---- The mesh of the Load Model scenes -------------------------------------
//
// Seen from the window's start-up camera at (0, 0, -600), unturned, a vertex
// at z = -600 lies exactly in the camera's plane (clip w = 0), one at the next
// float towards the scene just in front of it (w about 2e-5), and the corners
// at x = 1e35 and y = -1e35 there give quotients far beyond the float range
// (their faces are long and thin, so that the face normals stay finite). The
// rest of the mesh stands in front of the camera and behind it, so faces cross
// the plane from both sides. Every triangle is given in both windings, so that
// one of the two faces the camera whichever way the back-face test goes.

constexpr float CameraPlaneZ = -600.0f;

// In the engine's axes; the file's are (x, z, -y), as the reader turns them back.
std::vector<float> ModelVertices()
{
    const float nearPlane = std::nextafter(CameraPlaneZ, 0.0f);   // -599.99994
    // clang-format off
    return {
        // 0-3: a square in the camera's plane (w = 0)
        -40, -30, CameraPlaneZ, 40, -30, CameraPlaneZ, 40, 30, CameraPlaneZ, -40, 30, CameraPlaneZ,
        // 4-7: a square just in front of it (tiny w, large quotients)
        -100, -80, nearPlane, 100, -80, nearPlane, 100, 80, nearPlane, -100, 80, nearPlane,
        // 8-9: corners whose quotients overflow the float range
        1e35f, 80, nearPlane, 100, -1e35f, nearPlane,
        // 10-13: a square in front, around the scene's centre
        -60, -60, 0, 60, -60, 0, 60, 60, 0, -60, 60, 0,
        // 14-15: behind the camera (w < 0)
        -50, 20, -700, 50, -20, -700,
        // 16: a sharp tip far in front
        0, 0, 400,
    };
    // clang-format on
}

std::vector<FaceEntry> ModelFaces()
{
    // clang-format off
    const uint16_t triangles[][3] = {
        {0, 1, 10},  {1, 2, 11},  {2, 3, 12}, {3, 0, 13},   // from the camera's plane to the centre
        {4, 5, 6},   {4, 6, 7},   {4, 8, 7},  {4, 9, 5},    // just in front of the plane, overflowing corners
        {14, 15, 12}, {14, 0, 2},                           // from behind the camera
        {10, 11, 16}, {11, 12, 16}, {12, 13, 16}, {13, 10, 16}, {10, 12, 11},
    };
    // clang-format on
    std::vector<FaceEntry> faces;
    for (const auto& t : triangles) {
        faces.push_back(FaceEntry{t[0], t[1], t[2], 7});
        faces.push_back(FaceEntry{t[0], t[2], t[1], 7});
    }
    return faces;
}

Bytes ModelFile()
{
    const std::vector<float> engine = ModelVertices();
    std::vector<float> file;
    for (size_t i = 0; i + 2 < engine.size(); i += 3)
        file.insert(file.end(), {engine[i], engine[i + 2], -engine[i + 1]});
    return MainFile(ObjectBlock("Plane", TriMesh(VertexList(file) + FaceList(ModelFaces()))));
}

// ---- The reader's files ------------------------------------------------------

// Two meshes (the second object's indices count from its own first vertex),
// one face naming a vertex beyond the mesh.
Bytes TwoObjectsFile()
{
    return MainFile(ObjectBlock("Box", TriMesh(VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}) + FaceList({{0, 1, 2, 7}}))) +
                    ObjectBlock("Bad", TriMesh(VertexList({0, 0, 0, 2, 0, 0, 0, 3, 1.5f}) +
                                               FaceList({{0, 1, 2, 7}, {0, 1, 9, 7}, {2, 1, 0, 3}}))));
}

// Every kind of chunk the reader decodes, in the places real files hold them.
Bytes EveryKindFile()
{
    const Bytes mesh = ObjectBlock(
        "Mesh", TriMesh(VertexList({-1, -1, 0, 1, -1, 0, 0, 1, 0.5f, 0, 0, 2}) + Chunk(0x4111, U16(0)) +
                        Chunk(0x4140, U16(2) + F32s({0.5f, 1, 0.25f, 0.75f})) +
                        FaceList({{0, 1, 2, 7}, {0, 1, 3, 6}, {1, 2, 3, 5}},
                                 Chunk(0x4130, Name("Red") + U16(2) + U16(0) + U16(2)) +
                                     Chunk(0x4150, U32(0x80000001) + U32(0) + U32(6))) +
                        Chunk(0x4160, F32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30})) + Chunk(0x4165, U8(3))));
    const Bytes light = ObjectBlock("Lamp", Chunk(0x4600, F32s({1, 2, 3}) + Chunk(0x4610, F32s({4, 5, 6, 30, 45}))));
    const Bytes camera = ObjectBlock("Eye", Chunk(0x4700, F32s({0, -100, 50, 0, 0, 0, 0.5f, 35})));
    const Bytes material =
        Chunk(0xAFFF, Chunk(0xA000, Name("Red")) + Chunk(0xA010, Chunk(0x0011, U8(255) + U8(0) + U8(0))) +
                          Chunk(0xA020, Chunk(0x0010, F32s({0.75f, 0.125f, 0.0625f}))) +
                          Chunk(0xA200, Chunk(0xA300, Name("red.bmp"))));
    const Bytes objectTrack = Chunk(
        0xB002,
        Chunk(0xB030, U16(1)) + Chunk(0xB010, Name("Mesh") + U16(0x4000) + U16(0) + U16(0xFFFF)) +
            Chunk(0xB013, F32s({0.5f, 0, -0.5f})) +
            Track(0xB020, 2,
                  SplineKey(0, 0x0021, F32s({0.5f, 2}), F32s({1, 2, 3})) + SplineKey(30, 0, "", F32s({4, 5, 6}))) +
            Track(0xB021, 1, SplineKey(10, 0x001F, F32s({1, 2, 3, 4, 5}), F32s({6, 1, 0, 0}))) +
            Track(0xB022, 1, SplineKey(100, 0, "", F32s({1, 1, 2}))) +
            Track(0xB026, 1, SplineKey(2, 0, "", Name("Mesh"))) + Track(0xB029, 1, U16(3) + U16(0x1F) + U16(0x21)));
    const Bytes cameraTrack = Chunk(0xB003, Chunk(0xB010, Name("Eye") + U16(0) + U16(0) + U16(0xFFFF)) +
                                                Track(0xB023, 1, SplineKey(1, 0, "", F32(45))) +
                                                Track(0xB024, 1, SplineKey(1234, 0x8000, F32(3), F32(-1.5f))));
    const Bytes keyframer = Chunk(0xB000, Chunk(0xB008, U32(uint32_t(-5)) + U32(100)) + objectTrack + cameraTrack);
    return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x1200, F32s({0.1f, 0.2f, 0.3f})) + Chunk(0x2100, "") + material + mesh +
                                           light + camera) +
                             keyframer);
}

// A damaged file: a list whose count reads on past its chunk, a length past
// the end of its parent, a length of 0, chunks nested deeper than the walker
// enters, and a header cut short at the end.
Bytes DamagedFile()
{
    Bytes nest;
    for (int i = 0; i < MaxChunkDepth + 4; i++) nest = Chunk(0x4D4D, nest);
    const Bytes overreadingList = Chunk(0x4110, U16(40) + F32s({1, 2, 3, 4, 5, 6}));
    return Chunk(0x4D4D, Chunk(0x3D3D, ObjectBlock("Torn", TriMesh(overreadingList + FaceList({{0, 1, 2, 0}}) +
                                                                   RawChunk(0x4120, 5000, U16(1) + U16(0))))) +
                             RawChunk(0x4111, 0, "")) +
           nest + Bytes("\x4D\x4D\x10", 3);
}

// ---- The cases -------------------------------------------------------------

enum class CaseKind { Scene, File };

struct CasePlan {
    ValidateCase Case;
    CaseKind Kind;
    SceneOptions Options;            // scenes
    bool BuiltModel = false;         // scenes: load the mesh made in code
    Bytes (*MakeFile)() = nullptr;   // files
};

// The camera of "1000 Objects" goes round once in 252 frames; the other
// layouts' cameras at half the speed.
constexpr int ThousandFrames = 120, ThousandEvery = 10;
constexpr int SmallFrames = 504, SmallEvery = 42;

SceneOptions Scene(int layout, const char* shading, bool rotate)
{
    SceneOptions o;
    o.layout = layout;
    o.shading = shading;
    o.rotate = rotate;
    return o;
}

std::vector<CasePlan> MakePlans()
{
    std::vector<CasePlan> plans;
    auto addScene = [&plans](const std::string& name, const SceneOptions& o, const std::string& description = "") {
        const bool big = o.layout == 1000;
        plans.push_back(CasePlan{ValidateCase{name, description.empty() ? o.Describe() : description,
                                              big ? ThousandFrames : SmallFrames, big ? ThousandEvery : SmallEvery},
                                 CaseKind::Scene, o});
    };
    for (int layout : {1000, 10, 1})
        for (const char* shading : {"none", "flat", "gouraud"})
            for (bool rotate : {false, true})
                addScene(std::to_string(layout) + "-" + shading + (rotate ? "-rotate" : ""),
                         Scene(layout, shading, rotate));
    for (const char* solid : {"tetrahedron", "cube", "octahedron", "icosahedron"}) {
        SceneOptions o = Scene(1000, "gouraud", true);
        o.solid = solid;
        addScene(std::string("1000-") + solid + "-gouraud-rotate", o);
    }
    SceneOptions colour = Scene(10, "flat", true);
    colour.color = "200,120,40";
    addScene("10-flat-rotate-object-colour", colour);
    SceneOptions lightmap = Scene(10, "gouraud", true);
    lightmap.lightmapColor = "255,160,32";
    addScene("10-gouraud-rotate-lightmap-colour", lightmap);
    SceneOptions both = Scene(1000, "flat", false);
    both.color = "64,255,128";
    both.lightmapColor = "90,200,255";
    addScene("1000-flat-object-and-lightmap-colour", both);
    SceneOptions inside = Scene(1, "gouraud", true);
    inside.orbit = 10;
    addScene("1-gouraud-rotate-orbit-10", inside);

    const std::string modelText =
        "the mesh made in code (corners in the camera's plane and quotients past the "
        "float range), ";
    SceneOptions still = Scene(10, "flat", false);
    still.noMoveCamera = true;
    addScene("model-flat-fixed-camera", still, modelText + "flat, fixed camera");
    SceneOptions moving = Scene(10, "gouraud", true);
    addScene("model-gouraud-rotate", moving, modelText + "gouraud, rotate, moving camera");
    SceneOptions none = Scene(10, "none", false);
    none.noMoveCamera = true;
    addScene("model-none-fixed-camera", none, modelText + "no shading, fixed camera");
    for (size_t i = plans.size() - 3; i < plans.size(); i++) plans[i].BuiltModel = true;

    auto addFile = [&plans](const std::string& name, const std::string& description, Bytes (*make)()) {
        CasePlan plan{ValidateCase{name, description, 1, 1}, CaseKind::File, SceneOptions{}};
        plan.MakeFile = make;
        plans.push_back(plan);
    };
    addFile("3ds-model", ".3ds reader: trace and mesh of the Load Model scenes' file", ModelFile);
    addFile("3ds-two-objects", ".3ds reader: two meshes, a face naming a vertex beyond the mesh", TwoObjectsFile);
    addFile("3ds-every-kind", ".3ds reader: every chunk kind it decodes", EveryKindFile);
    addFile("3ds-damaged", ".3ds reader: lists reading on, lengths past the end, too deep, cut short", DamagedFile);
    return plans;
}

const std::vector<CasePlan>& Plans()
{
    static const std::vector<CasePlan> plans = MakePlans();
    return plans;
}

// A private folder for the files made in code, removed with everything in it.
class TempFolder {
public:
    bool Create(std::string* error)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pelvaro-validate-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            *error = "cannot make a temporary folder from \"" + pattern + "\": " + std::strerror(errno);
            return false;
        }
        path_ = pattern;
        return true;
    }
    ~TempFolder()
    {
        for (const std::string& file : files_) std::remove(file.c_str());
        if (!path_.empty()) rmdir(path_.c_str());
    }
    // Writes bytes to a new file in the folder; its path, or "" with *error set.
    std::string Write(const std::string& name, const Bytes& bytes, std::string* error)
    {
        const std::string file = path_ + "/" + name;
        files_.push_back(file);
        if (!WriteFile(file, bytes)) {
            *error = "cannot write \"" + file + "\": " + std::strerror(errno);
            return "";
        }
        return file;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

bool RunScene(const CasePlan& plan, const std::string& modelPath, CaseDigests* out, std::string* error)
{
    auto app = std::make_unique<HeadlessApp>();
    SceneOptions options = plan.Options;
    if (plan.BuiltModel) options.model = modelPath;
    if (!ApplyScene(options, app.get(), error)) return false;
    AppModel& model = app->Model;
    const OwnerNumbers owners(model);
    BitsHash run;
    model.Start();
    for (int frame = 1; frame <= plan.Case.Frames; frame++) {
        const uint32_t rendered = model.RunFrame(nullptr).Faces;   // rendered, not drawn
        HashFrame(run, *model.Scene, rendered, owners);
        if (frame % plan.Case.Every == 0) out->Checkpoints.push_back(run.Digest());
    }
    out->Run = run.Digest();
    return true;
}

// The trace as the reader writes it, Load's result, its counts and the mesh.
bool RunFile(const std::string& path, CaseDigests* out, std::string* error)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* trace = open_memstream(&text, &size);
    if (trace == nullptr) {
        *error = std::string("cannot capture the trace: ") + std::strerror(errno);
        return false;
    }
    T3DObject mesh;
    T3DSReader reader;
    int status = 0;
    {
        const TraceRedirect capture(trace);
        status = reader.Load(path.c_str(), &mesh);
    }
    std::fclose(trace);
    BitsHash hash;
    hash.AddU32(uint32_t(status));
    hash.AddU32(uint32_t(size));
    hash.Add(text, size);
    std::free(text);
    const T3DSStats& s = reader.Stats;
    for (uint32_t count : {s.Objects, s.Meshes, s.Vertices, s.Faces, s.FacesDropped, s.VerticesDropped,
                           uint32_t(s.BytesRead), uint32_t(s.BytesRead >> 32), uint32_t(s.ReadBoundReached)})
        hash.AddU32(count);
    HashMesh(hash, mesh);
    out->Run = hash.Digest();
    out->Checkpoints.push_back(out->Run);
    return true;
}

}   // namespace

const std::vector<ValidateCase>& ValidateCases()
{
    static const std::vector<ValidateCase> cases = [] {
        std::vector<ValidateCase> list;
        for (const CasePlan& plan : Plans()) list.push_back(plan.Case);
        return list;
    }();
    return cases;
}

bool RunValidateCases(const std::vector<size_t>& which, std::vector<CaseDigests>* digests,
                      const std::function<void(size_t index)>& progress, std::string* error)
{
    TempFolder folder;
    if (!folder.Create(error)) return false;
    const std::string modelPath = folder.Write("model.3ds", ModelFile(), error);
    if (modelPath.empty()) return false;
    const std::vector<CasePlan>& plans = Plans();
    for (size_t i : which) {
        if (progress) progress(i);
        CaseDigests result;
        const CasePlan& plan = plans.at(i);
        bool ok;
        if (plan.Kind == CaseKind::Scene) {
            ok = RunScene(plan, modelPath, &result, error);
        } else {
            const std::string path = folder.Write(plan.Case.Name + ".3ds", plan.MakeFile(), error);
            ok = !path.empty() && RunFile(path, &result, error);
        }
        if (!ok) {
            *error = plan.Case.Name + ": " + *error;
            return false;
        }
        digests->push_back(result);
    }
    return true;
}
