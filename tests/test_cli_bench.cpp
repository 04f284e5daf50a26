// pelvaro-cli bench and render as a user runs them: the real program, a real
// headless OpenGL context, the PNG it writes and the JSON it prints.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/AppModel.h"
#include "offscreen/HeadlessGLContext.h"
#include "import3ds/T3dsreader.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/CliRunner.h"
#include "tests/support/Json.h"
#include "tests/support/Models.h"

namespace {

Json ParseBenchJson(const std::string& out)
{
    const Json doc = ParseJson(out);
    EXPECT_TRUE(doc.is_object()) << doc.type_name();
    return doc;
}

// Schema 2: the run's window figures in its run record, the machine once, the
// stage shares once (of the mean frame), the scene's settings with the scene.
TEST(CliBench, JsonHasEveryFigure)
{
    const RunResult run = RunCli("bench --frames 50 --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json doc = ParseBenchJson(run.out);
    EXPECT_EQ(doc.at("schema"), 3);
    EXPECT_EQ(doc.at("command"), "bench");
    for (const char* key : {"frames", "elapsed_ms", "fps", "stages", "renderer", "gl_version", "build_type"})
        EXPECT_FALSE(doc.contains(key)) << key << " belongs to the run, the scene or the machine";
    ExpectMember(doc, "machine", "object");
    ExpectMember(doc, "options", "object");
    ExpectMember(doc, "seed", "number");
    ASSERT_TRUE(doc.contains("scenes") && doc.at("scenes").size() == 1u) << doc;
    const Json& scene = doc.at("scenes")[0];
    for (const char* key : {"fps", "faces_per_frame", "engine_percent"})
        ExpectMember(scene, key, "number");
    ExpectMember(scene, "stages", "object");
    ExpectMember(scene, "settings", "object");
    ASSERT_TRUE(scene.contains("runs") && scene.at("runs").size() == 1u) << scene;
    const Json& r = scene.at("runs")[0];
    for (const char* key : {"round", "start_seconds", "frames", "elapsed_ms", "median_ms", "fps", "window_rate_fps",
                            "faces_last_frame", "faces_per_frame"})
        ExpectMember(r, key, "number");
    if (HasFailure()) return;
    EXPECT_EQ(r.at("frames").get<double>(), 50);
    EXPECT_GT(r.at("faces_last_frame").get<double>(), 0);
    EXPECT_NE(doc.at("machine").at("gl_renderer").get<std::string>(), "");

    const Json& settings = scene.at("settings");
    ExpectMember(settings, "layout", "number");
    for (const char* key : {"solid", "shading"}) ExpectMember(settings, key, "string");
    for (const char* key : {"rotate", "move_camera"}) ExpectMember(settings, key, "boolean");
    for (const char* key : {"orbit", "color", "lightmap_color", "model"}) ExpectMember(settings, key, "null");

    double shares = 0;
    for (const char* stage : {"transform", "cull", "clip", "sort", "shade", "raster", "outside"}) {
        SCOPED_TRACE(stage);
        ExpectMember(scene.at("stages"), stage, "object");
        if (HasFailure()) return;
        shares += scene.at("stages").at(stage).at("share_percent").get<double>();
    }
    EXPECT_NEAR(shares, 100, 1e-9);
}

// Without drawing no GL context is made at all and nothing is rasterised.
TEST(CliBench, NoDrawRunsTheEngineAlone)
{
    const RunResult run = RunCli("bench --frames 20 --no-draw --json --layout 1000 --shading gouraud --rotate");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json doc = ParseBenchJson(run.out);
    if (HasFailure()) return;
    EXPECT_FALSE(doc.at("options").at("draw").get<bool>());
    EXPECT_TRUE(doc.at("machine").at("gl_renderer").is_null());
    const Json& scene = doc.at("scenes")[0];
    EXPECT_EQ(scene.at("stages").at("raster").at("mean_ms").get<double>(), 0);
    EXPECT_EQ(scene.at("settings").at("layout").get<double>(), 1000);
    EXPECT_GT(scene.at("runs")[0].at("faces_last_frame").get<double>(), 1000);
}

// The reader's trace must not reach stdout, where the JSON goes.
TEST(CliBench, ModelRunKeepsStdoutToTheFigures)
{
    const std::string file = ModelPath("cube_with_materials.3ds");
    REQUIRE_MODEL(file);
    const RunResult run = RunCli("bench --frames 5 --json --model '" + file + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json doc = ParseBenchJson(run.out);
    if (HasFailure()) return;
    EXPECT_EQ(doc.at("scenes")[0].at("settings").at("model").get<std::string>(), file);
    EXPECT_GT(doc.at("scenes")[0].at("runs")[0].at("faces_last_frame").get<double>(), 0);
}

TEST(CliBench, BadInputIsOneLineAndAStatus)
{
    struct Case {
        const char* args;
        int status;
        const char* names;
    };
    const Case cases[] = {
        {"bench --layout 7", 2, "--layout"},
        {"bench --shading phong", 2, "phong"},
        {"bench --color 300,0,0", 2, "300,0,0"},
        {"bench --lightmap-color 1,2", 2, "1,2"},
        {"bench --orbit 5", 2, "--orbit"},
        {"bench --frames 10 --seconds 1", 2, "--seconds"},
        {"bench --draw per-triangle", 2, "per-triangle"},
        {"bench --no-draw --draw arrays", 2, "--draw"},
        {"bench --complete swap", 2, "swap"},
        {"bench --no-draw --complete flush", 2, "--complete"},
        {"render --out x.png --draw glDrawElements", 2, "glDrawElements"},
        {"render --frame 1", 2, "--out"},
        {"bench --frames 1 --model /no/such/dir/model.3ds", 1, "/no/such/dir/model.3ds"},
        {"render --model /no/such/dir/model.3ds --out x.png", 1, "/no/such/dir/model.3ds"},
        {"render --out /no/such/dir/picture.png", 1, "/no/such/dir/picture.png"},
        {"render --out unwritten.png --text 'caf\xe9'", 2, "--text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        const std::string firstLine = run.err.substr(0, run.err.find('\n'));
        EXPECT_NE(firstLine.find(c.names), std::string::npos) << run.err;
        if (c.status == 1) {
            EXPECT_EQ(run.err, firstLine + "\n");
        }
        EXPECT_EQ(run.out, "");
    }
}

TEST(CliOutput, FailedWriteIsExitOneAndOneLineNamingTheOutput)
{
    struct Case {
        const char* args;
        const char* err;
    };
    const Case cases[] = {
        {"render --out /dev/full", "pelvaro-cli render: cannot write \"/dev/full\": No space left on device\n"},
        {"bench --frames 5 --json >/dev/full",
         "pelvaro-cli bench: cannot write standard output: No space left on device\n"},
        {"bench --frames 5 --no-draw >/dev/full",
         "pelvaro-cli bench: cannot write standard output: No space left on device\n"},
        {"bench --help >/dev/full", "pelvaro-cli bench: cannot write standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");   // no line claims a picture was written
    }
    // The picture is written, but the line saying so cannot be.
    const std::string png = TempPath("cli-full.png");
    const RunResult run = RunCli("render --out '" + png + "' >/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pelvaro-cli render: cannot write standard output: No space left on device\n");
    std::remove(png.c_str());
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    bool Lit(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] | p[1] | p[2];
    }
};

Picture LoadPng(const std::string& path)
{
    Picture picture;
    int channels = 0;
    uint8_t* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (data == nullptr) return picture;
    picture.rgb.assign(data, data + size_t(picture.width) * picture.height * 3);
    stbi_image_free(data);
    return picture;
}

// Separate lit regions, pixels joined across edges and corners.
int CountLitRegions(const Picture& p)
{
    std::vector<bool> seen(size_t(p.width) * p.height);
    int regions = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            if (!p.Lit(x, y) || seen[size_t(y) * p.width + x]) continue;
            regions++;
            stack.push_back({x, y});
            seen[size_t(y) * p.width + x] = true;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height) continue;
                        const size_t at = size_t(ny) * p.width + nx;
                        if (seen[at] || !p.Lit(nx, ny)) continue;
                        seen[at] = true;
                        stack.push_back({nx, ny});
                    }
            }
        }
    return regions;
}

// The first frame after Start, as Render leaves it: the objects with faces
// (*visible), and how many of them show at least one pixel once painted back
// to front. Drawn here with each object unlit in its own red, so that a pixel
// names its object; an object behind a nearer one may have faces and no pixel.
int ObjectsShowingInFirstFrame(size_t* visible, uint32_t* faces)
{
    TScene scene;
    T3DSReader reader;
    TLight light;
    AppModel model(&scene, &reader, &light);
    model.FormCreate();
    model.SetShading(int32_t(ShadingMode::None));
    for (int i = 0; i < 10; i++) model.ObjectPool[i]->SetColor(uint8_t(2 + 2 * i), 0, 0);
    HeadlessGLContext context;
    std::string error;
    if (!context.Create(640, 480, &error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    AppModel::InitGL(640, 480);
    model.Start();
    FrameTarget current;
    *faces = model.RunFrame(&current).Faces;
    std::set<const T3DObject*> owners;
    for (uint32_t i = 0; i < scene.FaceBufferCount; i++) owners.insert(scene.FaceBuffer[i].Owner);
    *visible = owners.size();
    const std::vector<uint8_t> rgb = context.ReadPixelsRGB();
    std::set<int> reds;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] != 0) reds.insert(rgb[i]);
    return int(reds.size());
}

// The start-up ring: the dodecahedra that pass the view test, grey on black,
// each a separate shape unless it hides behind a nearer one.
TEST(CliRender, StartUpPictureShowsTheVisibleObjectsInGrey)
{
    const std::string png = TempPath("startup.png");
    std::remove(png.c_str());
    const RunResult run = RunCli("render --out '" + png + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture picture = LoadPng(png);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);

    size_t visible = 0;
    uint32_t faces = 0;
    const int showing = ObjectsShowingInFirstFrame(&visible, &faces);
    EXPECT_LT(visible, 10u);   // not the whole ring passes the test
    EXPECT_LE(size_t(showing), visible);
    EXPECT_EQ(CountLitRegions(picture), showing);
    EXPECT_NE(run.out.find(std::to_string(faces) + " faces"), std::string::npos) << run.out;

    int notGrey = 0, lit = 0;
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            const uint8_t* p = picture.At(x, y);
            notGrey += p[0] != p[1] || p[1] != p[2];
            lit += picture.Lit(x, y);
        }
    EXPECT_EQ(notGrey, 0);   // white objects, white default light
    EXPECT_GT(lit, 0);
    EXPECT_FALSE(picture.Lit(0, 0));   // black background
    EXPECT_FALSE(picture.Lit(639, 0));
    std::remove(png.c_str());
}

TEST(CliRender, TextIsDrawnOverThePicture)
{
    const std::string plain = TempPath("plain.png");
    const std::string text = TempPath("text.png");
    ASSERT_EQ(RunCli("render --out '" + plain + "'").status, 0);
    const RunResult run = RunCli("render --out '" + text + "' --text 'Pelvaro 3D'");
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture before = LoadPng(plain), after = LoadPng(text);
    ASSERT_EQ(after.width, 640);
    ASSERT_EQ(after.height, 480);
    int changed = 0, coloured = 0;
    for (int y = 0; y < after.height; y++)
        for (int x = 0; x < after.width; x++) {
            const uint8_t* a = after.At(x, y);
            changed += std::memcmp(a, before.At(x, y), 3) != 0;
            coloured += a[0] != a[1] || a[1] != a[2];
        }
    EXPECT_GT(changed, 500);   // both lines of text leave ink
    EXPECT_GT(coloured, 0);    // the outline line is lit in a colour of its own; the scene is grey
    std::remove(plain.c_str());
    std::remove(text.c_str());
}

// Every EGL platform this machine has gives a context, and the same picture:
// Mesa's surfaceless platform, its software device, and the default display
// (the X server here; without one it has nothing to open).
TEST(CliEglPlatforms, EveryPlatformHereDrawsTheSameStartUpPicture)
{
    XvfbServer xvfb;   // points DISPLAY at itself, for the default display
    ASSERT_TRUE(xvfb.Ok()) << xvfb.Error();
    std::string first;
    for (const char* platform : {"surfaceless", "device", "default"}) {
        SCOPED_TRACE(platform);
        const std::string png = TempPath(std::string("egl-") + platform + ".png");
        const RunResult render = RunCli(std::string("render --egl-platform ") + platform + " --out '" + png + "'");
        ASSERT_EQ(render.status, 0) << render.err;
        const std::string bytes = ReadFile(png);
        std::remove(png.c_str());
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first) << "the picture differs from the surfaceless platform's";

        const RunResult bench = RunCli(std::string("bench --frames 3 --json --egl-platform ") + platform);
        ASSERT_EQ(bench.status, 0) << bench.err;
        EXPECT_NE(bench.out.find(std::string("\"egl_platform\":\"") + platform + "\""), std::string::npos) << bench.out;
        EXPECT_NE(bench.out.find("\"gl_vendor\":\""), std::string::npos) << bench.out;
    }
    const RunResult device = RunCli("bench --frames 3 --egl-device 0");
    ASSERT_EQ(device.status, 0) << device.err;
    EXPECT_NE(device.out.find("context:   EGL device 0: EGL_MESA_device_software, 8-bit pbuffer, vendor "),
              std::string::npos)
        << device.out;
}

TEST(CliEglPlatforms, APlatformThatIsNotThereIsExitOneWithWhyPerPlatform)
{
    const struct {
        const char* args;
        int status;
        const char* line;
    } cases[] = {
        {"bench --frames 3 --egl-device 7", 1, "\n  device 7: there is no such device (1 found)"},
        {"render --out /dev/null --egl-device 7", 1, "\n  device 7: there is no such device"},
        // No X server to open: the error is named, not only numbered.
        {"bench --frames 3 --egl-platform default", 1,
         "\n  default: eglInitialize failed (EGL_NOT_INITIALIZED, 0x3001)"},
        {"bench --frames 3 --egl-platform surfaceless --egl-device 0", 2, "--egl-device"},
        {"bench --frames 3 --egl-platform gpu", 2, "--egl-platform"},
    };
    std::vector<std::pair<std::string, std::string>> saved;   // no display of any kind for the default one
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "EGL_PLATFORM"})
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value), unsetenv(name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

// Where a driver has no eight-bit pbuffer the context draws into a framebuffer
// object: forced here, it gives the start-up frame's pixels exactly.
TEST(HeadlessGLContextTarget, FramebufferObjectDrawsTheStartUpFrameAsThePbuffer)
{
    std::vector<uint8_t> pictures[2];
    for (const bool framebuffer : {false, true}) {
        TScene scene;
        T3DSReader reader;
        TLight light;
        AppModel model(&scene, &reader, &light);
        model.FormCreate();
        HeadlessGLRequest request;
        request.ForceFramebuffer = framebuffer;
        HeadlessGLContext context;
        std::string error;
        ASSERT_TRUE(context.Create(640, 480, request, &error)) << error;
        EXPECT_EQ(context.Target(), framebuffer ? "RGB8 framebuffer object" : "8-bit pbuffer");
        AppModel::InitGL(640, 480);
        model.Start();
        FrameTarget current;   // the read-back completes the frame
        model.RunFrame(&current);
        pictures[framebuffer] = context.ReadPixelsRGB();
        ASSERT_EQ(pictures[framebuffer].size(), 640u * 480u * 3u);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

}   // namespace

namespace {

// --draw on render: every submission writes the same picture, here of a
// Gouraud frame of the 1000-object layout with turning objects.
TEST(CliRender, EveryDrawSubmissionWritesTheSamePicture)
{
    const std::string base = TempPath("draw-");
    const std::string scene = " --layout 1000 --shading gouraud --rotate --frame 12";
    ASSERT_EQ(RunCli("render --out '" + base + "per-face.png'" + scene).status, 0);
    const Picture want = LoadPng(base + "per-face.png");
    ASSERT_EQ(want.width, 640);
    for (const char* submission : {"batched", "arrays", "front-to-back"}) {
        SCOPED_TRACE(submission);
        const std::string png = base + submission + ".png";
        const RunResult run = RunCli("render --draw " + std::string(submission) + " --out '" + png + "'" + scene);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(LoadPng(png).rgb == want.rgb);
        std::remove(png.c_str());
    }
    std::remove((base + "per-face.png").c_str());
}

// --draw and --complete on bench: the submission and the completion are
// named in the table and the JSON.
TEST(CliBench, DrawSubmissionAndCompletionAreReported)
{
    const RunResult table = RunCli("bench --frames 5 --draw arrays");
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("draw:      arrays, each frame completed by glFinish\n"), std::string::npos) << table.out;
    const RunResult json = RunCli("bench --frames 5 --draw batched --complete flush --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const Json doc = ParseBenchJson(json.out);
    const Json& options = doc.at("options");
    ExpectMember(options, "submission", "string");
    ExpectMember(options, "completion", "string");
    if (!HasFailure()) {
        EXPECT_EQ(options.at("submission").get<std::string>(), "batched");
        EXPECT_EQ(options.at("completion").get<std::string>(), "flush");
        EXPECT_EQ(doc.at("scenes")[0].at("runs")[0].at("frames").get<double>(), 5);
    }
}

}   // namespace

namespace {

// A Mesa variable the user set is named in bench's table; the program never
// sets one itself, so without it there is no environment line.
TEST(CliBench, MesaVariableTheUserSetIsReported)
{
    const char* before = std::getenv("LP_NUM_THREADS");
    const std::string saved = before != nullptr ? before : "";
    unsetenv("LP_NUM_THREADS");
    const RunResult plain = RunCli("bench --frames 3");
    setenv("LP_NUM_THREADS", "1", 1);
    const RunResult set = RunCli("bench --frames 3");
    if (before != nullptr) setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else unsetenv("LP_NUM_THREADS");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(plain.out.find("LP_NUM_THREADS"), std::string::npos) << plain.out;
    EXPECT_NE(set.out.find("environment: LP_NUM_THREADS=1 (as set by the user)\n"), std::string::npos) << set.out;
}

}   // namespace
