// TsceneDraw: the last stage of a frame, and the engine's only OpenGL code.
// The face buffer arrives lit, sorted back to front and divided into normalised
// screen coordinates; OpenGL gets 2D triangles with a colour per corner and
// does no transform, depth test or lighting of its own. Draw relies on state
// set once by the application: identity matrices, viewport over the panel,
// smooth shading, black clear colour.
#include <GL/gl.h>

#include "engine/ProgramClock.h"
#include "engine/Tscene.h"

namespace {

constexpr float ChannelScale = 0.03125f;   // 5-bit channel to GL intensity: 31 gives 0.96875, not 1

}   // namespace

// The whole call, clear and flush included, is the frame's RasterTime.
int32_t TScene::Draw()
{
    const double t0 = StageClockMs();
    glClear(GL_COLOR_BUFFER_BIT);
    for (uint32_t i = 0; i < FaceBufferCount; i++) DrawFace(i);   // back to front: later faces paint over
    glFlush();
    StageTimes.RasterTime = float(StageClockMs() - t0);
    return StatusOk;
}

int TScene::DrawFace(uint32_t i)
{
    switch (FaceBuffer[i].Owner->Shading) {
    case int32_t(ShadingMode::None):
    case int32_t(ShadingMode::Flat): return DrawFlatFace(i);
    case int32_t(ShadingMode::Gouraud): return DrawGouraudFace(i);
    default: return StatusOk;   // unknown shading: counted, not drawn
    }
}

int TScene::DrawFlatFace(uint32_t i)
{
    const SceneFace& face = FaceBuffer[i];
    const float r = face.Color.r * ChannelScale;
    const float g = face.Color.g * ChannelScale;
    const float b = face.Color.b * ChannelScale;
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; k++) {   // corners in the face's index order, whatever the winding
        glColor3f(r, g, b);
        glVertex2f(face.Corner[k].x, face.Corner[k].y);
    }
    glEnd();
    return StatusOk;
}

int TScene::DrawGouraudFace(uint32_t i)
{
    const SceneFace& face = FaceBuffer[i];
    const float r = face.Color.r * ChannelScale;
    const float g = face.Color.g * ChannelScale;
    const float b = face.Color.b * ChannelScale;
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; k++) {
        const float s = face.Intensity[k] * ChannelScale;
        glColor3f(r * s, g * s, b * s);
        glVertex2f(face.Corner[k].x, face.Corner[k].y);
    }
    glEnd();
    return StatusOk;
}
