// FaceSubmission: the batched and array submissions of a face buffer beside
// TScene::Draw (TsceneDraw.cpp), which stays the window's path. Both start
// from one packing of the buffer with Draw's own colours, in buffer order, so
// that painter's order and the picture are the same.
#include "engine/FaceSubmission.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "engine/ProgramClock.h"

namespace {

constexpr float ChannelScale = 0.03125f;   // as Draw: 31 gives 0.96875

struct SubmissionName {
    DrawSubmission submission;
    const char* name;
};
const SubmissionName Names[] = {
    {DrawSubmission::PerFace, "per-face"},
    {DrawSubmission::Batched, "batched"},
    {DrawSubmission::Arrays, "arrays"},
};

// The three corners of one record as DrawFlatFace or DrawGouraudFace colours
// them; false for a shading Draw does not draw.
bool PackFace(const SceneFace& face, PackedCorner* out)
{
    const int32_t shading = face.Owner->Shading;
    const bool gouraud = shading == int32_t(ShadingMode::Gouraud);
    if (!gouraud && shading != int32_t(ShadingMode::None) && shading != int32_t(ShadingMode::Flat)) return false;
    const float r = face.Color.r * ChannelScale;
    const float g = face.Color.g * ChannelScale;
    const float b = face.Color.b * ChannelScale;
    for (int k = 0; k < 3; k++) {
        const float s = gouraud ? face.Intensity[k] * ChannelScale : 1.0f;
        out[k] = gouraud ? PackedCorner{face.Corner[k].x, face.Corner[k].y, r * s, g * s, b * s}
                         : PackedCorner{face.Corner[k].x, face.Corner[k].y, r, g, b};
    }
    return true;
}

void SubmitBatched(const PackedCorner* corners, uint64_t count)
{
    glBegin(GL_TRIANGLES);
    for (uint64_t i = 0; i < count; i++) {
        glColor3f(corners[i].r, corners[i].g, corners[i].b);
        glVertex2f(corners[i].x, corners[i].y);
    }
    glEnd();
}

// Client arrays of GL 1.1, enabled for the call only, so the state the
// application set is left as it was.
void SubmitArrays(const PackedCorner* corners, uint64_t count)
{
    if (count == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(PackedCorner), &corners[0].x);
    glColorPointer(3, GL_FLOAT, sizeof(PackedCorner), &corners[0].r);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}   // namespace

bool ParseDrawSubmission(const char* name, DrawSubmission* submission)
{
    for (const SubmissionName& n : Names)
        if (std::strcmp(n.name, name) == 0) {
            *submission = n.submission;
            return true;
        }
    return false;
}

const char* DrawSubmissionName(DrawSubmission submission)
{
    for (const SubmissionName& n : Names)
        if (n.submission == submission) return n.name;
    return "unknown";
}

FaceSubmitter::~FaceSubmitter() { std::free(corners_); }

int64_t FaceSubmitter::Pack(const TScene& scene)
{
    const uint64_t needed = uint64_t(scene.FaceBufferCount) * 3;
    if (needed > capacity_) {
        void* grown = std::realloc(corners_, size_t(needed) * sizeof(PackedCorner));
        if (grown == nullptr) return -1;
        corners_ = static_cast<PackedCorner*>(grown);
        capacity_ = needed;
    }
    uint64_t count = 0;
    for (uint32_t i = 0; i < scene.FaceBufferCount; i++)
        if (PackFace(scene.FaceBuffer[i], corners_ + count)) count += 3;
    return int64_t(count);
}

int32_t FaceSubmitter::Draw(TScene& scene)
{
    if (Submission == DrawSubmission::PerFace) return scene.Draw();
    const double t0 = StageClockMs();
    const int64_t count = Pack(scene);
    if (count < 0) return scene.Draw();   // no room to pack: the same picture, face by face
    glClear(GL_COLOR_BUFFER_BIT);
    if (Submission == DrawSubmission::Batched) SubmitBatched(corners_, uint64_t(count));
    else SubmitArrays(corners_, uint64_t(count));
    glFlush();
    scene.StageTimes.RasterTime = float(StageClockMs() - t0);
    return StatusOk;
}
