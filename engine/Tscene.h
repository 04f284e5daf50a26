// Tscene: the scene (camera, object and light lists, face buffers) and its
// frame pipeline: Render (transform, cull, set-up, shade, sort, divide) and
// Draw, the engine's only OpenGL code (TsceneDraw.cpp, library pelvaro_engine_gl).
// What one record goes through in Render, step by step: FrameSteps.h.
#pragma once
#include <cstdint>

#include "engine/Matrixunit.h"
#include "engine/T3dobject.h"

// One visible triangle of the current frame.
struct SceneFace {
    int32_t Key;            // trunc of the corners' summed clip z; the sort reads the low 16 bits
    uint32_t FaceIndex;     // into Owner->Faces
    uint8_t Intensity[3];   // Gouraud corner intensities, 31 = full
    Color8 Color;           // face colour after the lights
    Vec4 Corner[3];         // clip space; after Render x/w and -y/w, z and w as clipped
    T3DObject* Owner;
};

// Milliseconds of the last frame per stage: differences of StageClockMs
// readings, taken in double and stored as float. Render fills all but
// RasterTime, which Draw fills.
//   TransformTime  view and projection matrices, object transforms, and the
//                  division of the corners into screen coordinates
//   CullTime       the front-face test that emits faces into FaceBuffer
//   ClipTime       the face set-up pass (SetupFaces: corners and colour into
//                  each record); the window's gauge keeps the caption "Clipping"
//   ShadeTime      the lights, SortTime the depth sort, RasterTime the GL calls
struct StageTimings {
    float TransformTime, ClipTime, ShadeTime, RasterTime, CullTime, SortTime;
};

class TScene {
public:
    Vec3 CameraPosition;
    Vec3 CameraRotation;   // rx, ry, rz in radians
    float FieldOfView;     // full angle, 0.785375 (not pi/4)
    float NearPlane;       // 1.0
    float FarPlane;        // 1000.0
    int32_t ScreenWidth;
    int32_t ScreenHeight;
    float CentreX;           // width / 2 - 1 (integer division)
    float CentreY;           // height / 2 - 1
    T3DObject* Objects;      // intrusive list through T3DObject::Next, head = last added
    TLight* Lights;          // intrusive list through TLight::Next
    SceneFace* FaceBuffer;   // owned
    SceneFace* SortBuffer;   // owned, same capacity, scratch of the sort (the sort may trade the two blocks)
    uint32_t FaceBufferCount;
    uint32_t FaceBufferCapacity;
    StageTimings StageTimes;
    Matrix4x4 ViewMatrix;   // rebuilt at the start of every Render
    Matrix4x4 ProjectionMatrix;

    TScene();
    ~TScene();
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    int32_t SetViewport(int32_t width, int32_t height);
    int32_t SetCameraPosition(float x, float y, float z);
    int32_t SetCameraRotation(float rx, float ry, float rz);
    int32_t SetFieldOfView(float angle);
    int32_t AddObject(T3DObject* object);
    int32_t AddLight(TLight* light);
    void ClearObjects();

    uint32_t Render();   // face count, or 1 when a face buffer could not grow
    int32_t Draw();      // into the current OpenGL context

    int32_t SortFaces(uint32_t n);
    // One record's set-up and lighting (Render runs the same steps over whole runs).
    void SetupFace(SceneFace& face);
    int ShadeFace(SceneFace& face, TLight* lights);
    int ShadeNone(SceneFace& face);
    int ShadeFlat(SceneFace& face, TLight* lights);
    int ShadeGouraud(SceneFace& face, TLight* lights);
    int DrawFace(uint32_t i);
    int DrawFlatFace(uint32_t i);
    int DrawGouraudFace(uint32_t i);

private:
    // A list of objects kept in room that AddObject makes, so that a frame
    // allocates nothing.
    struct ObjectList {
        T3DObject** Items = nullptr;   // owned
        uint32_t Count = 0;
        uint32_t Capacity = 0;

        ObjectList() = default;
        ~ObjectList();
        ObjectList(const ObjectList&) = delete;
        ObjectList& operator=(const ObjectList&) = delete;
        void Reserve(uint32_t objects);   // grows only; keeps the old block when a larger one cannot be had
        bool Append(T3DObject* object)    // false when full
        {
            if (Count == Capacity) return false;
            Items[Count++] = object;
            return true;
        }
    };

    // The passes of Render, in frame order (TscenePipeline.cpp, TsceneShade.cpp,
    // TsceneSort.cpp); FrameSteps.h holds the one-record steps they run.
    void BuildViewMatrix();   // from the negated CameraRotation; position subtracted per vertex
    void BuildProjectionMatrix();
    void TransformVisibleObjects();   // sphere test, then world -> view -> clip per vertex
    int EmitFrontFaces();             // StatusGrowFailed when a face buffer could not grow
    int EmitObjectFaces(T3DObject* obj, const T3DObject* next);
    int GrowFaceBuffers();   // both buffers to FaceBufferCount + 50 records
    void SetupFaces();
    void ShadeFaces();
    void ShadeGouraudRun(uint32_t first, uint32_t end);   // one owner's records, each vertex lit once
    bool ReserveVertexLight(uint32_t vertices);
    void DivideCorners();   // x / w and -y / w, never leaving inf or NaN

    // What the passes keep beyond the face buffers.
    ObjectList Visible_;           // the frame's visible objects in list order
    bool VisibleListed_ = false;   // false: Visible_ could not hold them all; the cull walks Objects
    uint32_t ObjectsAdded_ = 0;    // by AddObject since the list was emptied: the room both lists need
    uint16_t* VertexLight_ = nullptr;   // owned scratch of the Gouraud pass: one intensity per vertex
    uint32_t VertexLightCapacity_ = 0;
    uint32_t* KeyCounts_ = nullptr;   // owned table of the sort: a count per 16-bit key, all zero between sorts

    // What serves only the look-ahead (LookAhead.h); no result depends on it.
    ObjectList Trail_;   // the object list as the last frame walked it: its entries only form addresses
};
