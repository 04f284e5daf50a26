// bench --repeat/--plot/--compare, suite and render --fit as a user runs
// them: the real program, its JSON read back, its plots and pictures opened,
// its exit statuses. No timing is asserted: the figures only have to exist
// and agree with each other.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/support/CliRunner.h"
#include "tests/support/Json.h"
#include "tests/support/Models.h"

namespace {

void ExpectNumbers(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        EXPECT_TRUE(object.contains(key) && object[key].is_number()) << key << " in " << object;
}

// Every figure of one measured scene, and shares that add up to the frame.
void ExpectSceneFigures(const Json& scene, int runs)
{
    ASSERT_TRUE(scene.is_object());
    EXPECT_TRUE(scene["name"].is_string());
    ExpectNumbers(scene, {"runs", "frames_per_run", "warmup", "fps_median", "fps_low", "fps_high", "window_rate_fps",
                          "faces_per_frame", "engine_percent"});
    ExpectNumbers(scene["frame_ms"], {"count", "median", "mean", "p95", "p99", "min", "max", "stddev"});
    ExpectNumbers(scene["spread"], {"median_ms", "min_ms", "max_ms", "percent"});
    EXPECT_EQ(scene["runs"], runs);
    ASSERT_TRUE(scene["run_median_ms"].is_array());
    EXPECT_EQ(scene["run_median_ms"].size(), size_t(runs));
    const Json& t = scene["frame_ms"];
    EXPECT_LE(t["min"].get<double>(), t["median"].get<double>());
    EXPECT_LE(t["median"].get<double>(), t["p95"].get<double>());
    EXPECT_LE(t["p95"].get<double>(), t["p99"].get<double>());
    EXPECT_LE(t["p99"].get<double>(), t["max"].get<double>());
    EXPECT_LE(scene["fps_low"].get<double>(), scene["fps_median"].get<double>() * (1 + 1e-12));
    EXPECT_GE(scene["fps_high"].get<double>(), scene["fps_median"].get<double>() * (1 - 1e-12));
    double shares = 0;
    for (const char* stage : {"transform", "cull", "clip", "sort", "shade", "raster", "outside"}) {
        ExpectNumbers(scene["stages"][stage], {"mean_ms", "p95_ms", "share_percent"});
        shares += scene["stages"][stage]["share_percent"].get<double>();
    }
    EXPECT_NEAR(shares, 100.0, 1e-9);
}

TEST(CliFigures, BenchRepeatKeepsTheOldKeysAndAddsTheDistribution)
{
    const RunResult run = RunCli("bench --frames 20 --warmup 2 --repeat 3 --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json doc = ParseJson(run.out);
    EXPECT_EQ(doc["schema"], 1);
    EXPECT_EQ(doc["command"], "bench");
    EXPECT_TRUE(doc["version"].is_string());
    ExpectNumbers(doc,
                  {"frames", "elapsed_ms", "ms_per_frame", "fps", "faces_per_frame"});   // the keys bench always had
    EXPECT_EQ(doc["frames"], 20);
    EXPECT_EQ(doc["repeat"], 3);
    ExpectNumbers(doc["machine"], {"cores", "memory_mib"});
    ASSERT_EQ(doc["scenes"].size(), 1u);
    ExpectSceneFigures(doc["scenes"][0], 3);
    EXPECT_EQ(doc["scenes"][0]["frame_ms"]["count"], 20);
}

// Old results written here: the new run is judged against intervals far
// above, far below and around any rate this machine can give.
TEST(CliFigures, BenchCompareVerdictsAndExitStatuses)
{
    const std::string name = "10 Objects, dodecahedron, flat, moving camera";
    struct Case {
        const char* what;
        double fps, low, high;
        const char* extra;
        int status;
        const char* verdict;
    };
    const Case cases[] = {
        {"old far faster", 1e9, 1e9, 2e9, "", 0, "slower"},
        {"old far faster, failing", 1e9, 1e9, 2e9, "--fail-if-slower 10", 3, "slower"},
        {"old far slower", 1e-6, 1e-6, 2e-6, "--fail-if-slower 10", 0, "faster"},
        {"old around anything", 100, 1e-6, 1e9, "--fail-if-slower 0", 0, "same within noise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = TempPath("old.json");
        const Json doc{
            {"schema", 1},
            {"command", "bench"},
            {"scenes",
             {{{"name", name}, {"fps_median", c.fps}, {"fps_low", c.low}, {"fps_high", c.high}},
              {{"name", "a scene only the old file has"}, {"fps_median", 1}, {"fps_low", 1}, {"fps_high", 1}}}}};
        ASSERT_TRUE(WriteFile(old, doc.dump())) << old;
        const RunResult run = RunCli("bench --frames 10 --compare '" + old + "' " + c.extra);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(std::string(c.verdict) + "\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("only in " + old + ": a scene only the old file has"), std::string::npos) << run.out;
        const RunResult json = RunCli("bench --frames 10 --json --compare '" + old + "'");
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(ParseJson(json.out)["comparison"]["scenes"][0]["verdict"], c.verdict);
        std::remove(old.c_str());
    }
}

TEST(CliFigures, BadInputAndFailedWrites)
{
    const std::string notJson = TempPath("notjson.json"), full = TempPath("full.png");
    ASSERT_TRUE(WriteFile(notJson, "fps 12\n")) << notJson;
    std::remove(full.c_str());
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"bench --frames 5 --compare /no/such/old.json", 1,
         "pelvaro-cli bench: cannot read \"/no/such/old.json\": No such file or directory\n"},
        {"bench --frames 5 --compare '" + notJson + "'", 1, "pelvaro-cli bench: \"" + notJson + "\" is not JSON\n"},
        {"bench --frames 5 --plot '" + full + "'", 1,
         "pelvaro-cli bench: cannot write \"" + full + "\": No space left on device\n"},
        {"bench --frames 5 --plot out.gif", 2, ""},
        {"bench --frames 5 --fail-if-slower 5", 2, ""},
        {"bench --frames 5 --repeat 0", 2, ""},
        {"render --fit --out x.png", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        if (!c.err.empty()) EXPECT_EQ(run.err, c.err);
        else EXPECT_NE(run.err, "");
    }
    std::remove(notJson.c_str());
    std::remove(full.c_str());
}

TEST(CliFigures, BenchPlotInEachFormat)
{
    for (const char* ext : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(ext);
        const std::string path = TempPath(std::string("bench.") + ext);
        const RunResult run = RunCli("bench --frames 10 --plot '" + path + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = ReadFile(path);
        const std::string magic = ext == std::string("png") ? "\x89PNG" : ext == std::string("svg") ? "<?xml" : "%PDF-";
        EXPECT_EQ(bytes.rfind(magic, 0), 0u);
        std::remove(path.c_str());
    }
}

// A real tiny (half-diagonal 1.7) and a real huge (4,100) model: with --fit
// both fill a good part of the picture.
TEST(CliFigures, RenderFitLightsTinyAndHugeModels)
{
    for (const char* file : {"cube_with_materials.3ds", "boat.3ds"}) {
        SCOPED_TRACE(file);
        const std::string model = ModelPath(file);
        REQUIRE_MODEL(model);
        const std::string png = TempPath("fit.png");
        const RunResult run = RunCli("render --model '" + model + "' --fit --out '" + png + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        int w = 0, h = 0, n = 0;
        unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
        ASSERT_NE(pixels, nullptr);
        int lit = 0;
        for (int i = 0; i < w * h; i++) lit += pixels[3 * i] + pixels[3 * i + 1] + pixels[3 * i + 2] > 30;
        stbi_image_free(pixels);
        EXPECT_GT(lit, w * h / 50) << lit << " lit pixels";   // more than 2 % of the picture
        std::remove(png.c_str());
    }
}

}   // namespace

namespace {

TEST(CliFigures, QuickSuiteWritesEveryFigure)
{
    const std::string out = TempPath("suite.json"), plot = TempPath("suite.svg");
    const RunResult run = RunCli("suite --quick --repeat 2 --out '" + out + "' --plot '" + plot + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("score: "), std::string::npos) << run.out;
    const Json doc = ParseJson(ReadFile(out));
    EXPECT_EQ(doc["schema"], 1);
    EXPECT_EQ(doc["command"], "suite");
    for (const char* key : {"version", "date"}) EXPECT_TRUE(doc[key].is_string()) << key;
    ExpectNumbers(doc, {"duration_seconds"});
    const Json& machine = doc["machine"];
    for (const char* key : {"cpu_model", "kernel", "gl_renderer", "gl_version", "build_type", "load_average"})
        EXPECT_TRUE(machine[key].is_string() && !machine[key].get<std::string>().empty()) << key;
    ExpectNumbers(machine, {"cores", "memory_mib"});
    EXPECT_TRUE(machine["environment"].contains("LP_NUM_THREADS"));
    EXPECT_EQ(doc["options"]["repeat"], 2);
    EXPECT_EQ(doc["options"]["quick"], true);
    ASSERT_EQ(doc["scenes"].size(), 13u);   // the documented list
    for (const Json& scene : doc["scenes"]) {
        SCOPED_TRACE(scene["name"].dump());
        ExpectSceneFigures(scene, 2);
    }
    ExpectNumbers(doc["score"], {"score", "fps_low", "fps_high"});
    EXPECT_TRUE(doc["noise"].is_array());
    EXPECT_EQ(ReadFile(plot).rfind("<?xml", 0), 0u);
    // bench compares with a suite file: the scene in both is judged, the others are listed.
    const RunResult again = RunCli("bench --frames 10 --layout 1 --rotate --compare '" + out + "'");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("only in " + out + ": 1000 Objects, tetrahedron, flat, rotate, moving camera"),
              std::string::npos)
        << again.out;
    std::remove(out.c_str());
    std::remove(plot.c_str());
}

}   // namespace
