// AppModel: the test application's commands and the steps of one frame of its
// Start loop. Coordinates are computed in double and rounded to float when
// passed, as the engine's setters take them.
#include "app/AppModel.h"

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ModelFit.h"
#include "engine/ProgramClock.h"
#include "import3ds/T3dsreader.h"

namespace {

constexpr float FirstCameraAngle = 0.13089584f;    // one sixth of 0.785375, as a float
constexpr float LightmapRowProgress = 0.390625f;   // 100 / 256: the gauge after each row

// One gauge: the stage's truncated share of sum in per cent, 0..100 (a
// negative stage time, or one that is not a number, shows 0).
int StageShare(float stageMs, double sum)
{
    // The caller must pass a sum above 0, as ComputeStageGauges does. Truncation loses the
    // fractions: three equal stages give 33 each, 99 together.
    const double share = 100.0 * double(stageMs) / sum;
    // The test is negated because a NaN share compares false with everything and so lands here
    // too.
    if (!(share > 0.0)) return 0;
    // A negative time in another stage can make the sum smaller than this stage: 30 ms and -20 ms
    // give 300 per cent. The limit is applied before the conversion, as a double outside int's
    // range has no defined int value.
    return share >= 100.0 ? 100 : int(share);
}

// Why a file the reader read gave no face, from its first bytes and what the
// reader counted: a .3ds file starts with its main chunk (id 0x4D4D, then
// the chunk's length in bytes, the whole file's, little-endian).
std::string WhyNoFaces(const char* fileName, const T3DSStats& stats)
{
    uint8_t head[6] = {};
    size_t got = 0;
    // -1 stands for a size that could not be found; the length comparison below is then skipped.
    long size = -1;
    if (std::FILE* f = std::fopen(fileName, "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
        std::fclose(f);
    }
    // Tested before the header, because an empty file would fail the header test too and get the
    // less exact message.
    if (size == 0) return "the file is empty";
    if (got < sizeof head || head[0] != 0x4D || head[1] != 0x4D)
        return "not a .3ds file (it does not start with a 3D Studio main chunk)";
    // Each byte is widened before its shift, so the top one cannot run into an int's sign bit. The
    // bytes 10 27 00 00 (hex) give 0x2710, that is 10000.
    const uint32_t length =
        uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
    if (size >= 0 && length > uint64_t(size))
        return "cut short at byte " + std::to_string(size) + " (its main chunk has " + std::to_string(length) +
               " bytes), before any face";
    if (stats.Meshes > 0) return "its meshes hold no faces";
    return "no mesh in this file";
}

}   // namespace

AppModel::AppModel(TScene* scene, T3DSReader* reader, TLight* light) : Scene(scene), Reader(reader), Light(light) {}

AppModel::~AppModel() = default;

// Must run before the other commands that reach into ObjectPool: until then its entries are null.
// The objects are made before PlaceRing, which dereferences the first ten.
void AppModel::FormCreate()
{
    Scene->SetViewport(640, 480);
    Scene->SetFieldOfView(0.785375f);   // 0.785375 on purpose, not pi/4
    OrbitRadius = 200.0f;
    for (int i = 0; i < PoolSize; i++) {
        pool_[i] = std::make_unique<T3DObject>();
        // ObjectPool holds plain pointers to what pool_ owns, so nothing may delete through it.
        ObjectPool[i] = pool_[i].get();
        ObjectPool[i]->MakeSolid(Dodecahedron);
        ObjectPool[i]->SetColor(31, 31, 31);
    }
    modelInPool_ = false;
    PlaceRing();
    AnimationTime = 0.0f;
    Scene->AddLight(Light);
    Scene->SetCameraPosition(0.0f, 0.0f, -600.0f);
    Light->SetPosition(0.0f, 0.0f, 250.0f);
}

// Ten steps of 0.628 radians make 6.28, almost a full turn, so the spacing is practically even.
// Object 0 stands at (0, 0, 150) and object 5, at 3.14, nearly opposite. Nothing is cleared here:
// the objects are added to whatever the scene already lists, which is why SelectLayout empties it
// first.
void AppModel::PlaceRing()
{
    for (int j = 0; j < 10; j++) {
        const double angle = 0.628 * j;
        ObjectPool[j]->SetPosition(float(150.0 * std::sin(angle)), 0.0f, float(150.0 * std::cos(angle)));
        Scene->AddObject(ObjectPool[j]);
    }
}

void AppModel::InitGL(int width, int height)
{
    glViewport(0, 0, width, height);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void AppModel::Paint() { Scene->Draw(); }

void AppModel::Start()
{
    Running = true;
    ResetRateMeasurement();
}

void AppModel::Stop() { Running = false; }

void AppModel::ResetRateMeasurement()
{
    FrameCount = 0;
    StartTicks = ProgramClockMs();
}

void AppModel::SelectLayout(int index)
{
    LayoutIndex = index;
    // Done before the index is looked at, so each layout starts from an empty list and an unknown
    // index leaves it empty.
    Scene->ClearObjects();
    if (index == LayoutThousand) {
        for (int a = 0; a < 10; a++)   // the list runs from object 999 to 0
            for (int b = 0; b < 10; b++)
                for (int c = 0; c < 10; c++) {
                    // The three digits of the pool index are the grid cell: a gives z, b gives y
                    // and c gives x, 40 units apart from -180 to 180. Object 123 stands at (-60,
                    // -100, -140).
                    T3DObject* obj = ObjectPool[100 * a + 10 * b + c];
                    obj->SetPosition(float(40 * c - 180), float(40 * b - 180), float(40 * a - 180));
                    Scene->AddObject(obj);
                }
        AnimationTime = 0.0f;   // only this layout restarts the paths
    } else if (index == LayoutTen) {
        PlaceRing();
        OrbitRadius = 200.0f;
    } else if (index == LayoutOne) {
        Scene->ClearObjects();
        ObjectPool[0]->SetPosition(0.0f, 0.0f, 0.0f);
        Scene->AddObject(ObjectPool[0]);
        OrbitRadius = 100.0f;
    }
    // The rate is an average since the last reset, so frames of the previous layout would
    // otherwise distort the new figure.
    ResetRateMeasurement();
}

void AppModel::MakeSolids(uint32_t kind)
{
    for (T3DObject* obj : ObjectPool) {
        obj->ClearMesh();
        obj->MakeSolid(kind);
    }
    // Object 0 has lost its loaded model with the rest, so FitLoadedModel must refuse from here
    // on.
    modelInPool_ = false;
    ResetRateMeasurement();
}

void AppModel::SetObjectColor(uint8_t red, uint8_t green, uint8_t blue)
{
    // The object's channels run from 0 to 31: 255 becomes 31, the white that FormCreate sets, and
    // 200 becomes 25.
    for (T3DObject* obj : ObjectPool) obj->SetColor(red >> 3, green >> 3, blue >> 3);   // 8 bits to 5
    ResetRateMeasurement();
}

void AppModel::FillLightmapColor(uint8_t red, uint8_t green, uint8_t blue,
                                 const std::function<void(int progress)>& rowDone)
{
    float progress = 0.0f;
    for (int row = 0; row < 256; row++) {
        Light->FillLightmapRow(row, red, green, blue);
        // The step is a binary fraction, so the float sum stays exact: 50 after row 127 and
        // exactly 100 after row 255. A rounded step could end at 99 once truncated.
        progress += LightmapRowProgress;
        if (rowDone) rowDone(int(progress));
    }
    // Comes after the loop so that the time spent filling rows and in rowDone does not count
    // against the frame rate.
    ResetRateMeasurement();
}

void AppModel::SetShading(int32_t mode)
{
    for (T3DObject* obj : ObjectPool) obj->SetShading(mode);
    ResetRateMeasurement();
}

// The file is read into loaded_, and object 0 and the scene are touched only after both early
// returns, which is what leaves them unchanged on failure. LayoutIndex stays as it is, so
// AnimateFrame goes on with the current layout's paths around the model.
int AppModel::LoadModel(const char* fileName, std::string* message)
{
    T3DObject& target = *ObjectPool[0];
    // Read as if into object 0: its faces take the object's colour and its
    // bounding sphere only grows.
    loaded_.Color = target.Color;
    loaded_.Radius = target.Radius;
    const int status = Reader->Load(fileName, &loaded_);
    if (status != 0) {
        if (message != nullptr)
            *message = std::string("cannot open model file \"") + fileName + "\": " + std::strerror(status);
        return status;
    }
    if (loaded_.FaceCount == 0) {
        if (message != nullptr)
            *message =
                std::string("cannot show model file \"") + fileName + "\": " + WhyNoFaces(fileName, Reader->Stats);
        return LoadGaveNoFaces;
    }
    target.SwapMesh(loaded_);   // loaded_ keeps the previous mesh's memory for the next load
    Scene->ClearObjects();
    target.SetPosition(0.0f, 0.0f, 0.0f);
    Scene->AddObject(&target);
    modelInPool_ = true;
    return 0;
}

bool AppModel::FitLoadedModel()
{
    if (!modelInPool_) return false;
    // The radius depends on the layout and orbit at this moment; a later change of either does not
    // refit the model.
    FitModel(*ObjectPool[0], FitRadiusFor(LayoutIndex, OrbitRadius));
    ResetRateMeasurement();
    return true;
}

// Camera and light are both placed from the same t, read before it advances. The steps are per
// frame, not per second, so the motion speeds up with the frame rate.
void AppModel::AnimateFrame()
{
    // The turn per frame grows with the index: object 0 turns by (0.01, 0.02, 0.01) and object 9
    // by about (0.07, 0.052, 0.066).
    if (Rotate && LayoutIndex != LayoutThousand) {
        for (int i = 0; i < 10; i++)   // also in "1 Object", where only 0 is shown
            ObjectPool[i]->Rotate(float(i * 0.0066666666666666667 + 0.01), float(i * 0.0035714285714285714 + 0.02),
                                  float(i * 0.00625 + 0.01));
    } else if (Rotate) {
        // The index serves as an angle in radians, which spreads the turns between -0.04 and 0.04
        // on each axis. Object 0 turns about y alone.
        for (int i = 0; i < PoolSize; i++)
            ObjectPool[i]->Rotate(float(0.04 * std::sin(i)), float(0.04 * std::cos(i)), float(0.04 * std::sin(i)));
    }

    const double t = AnimationTime;
    const double R = OrbitRadius;
    // Position and yaw use the same angle and have to be changed together. The height follows 0.2
    // t, so one rise and fall takes five turns.
    if (MoveCamera && LayoutIndex == LayoutThousand) {
        Scene->SetCameraPosition(float(300.0 * std::sin(t)), float(200.0 * std::cos(0.2 * t)),
                                 float(-600.0 * std::cos(t)));
        Scene->SetCameraRotation(0.0f, float(t), 0.0f);
    } else if (MoveCamera && LayoutIndex == LayoutTen) {
        // At t / 2 the camera needs about 503 frames for a turn, while the light, at t, takes
        // about 251.
        Scene->SetCameraPosition(float(R * std::sin(t / 2)), -15.0f, float(-R * std::cos(t / 2)));
        Scene->SetCameraRotation(FirstCameraAngle, float(t / 2), 0.0f);
    } else if (MoveCamera && LayoutIndex == LayoutOne) {
        Scene->SetCameraPosition(float(R * std::sin(t / 2)), 0.0f, float(-R * std::cos(t / 2)));
        Scene->SetCameraRotation(0.0f, float(t / 2), 0.0f);
    }

    // The light moves even with MoveCamera off. In the one-object layout its circle lies in the
    // x-y plane instead of x-z.
    if (LayoutIndex == LayoutThousand)
        Light->SetPosition(float(150.0 * std::sin(t)), 0.0f, float(-150.0 * std::cos(t)));
    else if (LayoutIndex == LayoutTen)
        Light->SetPosition(float(250.0 * std::sin(t)), 0.0f, float(-250.0 * std::cos(t)));
    else if (LayoutIndex == LayoutOne) Light->SetPosition(float(80.0 * std::sin(t)), float(80.0 * std::cos(t)), 0.0f);

    AnimationTime = float(t + 0.025);
}

FrameResult AppModel::RunFrame(FrameTarget* target)
{
    FrameResult frame;
    AnimateFrame();
    frame.Faces = Scene->Render();
    if (target != nullptr) {
        target->Paint(*this);
        target->Complete();
    }
    // Counted after Complete, so a target that waits for the drawing there has that time included
    // in the rate.
    frame.Rate = CountFrame();
    // Copied after Paint, because drawing sets RasterTime.
    frame.Stages = Scene->StageTimes;
    return frame;
}

void HeadlessFrameTarget::Paint(AppModel& model)
{
    // Both ways draw what Render has already prepared in the scene, so RunFrame calls this after
    // it.
    if (submitter_.Submission == DrawSubmission::PerFace) model.Paint();
    else submitter_.Draw(*model.Scene);
}

void HeadlessFrameTarget::Complete()
{
    if (completion_ == FrameCompletion::Finish) glFinish();
    else if (completion_ == FrameCompletion::Flush) glFlush();
}

float AppModel::CountFrame()
{
    FrameCount += 1;
    const int32_t elapsed = ProgramClockMs() - StartTicks;
    // Also keeps the division below from a zero divisor.
    if (elapsed <= 0) return RateUnknown;   // a coarse clock may not have ticked yet
    // 30 frames in 500 ms give 60.
    return float(double(FrameCount) * 1000.0 / elapsed);
}

void AppModel::FormatRate(float rate, char (&text)[RateTextSize])
{
    if (rate < 0.0f) std::snprintf(text, RateTextSize, "--");
    else std::snprintf(text, RateTextSize, "%.3g", double(rate));
}

bool AppModel::ComputeStageGauges(const StageTimings& times, StageGauges* gauges)
{
    // The first cast makes the whole addition run in double.
    const double sum = double(times.TransformTime) + times.CullTime + times.ShadeTime + times.SortTime +
                       times.ClipTime + times.RasterTime;
    // Negated so that a NaN sum is refused as well. Nothing is written before this test. Times of
    // 2, 1, 1, 1, 0 and 3 sum to 8 and show 25, 12, 12, 12, 0 and 37.
    if (!(sum > 0.0)) return false;   // an empty or unmeasured frame keeps the gauges
    gauges->Trans = StageShare(times.TransformTime, sum);
    gauges->Cull = StageShare(times.CullTime, sum);
    gauges->Shade = StageShare(times.ShadeTime, sum);
    gauges->Sort = StageShare(times.SortTime, sum);
    gauges->Clip = StageShare(times.ClipTime, sum);
    gauges->Raster = StageShare(times.RasterTime, sum);
    return true;
}
