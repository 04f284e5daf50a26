// AppModel: the test application's state and commands without a window. The
// FLTK form's handlers read their controls and call these; pelvaro-cli drives
// the same code headless. Nothing here knows of widgets or windows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/FaceSubmission.h"
#include "engine/T3dobject.h"
#include "engine/Tscene.h"

class T3DSReader;
struct FrameResult;
class FrameTarget;

// What the six "CPU Usage" gauges show: each stage's share of the frame in
// per cent, truncated, so the six sum to at most 100.
struct StageGauges {
    int Trans, Cull, Clip, Sort, Shade, Raster;
};

class AppModel {
public:
    static constexpr int PoolSize = 1000;
    static constexpr float RateUnknown = -1.0f;   // CountFrame: no millisecond has passed yet
    static constexpr size_t RateTextSize = 16;    // room for "%.3g" of any float
    static constexpr int LayoutThousand = 0, LayoutTen = 1, LayoutOne = 2;   // RadioGroup1 items
    static constexpr int LoadGaveNoFaces = -1;                               // LoadModel: nothing to show

    // Program-wide state. The scene, reader and light are the caller's: the
    // window creates them statically before main, pelvaro-cli its own.
    TScene* Scene;
    T3DSReader* Reader;
    TLight* Light;
    bool Running = false;                   // keeps the Start loop going
    T3DObject* ObjectPool[PoolSize] = {};   // made by FormCreate; 0 also takes loaded models
    float AnimationTime = 0.0f;             // t of the camera and light paths
    float OrbitRadius = 200.0f;             // R, the track bar's position
    int32_t FrameCount = 0;                 // frames since the rate was last reset
    int32_t StartTicks = 0;                 // program clock (ms) at that reset

    // What the handlers read from the controls, set by the window or the CLI.
    int LayoutIndex = LayoutTen;   // RadioGroup1's ItemIndex
    bool Rotate = false;           // CheckBox1 "Rotate"
    bool MoveCamera = true;        // CheckBox2 "Move camera"
    bool CpuUsage = false;         // CheckBox3 "CPU Usage"

    AppModel(TScene* scene, T3DSReader* reader, TLight* light);
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // FormCreate: 640 x 480 viewport, 1000 white dodecahedra, ten of them on a
    // ring in the scene, the light, the camera at (0, 0, -600).
    void FormCreate();
    // OpenGLPanel1Init and OpenGLPanel1Paint: call with the panel's context current.
    static void InitGL(int width, int height);
    void Paint();

    void Start();                  // Start: Running, rate reset
    void Stop();                   // Stop: the loop ends after this frame
    void ResetRateMeasurement();   // FrameCount 0, StartTicks = clock now

    // RadioGroup1Click with LayoutIndex = index: 0 "1000 Objects", 1 "10
    // Objects", 2 "1 Object". Other values empty the scene's object list.
    void SelectLayout(int index);
    // The solid buttons: every pool object rebuilt as kind (SolidKind 1..5).
    void MakeSolids(uint32_t kind);
    // "Object color" confirmed with an 8-bit colour: each channel >> 3 on every
    // object. A cancelled dialog only calls ResetRateMeasurement.
    void SetObjectColor(uint8_t red, uint8_t green, uint8_t blue);
    // "Lightmap color" confirmed: refills the lightmap row by row; after each
    // row, once, rowDone (may be empty) gets the gauge's progress 0..100 and
    // may let other handlers run. Then the rate is reset. The window sets its
    // gauge back to 0 afterwards, whether the dialog was confirmed or not.
    void FillLightmapColor(uint8_t red, uint8_t green, uint8_t blue, const std::function<void(int progress)>& rowDone);
    // "None", "Flat", "Gouraud": mode 0, 1 or 2 on every object.
    void SetShading(int32_t mode);
    // Load Model after the dialog (the handler sets Running = false first).
    // 0: object 0 holds the model and is the scene's only object. Otherwise
    // object 0 and the scene are as they were, *message (may be null) names
    // the file and the reason, and the result is the errno of a file that
    // could not be opened, or LoadGaveNoFaces for one that was read but gave
    // no face (empty, not a .3ds file, cut short before its faces, or a
    // scene without a mesh). A damaged file that gives faces is shown.
    int LoadModel(const char* fileName, std::string* message);
    // The window's Ctrl+F: the model LoadModel put in object 0 (no solid
    // button since) is centred and scaled for the layout's camera, as
    // pelvaro-cli's --fit does it (FitModel with FitRadiusFor the layout and
    // the orbit radius); the rate restarts. False, and nothing changes, when
    // object 0 holds a solid.
    bool FitLoadedModel();

    // One frame of the Start loop, the same for every front end: AnimateFrame,
    // Render, then target->Paint and target->Complete (a null target: the
    // frame is rendered, not drawn), then CountFrame. The result carries what
    // the front end shows: faces, rate and the frame's stage times.
    FrameResult RunFrame(FrameTarget* target);

    // The parts of RunFrame, each on its own for tests and benchmarks.
    // Turns the objects (with Rotate), moves the camera (with MoveCamera) and
    // the light along the layout's paths, and advances AnimationTime.
    void AnimateFrame();
    // Counts the frame; frames per second since the reset, or RateUnknown
    // when no whole millisecond has passed since it.
    float CountFrame();
    // Label1's text: "%.3g" of the rate ("57.3", "100", "1.2e+03"); "--" when
    // the rate is RateUnknown.
    static void FormatRate(float rate, char (&text)[RateTextSize]);
    // The gauges' values: each gauge is trunc(100 x its stage time / S), S
    // the sum of the six, clamped to 0..100. False (gauges unchanged) when S
    // is not above 0.
    static bool ComputeStageGauges(const StageTimings& times, StageGauges* gauges);

private:
    std::unique_ptr<T3DObject> pool_[PoolSize];   // the pool's owners
    bool modelInPool_ = false;                    // object 0 holds a loaded model
    T3DObject loaded_;                            // a model is read here, and traded into object 0 if it has faces
    void PlaceRing();                             // objects 0..9 on the ring, added to the scene
};

// What one frame leaves for the front end to show.
struct FrameResult {
    uint32_t Faces = 0;                   // Render's face count: Label4
    float Rate = AppModel::RateUnknown;   // CountFrame's figure: Label1
    StageTimings Stages{};                // the stage times once painted (Draw sets RasterTime)
};

// Where a rendered frame goes. This plain target draws into the current
// context and leaves the frame there (render reads its pixels back, which
// completes it); a front end overrides how the frame is drawn or completed.
class FrameTarget {
public:
    virtual ~FrameTarget() = default;
    virtual void Paint(AppModel& model) { model.Paint(); }
    virtual void Complete() {}
};

// How a headless frame is completed where the window would swap its buffers,
// before the next one starts.
enum class FrameCompletion {
    Finish,   // glFinish: the frame's fill is done and counted in that frame
    Flush,    // glFlush: the fill runs on while the next frame's engine work goes on, as a swap lets it
    None,     // left to the caller: a read-back of the pixels completes it
};

// A frame drawn into the current headless context with the submission asked
// for: PerFace is the model's own Paint (TScene::Draw, the window's path),
// the other submissions hand the same faces over through a FaceSubmitter.
class HeadlessFrameTarget : public FrameTarget {
public:
    explicit HeadlessFrameTarget(DrawSubmission submission = DrawSubmission::PerFace,
                                 FrameCompletion completion = FrameCompletion::Finish)
        : submitter_(submission), completion_(completion)
    {}
    void Paint(AppModel& model) override;
    void Complete() override;

private:
    FaceSubmitter submitter_;
    FrameCompletion completion_;
};
