// bench_fixed_function: the reference a user would pick instead of the
// engine. The same scene as pelvaro-cli bench (layout, solids, shading,
// Rotate, the camera's and the light's paths, stepped by the application
// model's own AnimateFrame) drawn by OpenGL's fixed-function pipeline on the
// same headless context: OpenGL transforms every vertex of every object,
// lights it, culls the back faces and depth-tests the rest. None of the
// engine's frame runs. Each frame is timed as bench times one: the animation
// step, the drawing, glFinish where the window swaps, the steady clock read
// once at the end of each frame.
//
//   bench_fixed_function --mode list --layout 1000 --rotate --frames 200
//
// Modes, each what a program of its kind would write:
//   immediate  glBegin/glEnd per triangle with a normal per corner
//   arrays     client arrays of the object's mesh, one glDrawArrays per object
//   list       the mesh compiled once into a display list, one glCallList per object
//   buffer     the mesh in a buffer object, one glDrawArrays per object
// The picture is OpenGL's lighting, not the engine's lightmap: it is the work
// that is the same, not the pixels.
#define GL_GLEXT_PROTOTYPES
#include <CLI/CLI.hpp>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessApp.h"
#include "engine/ProgramClock.h"
#include "measure/FrameRecord.h"
#include "stats/FrameStats.h"
#include "measure/PanelContext.h"
#include "measure/Scene.h"
#include "offscreen/PngWriter.h"

namespace {

constexpr double DegreesPerRadian = 57.295779513082323;
constexpr float ChannelScale = 0.03125f;   // the engine's 5-bit channel to GL intensity

enum class Mode { Immediate, Arrays, List, Buffer };

struct ModeName {
    Mode mode;
    const char* name;
    const char* what;
};
const ModeName Modes[] = {
    {Mode::Immediate, "immediate", "immediate mode, glBegin/glEnd per triangle"},
    {Mode::Arrays, "arrays", "client arrays, one glDrawArrays per object"},
    {Mode::List, "list", "display lists, one glCallList per object"},
    {Mode::Buffer, "buffer", "buffer objects, one glDrawArrays per object"},
};

// One corner of an unrolled mesh: object-space position and unit normal (the
// face's for flat shading, the vertex's for Gouraud).
struct MeshCorner {
    float x, y, z;
    float nx, ny, nz;
};

bool operator==(const MeshCorner& a, const MeshCorner& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A mesh as OpenGL gets it, built once; objects with the same corners share one.
struct Mesh {
    std::vector<MeshCorner> Corners;   // three per triangle
    GLuint List = 0;
    GLuint Buffer = 0;
};

Vec3 Unit(Vec3 v)
{
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (!(length > 0.0)) return v;
    return Vec3{float(v.x / length), float(v.y / length), float(v.z / length)};
}

std::vector<MeshCorner> Unroll(const T3DObject& obj)
{
    const bool gouraud = obj.Shading == int32_t(ShadingMode::Gouraud) && obj.NormalsValid;
    std::vector<MeshCorner> corners;
    corners.reserve(size_t(obj.FaceCount) * 3);
    for (uint32_t f = 0; f < obj.FaceCount; f++) {
        const Face& face = obj.Faces[f];
        for (uint32_t index : face.Index) {
            if (index >= obj.VertexCount) continue;   // a damaged model's face: left out
            const Vec3 p = obj.Vertices[index].Local;
            const Vec3 n = Unit(gouraud ? obj.VertexNormals[index].Local : face.Normal.Local);
            corners.push_back(MeshCorner{p.x, p.y, p.z, n.x, n.y, n.z});
        }
        corners.resize(corners.size() / 3 * 3);
    }
    return corners;
}

void DrawImmediate(const std::vector<MeshCorner>& corners)
{
    for (size_t i = 0; i < corners.size(); i += 3) {
        glBegin(GL_TRIANGLES);
        for (size_t k = i; k < i + 3; k++) {
            glNormal3f(corners[k].nx, corners[k].ny, corners[k].nz);
            glVertex3f(corners[k].x, corners[k].y, corners[k].z);
        }
        glEnd();
    }
}

// The projection of the engine's camera as an OpenGL matrix: the same x and
// w, y negated as the engine's divide negates it, and z spread over -w..w
// instead of 0..w so that the depth range is OpenGL's.
void LoadProjection(const TScene& scene)
{
    const double h = double(scene.FieldOfView) * 0.5;
    const double n = scene.NearPlane, f = scene.FarPlane;
    const double depth = std::sin(h) / (1.0 - n / f);
    GLfloat m[16] = {};
    m[0] = float(std::cos(h) * scene.CentreY / scene.CentreX);
    m[5] = float(-std::cos(h));
    m[10] = float(2.0 * depth - std::sin(h));
    m[11] = float(std::sin(h));
    m[14] = float(-2.0 * depth * n);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
}

// The engine's rotation of angles (a, b, c) is Rx(-a) Ry(-b) Rz(-c) in
// OpenGL's terms; the camera's is that of its negated angles.
void Rotate(double a, double b, double c)
{
    glRotated(a * DegreesPerRadian, 1.0, 0.0, 0.0);
    glRotated(b * DegreesPerRadian, 0.0, 1.0, 0.0);
    glRotated(c * DegreesPerRadian, 0.0, 0.0, 1.0);
}

class FixedFunctionScene {
public:
    FixedFunctionScene(TScene& scene, Mode mode, int objectsPerFlush)
        : scene_(scene), mode_(mode), objectsPerFlush_(objectsPerFlush)
    {}
    ~FixedFunctionScene()
    {
        for (Mesh& mesh : meshes_) {
            if (mesh.List != 0) glDeleteLists(mesh.List, 1);
            if (mesh.Buffer != 0) glDeleteBuffers(1, &mesh.Buffer);
        }
    }
    FixedFunctionScene(const FixedFunctionScene&) = delete;
    FixedFunctionScene& operator=(const FixedFunctionScene&) = delete;

    // The meshes of the objects in the scene's list, and the state that stays.
    void Prepare();
    // One frame where the window's Draw would draw; returns the triangles submitted.
    uint64_t Draw();

private:
    TScene& scene_;
    const Mode mode_;
    const int objectsPerFlush_;   // 0: one flush a frame
    std::vector<Mesh> meshes_;
    std::vector<std::pair<T3DObject*, size_t>> objects_;   // each object and its mesh, in list order

    void DrawMesh(const Mesh& mesh);
};

void FixedFunctionScene::Prepare()
{
    bool wound = false;
    for (T3DObject* obj = scene_.Objects; obj != nullptr; obj = obj->Next) {
        if (obj->Shading < 0 || obj->Shading > int32_t(ShadingMode::Gouraud)) continue;   // the engine draws none
        std::vector<MeshCorner> corners = Unroll(*obj);
        if (!wound && corners.size() >= 3) {
            // Front faces wind as the mesh winds around its outward normals.
            const MeshCorner& a = corners[0];
            const MeshCorner& b = corners[1];
            const MeshCorner& c = corners[2];
            const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            const Vec3 n = obj->Faces[0].Normal.Local;
            const double d = (uy * vz - uz * vy) * n.x + (uz * vx - ux * vz) * n.y + (ux * vy - uy * vx) * n.z;
            glFrontFace(d >= 0.0 ? GL_CCW : GL_CW);
            wound = true;
        }
        size_t m = 0;
        while (m < meshes_.size() && !(meshes_[m].Corners == corners)) m++;
        if (m == meshes_.size()) meshes_.push_back(Mesh{std::move(corners), 0, 0});
        objects_.emplace_back(obj, m);
    }
    for (Mesh& mesh : meshes_) {
        if (mode_ == Mode::List) {
            mesh.List = glGenLists(1);
            glNewList(mesh.List, GL_COMPILE);
            DrawImmediate(mesh.Corners);
            glEndList();
        } else if (mode_ == Mode::Buffer) {
            glGenBuffers(1, &mesh.Buffer);
            glBindBuffer(GL_ARRAY_BUFFER, mesh.Buffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.Corners.size() * sizeof(MeshCorner)), mesh.Corners.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
    LoadProjection(scene_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_LIGHT0);   // white, at the engine's light, no fall-off
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    if (mode_ == Mode::Arrays || mode_ == Mode::Buffer) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
}

void FixedFunctionScene::DrawMesh(const Mesh& mesh)
{
    const GLsizei count = GLsizei(mesh.Corners.size());
    switch (mode_) {
    case Mode::Immediate: DrawImmediate(mesh.Corners); break;
    case Mode::List: glCallList(mesh.List); break;
    case Mode::Arrays:
        glVertexPointer(3, GL_FLOAT, sizeof(MeshCorner), &mesh.Corners[0].x);
        glNormalPointer(GL_FLOAT, sizeof(MeshCorner), &mesh.Corners[0].nx);
        glDrawArrays(GL_TRIANGLES, 0, count);
        break;
    case Mode::Buffer:
        glBindBuffer(GL_ARRAY_BUFFER, mesh.Buffer);
        glVertexPointer(3, GL_FLOAT, sizeof(MeshCorner), reinterpret_cast<const void*>(offsetof(MeshCorner, x)));
        glNormalPointer(GL_FLOAT, sizeof(MeshCorner), reinterpret_cast<const void*>(offsetof(MeshCorner, nx)));
        glDrawArrays(GL_TRIANGLES, 0, count);
        break;
    }
}

uint64_t FixedFunctionScene::Draw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    Rotate(scene_.CameraRotation.x, scene_.CameraRotation.y, scene_.CameraRotation.z);
    glTranslated(-scene_.CameraPosition.x, -scene_.CameraPosition.y, -scene_.CameraPosition.z);
    if (const TLight* light = scene_.Lights) {
        const GLfloat position[4] = {light->Position.x, light->Position.y, light->Position.z, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, position);   // in world space: the view matrix is loaded
    }
    uint64_t triangles = 0;
    int sinceFlush = 0;
    for (const auto& [obj, m] : objects_) {
        if (objectsPerFlush_ > 0 && sinceFlush++ == objectsPerFlush_) {
            glFlush();
            sinceFlush = 1;
        }
        const bool lit = obj->Shading != int32_t(ShadingMode::None);
        if (lit) glEnable(GL_LIGHTING);
        else glDisable(GL_LIGHTING);
        glShadeModel(obj->Shading == int32_t(ShadingMode::Gouraud) ? GL_SMOOTH : GL_FLAT);
        glColor3f(obj->Color.r * ChannelScale, obj->Color.g * ChannelScale, obj->Color.b * ChannelScale);
        glPushMatrix();
        glTranslated(obj->Position.x, obj->Position.y, obj->Position.z);
        Rotate(-double(obj->Rotation.x), -double(obj->Rotation.y), -double(obj->Rotation.z));
        DrawMesh(meshes_[m]);
        glPopMatrix();
        triangles += meshes_[m].Corners.size() / 3;
    }
    if (mode_ == Mode::Buffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    glFlush();
    return triangles;
}

struct Options {
    SceneOptions scene;
    ContextOptions context;
    std::string mode = "list";
    int frames = 200;
    int warmup = 0;
    int flushObjects = 0;
    std::string out;   // --out FILE.png: the last frame
};

const ModeName& ModeOf(const std::string& name)
{
    for (const ModeName& m : Modes)
        if (name == m.name) return m;
    return Modes[0];
}

}   // namespace

int main(int argc, char** argv)
{
    Options o;
    CLI::App app{
        "The scene of pelvaro-cli bench drawn by OpenGL's fixed-function pipeline, timed as bench times a "
        "frame",
        "bench_fixed_function"};
    app.add_option("--mode", o.mode, "immediate, arrays, list (default) or buffer")
        ->check(CLI::IsMember({"immediate", "arrays", "list", "buffer"}));
    app.add_option("--layout", o.scene.layout, "Objects: 1000, 10 (default) or 1")->check(CLI::IsMember({1000, 10, 1}));
    app.add_option("--solid", o.scene.solid, "tetrahedron, cube, octahedron, dodecahedron (default), icosahedron")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(SolidNames), std::end(SolidNames))));
    app.add_option("--shading", o.scene.shading, "none, flat (default) or gouraud")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(ShadingNames), std::end(ShadingNames))));
    app.add_flag("--rotate", o.scene.rotate, "Turn the objects (the window's Rotate)");
    app.add_flag("--no-move-camera", o.scene.noMoveCamera, "Keep the camera where it starts");
    app.add_option("--frames", o.frames, "Measured frames (default 200)")->check(CLI::Range(1, 10000000));
    app.add_option("--warmup", o.warmup, "Frames before the measured ones (default 0)")->check(CLI::Range(0, 1000000));
    app.add_option("--flush-objects", o.flushObjects,
                   "A glFlush after every N objects, as front-to-back flushes between pieces (default 0: one a frame)")
        ->check(CLI::Range(0, 1000000));
    app.add_option("--out", o.out, "Write the last frame as a PNG, to see what was drawn");
    app.add_option("--egl-platform", o.context.platform,
                   "surfaceless, device or default (default: the first that works)")
        ->check(CLI::IsMember({"surfaceless", "device", "default"}));
    CLI11_PARSE(app, argc, argv);

    auto application = std::make_unique<HeadlessApp>();
    std::string error;
    if (!ApplyScene(o.scene, application.get(), &error)) {
        std::fprintf(stderr, "bench_fixed_function: %s\n", error.c_str());
        return 1;
    }
    HeadlessGLContext context;
    if (!CreatePanelContext(&context, o.context, &error)) {
        std::fprintf(stderr, "bench_fixed_function: no headless OpenGL context: %s\n", error.c_str());
        return 1;
    }
    const ModeName& mode = ModeOf(o.mode);
    AppModel& model = application->Model;
    FixedFunctionScene drawn(application->Scene, mode.mode, o.flushObjects);
    drawn.Prepare();

    for (int frame = 0; frame < o.warmup; frame++) {
        model.AnimateFrame();
        drawn.Draw();
        glFinish();
    }
    std::vector<FrameRecord> frames;
    frames.reserve(size_t(o.frames));
    uint64_t triangles = 0;
    model.Start();
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    for (int frame = 0; frame < o.frames; frame++) {
        model.AnimateFrame();
        triangles = drawn.Draw();
        glFinish();   // where the window swaps its buffers
        model.CountFrame();
        RecordFrame(frames, &last, StageTimings{});
    }
    const int32_t elapsedMs = ProgramClockMs() - model.StartTicks;

    if (!o.out.empty()) {
        error.clear();
        std::vector<uint8_t> png;
        std::FILE* file = nullptr;
        const bool written = EncodeRGBToPNG(context.Width(), context.Height(), context.ReadPixelsRGB(), &png, &error) &&
                             (file = std::fopen(o.out.c_str(), "wb")) != nullptr &&
                             std::fwrite(png.data(), 1, png.size(), file) == png.size();
        if (file != nullptr && std::fclose(file) != 0) error = "cannot close it";
        if (!written || !error.empty()) {
            std::fprintf(stderr, "bench_fixed_function: cannot write \"%s\": %s\n", o.out.c_str(),
                         error.empty() ? std::strerror(errno) : error.c_str());
            return 1;
        }
    }
    std::vector<double> times;
    for (const FrameRecord& r : frames) times.push_back(r.frameMs);
    const SeriesSummary s = Summarize(times);
    const ContextDescription gl = DescribePanelContext();
    std::printf("reference: OpenGL fixed function (transform, lighting, back-face culling, depth test): %s\n",
                mode.what);
    std::printf("scene:     %s\n", o.scene.Describe().c_str());
    std::printf("renderer:  %s, OpenGL %s\n", gl.renderer.c_str(), gl.version.c_str());
    std::printf("frames:    %d in %d ms (after %d warm-up frames), each completed by glFinish\n", o.frames, elapsedMs,
                o.warmup);
    std::printf("triangles: %llu submitted per frame, %s\n", static_cast<unsigned long long>(triangles),
                o.flushObjects > 0 ? ("a flush every " + std::to_string(o.flushObjects) + " objects").c_str()
                                   : "one flush a frame");
    std::printf("frame ms:  median %.3f  mean %.3f  p95 %.3f  p99 %.3f  min %.3f  max %.3f  stddev %.3f\n", s.median,
                s.mean, s.p95, s.p99, s.min, s.max, s.stddev);
    return 0;
}
