// FaceSubmission: other ways of handing a finished face buffer to OpenGL, so
// that the headless commands can measure what the handing-over costs. The
// window always draws with TScene::Draw, one glBegin/glEnd per face (PerFace);
// Batched and Arrays give the same picture from one packing of the buffer.
#pragma once
#include <cstdint>

#include "engine/Tscene.h"

enum class DrawSubmission {
    PerFace,   // TScene::Draw itself: the window's path and the default
    Batched,   // every face inside one glBegin(GL_TRIANGLES)/glEnd
    Arrays,    // the packed corners as client arrays, one glDrawArrays
};

// "per-face", "batched", "arrays"; false when the name is none of them.
bool ParseDrawSubmission(const char* name, DrawSubmission* submission);
const char* DrawSubmissionName(DrawSubmission submission);

// One corner as OpenGL receives it: screen x and y, then the colour
// (interleaved, so that both client arrays read one block).
struct PackedCorner {
    float x, y;
    float r, g, b;
};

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

    const DrawSubmission Submission;

private:
    PackedCorner* corners_ = nullptr;   // owned; grows only, to the largest frame met
    uint64_t capacity_ = 0;
};
