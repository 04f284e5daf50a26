// FaceSubmission: the other submissions of a face buffer beside TScene::Draw
// (TsceneDraw.cpp), which stays the window's path. Each starts from one
// packing of the buffer with Draw's own colours. Batched and Arrays keep the
// buffer's order, so painter's order gives the picture; FrontToBack reverses
// it and lets a depth test give the same picture: a pixel shows the face of
// least depth that covers it, which is the face latest in the buffer, the one
// Draw paints last.
#include "engine/FaceSubmission.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/GrowOnly.h"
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
    {DrawSubmission::FrontToBack, "front-to-back"},
};

// Faces handed over between two flushes on the front-to-back path. llvmpipe
// bins a frame's triangles into one scene and fills it at the flush; a scene
// of a few hundred triangles is filled while its bins and vertices are still
// in the cache, and its memory is taken again by the next instead of growing
// and being given back every frame. Much fewer faces a flush cost more than
// they save, since each flush wakes the fill threads; the figures for each
// size are in docs/engine-profile.md.
constexpr uint64_t FacesPerFlush = 256;

constexpr int DepthBitsUsed = 24;   // a float holds every place of a 24-bit buffer exactly
constexpr int DepthBitsLeast = 8;

// Which of Draw's routines draws the record; Skipped for a shading it does not draw.
enum class FaceKind { Skipped, Flat, Gouraud };

FaceKind KindOf(const SceneFace& face)
{
    switch (face.Owner->Shading) {
    case int32_t(ShadingMode::None):
    case int32_t(ShadingMode::Flat): return FaceKind::Flat;
    case int32_t(ShadingMode::Gouraud): return FaceKind::Gouraud;
    default: return FaceKind::Skipped;
    }
}

struct CornerColor {
    float r, g, b;
};

// The colours DrawFlatFace or DrawGouraudFace give the three corners: the
// face colour times 1/32, for Gouraud times each corner's intensity / 32,
// every product rounded to float as Draw rounds it.
void CornerColors(const SceneFace& face, FaceKind kind, CornerColor (&out)[3])
{
    const float r = face.Color.r * ChannelScale;
    const float g = face.Color.g * ChannelScale;
    const float b = face.Color.b * ChannelScale;
    for (int k = 0; k < 3; k++) {
        if (kind != FaceKind::Gouraud) {   // the intensities are set for Gouraud faces only
            out[k] = CornerColor{r, g, b};
            continue;
        }
        const float s = face.Intensity[k] * ChannelScale;
        out[k] = CornerColor{r * s, g * s, b * s};
    }
}

// The three corners of one record as DrawFlatFace or DrawGouraudFace colours
// them; false for a shading Draw does not draw.
bool PackFace(const SceneFace& face, PackedCorner* out)
{
    const FaceKind kind = KindOf(face);
    if (kind == FaceKind::Skipped) return false;
    CornerColor c[3];
    CornerColors(face, kind, c);
    for (int k = 0; k < 3; k++) out[k] = PackedCorner{face.Corner[k].x, face.Corner[k].y, c[k].r, c[k].g, c[k].b};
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

// Corners first .. first + count of the bound arrays, FacesPerFlush faces a
// draw, each but the last followed by a flush (the caller's flush ends the frame).
void DrawInPieces(uint64_t first, uint64_t count)
{
    const uint64_t piece = 3 * FacesPerFlush;
    for (uint64_t done = 0; done < count; done += piece) {
        if (done > 0) glFlush();
        const uint64_t corners = count - done < piece ? count - done : piece;
        glDrawArrays(GL_TRIANGLES, GLint(first + done), GLsizei(corners));
    }
}

// Depth-tested, strictly less: the places are all different, so a pixel keeps
// the face of least depth whatever order the faces come in; nearest first,
// the hidden fragments of every later face fail the test, also across the
// flushes between pieces (the depth buffer stays). A flat face's three
// corners carry one colour, so the flat shade model gives the bits the smooth
// one gives, with nothing to interpolate. The state is the caller's again
// afterwards.
void SubmitFrontToBack(const DepthCorner* corners, const DepthPacking& packing)
{
    // Kept and given back: the depth test, its function, clear value and mask; the shade model.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(DepthCorner), &corners[0].x);
    glColorPointer(3, GL_FLOAT, sizeof(DepthCorner), &corners[0].r);
    if (packing.FlatCorners > 0) {
        glShadeModel(GL_FLAT);
        DrawInPieces(0, packing.FlatCorners);
    }
    if (packing.GouraudCorners > 0) {
        glShadeModel(GL_SMOOTH);
        DrawInPieces(packing.FlatCorners, packing.GouraudCorners);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}

}   // namespace

float DepthPlaceStep(int depthBits)
{
    if (depthBits < DepthBitsLeast) return 0.0f;
    const int bits = depthBits < DepthBitsUsed ? depthBits : DepthBitsUsed;
    return std::ldexp(1.0f, 3 - bits);   // window depth (z + 1) / 2 moves 2^(2 - bits): four steps of the buffer
}

uint64_t DepthPlaces(int depthBits)
{
    if (depthBits < DepthBitsLeast) return 0;
    const int bits = depthBits < DepthBitsUsed ? depthBits : DepthBitsUsed;
    return (uint64_t(1) << (bits - 2)) - 1;   // the farthest place stays below the clear value 1
}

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

FaceSubmitter::~FaceSubmitter()
{
    std::free(corners_);
    std::free(depthCorners_);
}

int64_t FaceSubmitter::Pack(const TScene& scene)
{
    if (!GrowOnly(corners_, capacity_, uint64_t(scene.FaceBufferCount) * 3)) return -1;
    uint64_t count = 0;
    for (uint32_t i = 0; i < scene.FaceBufferCount; i++)
        if (PackFace(scene.FaceBuffer[i], corners_ + count)) count += 3;
    return int64_t(count);
}

bool FaceSubmitter::PackFrontToBack(const TScene& scene, float step, DepthPacking* packing)
{
    uint64_t flat = 0, gouraud = 0;
    for (uint32_t i = 0; i < scene.FaceBufferCount; i++) {
        const FaceKind kind = KindOf(scene.FaceBuffer[i]);
        flat += kind == FaceKind::Flat;
        gouraud += kind == FaceKind::Gouraud;
    }
    if (!GrowOnly(depthCorners_, depthCapacity_, 3 * (flat + gouraud))) return false;
    DepthCorner* out[] = {nullptr, depthCorners_, depthCorners_ + 3 * flat};   // by FaceKind
    uint32_t place = 0;
    for (uint32_t i = scene.FaceBufferCount; i-- > 0;) {   // the buffer runs back to front
        const SceneFace& face = scene.FaceBuffer[i];
        const FaceKind kind = KindOf(face);
        if (kind == FaceKind::Skipped) continue;
        const float z = float(++place) * step - 1.0f;   // exact: a multiple of a power of two within (-1, 1)
        CornerColor c[3];
        CornerColors(face, kind, c);
        DepthCorner*& next = out[int(kind)];
        for (int k = 0; k < 3; k++)
            next[k] = DepthCorner{face.Corner[k].x, face.Corner[k].y, z, c[k].r, c[k].g, c[k].b};
        next += 3;
    }
    packing->FlatCorners = 3 * flat;
    packing->GouraudCorners = 3 * gouraud;
    return true;
}

int32_t FaceSubmitter::Draw(TScene& scene)
{
    if (Submission == DrawSubmission::PerFace) return scene.Draw();
    const double t0 = StageClockMs();
    if (Submission == DrawSubmission::FrontToBack) {
        // A buffer too shallow for this many places, or no room to pack:
        // painter's order face by face, the same picture.
        GLint depthBits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        const float step = DepthPlaceStep(depthBits);
        DepthPacking packing;
        if (scene.FaceBufferCount > DepthPlaces(depthBits) || !PackFrontToBack(scene, step, &packing))
            return scene.Draw();
        SubmitFrontToBack(depthCorners_, packing);
    } else {
        const int64_t count = Pack(scene);
        if (count < 0) return scene.Draw();   // no room to pack: the same picture, face by face
        glClear(GL_COLOR_BUFFER_BIT);
        if (Submission == DrawSubmission::Batched) SubmitBatched(corners_, uint64_t(count));
        else SubmitArrays(corners_, uint64_t(count));
    }
    glFlush();
    scene.StageTimes.RasterTime = float(StageClockMs() - t0);
    return StatusOk;
}
