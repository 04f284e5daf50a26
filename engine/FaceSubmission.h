// FaceSubmission: other ways of handing a finished face buffer to OpenGL, so
// that the headless commands can measure what the handing-over costs. The
// window always draws with TScene::Draw, one glBegin/glEnd per face (PerFace);
// the others give the same picture from one packing of the buffer.
#pragma once
#include <cstdint>

#include "engine/Tscene.h"

enum class DrawSubmission {
    PerFace,   // TScene::Draw itself: the window's path and the default
    Batched,   // every face inside one glBegin(GL_TRIANGLES)/glEnd
    Arrays,    // the packed corners as client arrays, one glDrawArrays
    // Nearest face first into a depth test, each face's depth its place in the
    // sorted buffer, so that the face painted last still wins every pixel and
    // hidden fragments are rejected; flat faces flat-shaded; one client array a
    // frame, handed over a few hundred faces between flushes.
    FrontToBack,
};

// "per-face", "batched", "arrays", "front-to-back"; false when the name is none of them.
bool ParseDrawSubmission(const char* name, DrawSubmission* submission);
const char* DrawSubmissionName(DrawSubmission submission);

// One corner as OpenGL receives it: screen x and y, then the colour
// (interleaved, so that both client arrays read one block).
struct PackedCorner {
    float x, y;
    float r, g, b;
};

// A corner of the front-to-back path: screen x, y and the face's depth z
// (normalised, -1 near to 1 far), then the colour.
struct DepthCorner {
    float x, y, z;
    float r, g, b;
};

// How FrontToBack laid out a frame: flat-shaded corners first, then the
// Gouraud ones, each group nearest face first.
struct DepthPacking {
    uint64_t FlatCorners = 0;
    uint64_t GouraudCorners = 0;
};

// The distance in normalised depth between two neighbouring places of the
// front-to-back order in a depth buffer of depthBits bits (at most 24 are
// used): four steps of the buffer, so that no rounding of the driver's can
// merge or swap two places. 0 when the buffer is too shallow to be worth it.
float DepthPlaceStep(int depthBits);
// The most faces one frame can place with that step.
uint64_t DepthPlaces(int depthBits);

class FaceSubmitter {
public:
    explicit FaceSubmitter(DrawSubmission submission = DrawSubmission::PerFace) : Submission(submission) {}
    ~FaceSubmitter();
    FaceSubmitter(const FaceSubmitter&) = delete;
    FaceSubmitter& operator=(const FaceSubmitter&) = delete;

    // Draws the scene's face buffer into the current context as TScene::Draw
    // would (clear, painter's order, flush) and sets its RasterTime to the
    // whole call, packing included. When the packing cannot grow, the frame is
    // drawn per face: the picture is the same. Returns 0.
    int32_t Draw(TScene& scene);

    // The face buffer's drawable faces, three corners each in buffer order,
    // with the colours Draw gives them (faces of unknown shading left out).
    // Returns the corners packed, or -1 when the packing could not grow.
    int64_t Pack(const TScene& scene);
    const PackedCorner* Corners() const { return corners_; }

    // The drawable faces nearest first (the buffer read backwards), flat and
    // None faces before Gouraud ones, face n of the order (from 1) at depth
    // n x step - 1. Returns false when the packing could not grow.
    bool PackFrontToBack(const TScene& scene, float step, DepthPacking* packing);
    const DepthCorner* DepthCorners() const { return depthCorners_; }

    const DrawSubmission Submission;

private:
    PackedCorner* corners_ = nullptr;   // owned; grows only, to the largest frame met
    uint64_t capacity_ = 0;
    DepthCorner* depthCorners_ = nullptr;   // owned, as corners_
    uint64_t depthCapacity_ = 0;
};
