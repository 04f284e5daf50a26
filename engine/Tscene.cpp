// Tscene: the scene's camera, its object and light lists, the two face
// buffers, Render read as its list of passes, and the one-record operations
// of set-up and lighting. What a record goes through is in FrameSteps.h; the
// passes live in TscenePipeline.cpp, TsceneShade.cpp and TsceneSort.cpp.
#include "engine/Tscene.h"

#include <cstdlib>

#include "engine/FrameSteps.h"
#include "engine/ProgramClock.h"

namespace {

constexpr uint32_t InitialFaceRecords = 100;
constexpr uint32_t FaceRecordsPerGrowth = 50;

// Fine readings in double milliseconds; a stage time is their difference,
// stored as float only once it is formed.
double ClockReading() { return StageClockMs(); }

}   // namespace

// When either first block cannot be had, both buffers start empty (capacity 0)
// and the first emitted face grows them like any later growth.
TScene::TScene()
    : CameraPosition{0, 0, 0}, CameraRotation{0, 0, 0}, FieldOfView(0), NearPlane(0), FarPlane(0), ScreenWidth(0),
      ScreenHeight(0), CentreX(0), CentreY(0), Objects(nullptr), Lights(nullptr), FaceBuffer(nullptr),
      SortBuffer(nullptr), FaceBufferCount(0), FaceBufferCapacity(0), StageTimes{0, 0, 0, 0, 0, 0}
{
    ViewMatrix.SetIdentity();
    ProjectionMatrix.SetZero();
    SetViewport(0, 0);   // camera and projection defaults; aspect 1 until the real viewport is set
    FaceBuffer = static_cast<SceneFace*>(std::malloc(InitialFaceRecords * sizeof(SceneFace)));
    SortBuffer = static_cast<SceneFace*>(std::malloc(InitialFaceRecords * sizeof(SceneFace)));
    if (FaceBuffer == nullptr || SortBuffer == nullptr) {
        std::free(FaceBuffer);
        std::free(SortBuffer);
        FaceBuffer = SortBuffer = nullptr;
        return;
    }
    FaceBufferCapacity = InitialFaceRecords;
}

// Objects and lights belong to the caller and are not touched.
TScene::~TScene()
{
    std::free(FaceBuffer);
    std::free(SortBuffer);
    std::free(VertexLight_);
    std::free(KeyCounts_);
}

int32_t TScene::SetViewport(int32_t width, int32_t height)
{
    ScreenWidth = width;
    ScreenHeight = height;
    CentreX = float(width / 2 - 1);   // integer division first: 641 gives 319 as 640 does
    CentreY = float(height / 2 - 1);
    Objects = nullptr;   // the listed items keep their stale links
    ObjectsAdded_ = 0;
    Lights = nullptr;
    FieldOfView = 0.785375f;   // on purpose, not pi/4
    NearPlane = 1.0f;
    FarPlane = 1000.0f;
    SetCameraPosition(0, 0, 0);
    SetCameraRotation(0, 0, 0);
    return StatusOk;
}

int32_t TScene::SetCameraPosition(float x, float y, float z)
{
    CameraPosition = Vec3{x, y, z};
    return StatusOk;
}

int32_t TScene::SetCameraRotation(float rx, float ry, float rz)
{
    CameraRotation = Vec3{rx, ry, rz};
    return StatusOk;
}

int32_t TScene::SetFieldOfView(float angle)
{
    FieldOfView = angle;
    return StatusOk;
}

// Pushes at the head: Render visits the most recently added object first.
// Makes room for one more in Render's list of visible objects and in its
// trail (if it cannot, Render walks the object list instead).
int32_t TScene::AddObject(T3DObject* object)
{
    object->Next = Objects;
    Objects = object;
    ObjectsAdded_++;
    Visible_.Reserve(ObjectsAdded_);
    Trail_.Reserve(ObjectsAdded_);
    return StatusOk;
}

TScene::ObjectList::~ObjectList() { std::free(Items); }

// Doubling, and at least `objects`.
void TScene::ObjectList::Reserve(uint32_t objects)
{
    if (objects <= Capacity) return;
    const uint32_t doubled = Capacity > UINT32_MAX / 2 ? UINT32_MAX : Capacity * 2;
    const uint32_t room = objects > doubled ? objects : doubled;
    void* grown = std::realloc(Items, size_t(room) * sizeof(T3DObject*));
    if (grown == nullptr) return;
    Items = static_cast<T3DObject**>(grown);
    Capacity = room;
}

int32_t TScene::AddLight(TLight* light)
{
    light->Next = Lights;
    Lights = light;
    return StatusOk;
}

void TScene::ClearObjects()
{
    Objects = nullptr;
    ObjectsAdded_ = 0;
}

// Both buffers to FaceBufferCount + 50 records, FaceBuffer first. A failed
// realloc keeps that buffer's previous block; the capacity changes only when
// both succeeded, so it never exceeds what either buffer holds.
int TScene::GrowFaceBuffers()
{
    if (FaceBufferCount > UINT32_MAX - FaceRecordsPerGrowth) return StatusGrowFailed;   // count would wrap
    const uint32_t records = FaceBufferCount + FaceRecordsPerGrowth;
    const size_t bytes = size_t(records) * sizeof(SceneFace);
    void* faces = std::realloc(FaceBuffer, bytes);
    if (faces == nullptr) return StatusGrowFailed;
    FaceBuffer = static_cast<SceneFace*>(faces);
    void* scratch = std::realloc(SortBuffer, bytes);
    if (scratch == nullptr) return StatusGrowFailed;
    SortBuffer = static_cast<SceneFace*>(scratch);
    FaceBufferCapacity = records;
    return StatusOk;
}

// One frame into FaceBuffer: lit, sorted back to front, divided into
// normalised screen coordinates. Returns the face count, or 1 when a face
// buffer could not grow (then the buffer is left empty and StageTimes as they were).
uint32_t TScene::Render()
{
    const double t0 = ClockReading();
    BuildViewMatrix();
    BuildProjectionMatrix();
    FaceBufferCount = 0;
    TransformVisibleObjects();
    const double t1 = ClockReading();
    if (EmitFrontFaces() != StatusOk) {
        FaceBufferCount = 0;   // those records were never set up: Draw must not show them
        return StatusGrowFailed;
    }
    double t2, t3, t4, t5, t6;
    if (FaceBufferCount > 0) {
        t2 = ClockReading();
        SetupFaces();
        t3 = ClockReading();
        ShadeFaces();
        t4 = ClockReading();
        SortFaces(FaceBufferCount);
        t5 = ClockReading();
        DivideCorners();
        t6 = ClockReading();
    } else {
        t2 = t3 = t4 = t5 = t6 = ClockReading();   // one reading closes an empty frame
    }
    StageTimes.TransformTime = float((t1 - t0) + (t6 - t5));
    StageTimes.CullTime = float(t2 - t1);
    StageTimes.ClipTime = float(t3 - t2);
    StageTimes.ShadeTime = float(t4 - t3);
    StageTimes.SortTime = float(t5 - t4);   // RasterTime belongs to Draw
    return FaceBufferCount;
}

// The one-record operations: each is the step of FrameSteps.h that the set-up
// and shading passes run over whole runs of records.
void TScene::SetupFace(SceneFace& face) { Step::SetupRecord(face, face.Owner->Faces, face.Owner->Vertices); }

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

int TScene::ShadeFlat(SceneFace& face, TLight* lights)
{
    Step::LightFlat(face, face.Owner->Faces[face.FaceIndex].Normal.World, lights);
    return StatusOk;
}

int TScene::ShadeGouraud(SceneFace& face, TLight* lights)
{
    Step::LightGouraud(face, *face.Owner, lights);
    return StatusOk;
}
