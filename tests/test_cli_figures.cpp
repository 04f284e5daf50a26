// bench --repeat/--plot/--compare, suite and render --fit as a user runs
// them: the real program, its JSON read back, its plots and pictures opened,
// its exit statuses. No timing is asserted: the figures only have to exist
// and agree with each other.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>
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

// Every figure of one measured scene: its runs, where and when each ran,
// and shares that add up to the frame.
void ExpectSceneFigures(const Json& scene, size_t runs)
{
    ASSERT_TRUE(scene.is_object());
    EXPECT_TRUE(scene["name"].is_string());
    ExpectNumbers(scene, {"fps", "fps_slowest_run", "fps_fastest_run", "spread_percent", "warmup", "faces_per_frame",
                          "engine_percent"});
    ExpectNumbers(scene["frame_ms"], {"count", "median", "mean", "p25", "p75", "p95", "p99", "min", "max", "stddev"});
    ASSERT_TRUE(scene["runs"].is_array());
    ASSERT_EQ(scene["runs"].size(), runs);
    std::vector<double> runMs;
    for (const Json& run : scene["runs"]) {
        ExpectNumbers(run, {"round", "start_seconds", "frames", "median_ms", "fps", "probe_ms"});
        runMs.push_back(run["median_ms"].get<double>());
    }
    std::sort(runMs.begin(), runMs.end());
    const double middle = (runMs[(runs - 1) / 2] + runMs[runs / 2]) / 2.0;
    EXPECT_DOUBLE_EQ(scene["fps"].get<double>(), 1000.0 / middle);   // the headline is the median run
    const Json& t = scene["frame_ms"];
    EXPECT_LE(t["min"].get<double>(), t["median"].get<double>());
    EXPECT_LE(t["median"].get<double>(), t["p95"].get<double>());
    EXPECT_LE(t["p95"].get<double>(), t["p99"].get<double>());
    EXPECT_LE(t["p99"].get<double>(), t["max"].get<double>());
    EXPECT_LE(scene["fps_slowest_run"].get<double>(), scene["fps"].get<double>() * (1 + 1e-12));
    EXPECT_GE(scene["fps_fastest_run"].get<double>(), scene["fps"].get<double>() * (1 - 1e-12));
    double shares = 0;
    for (const char* stage : {"transform", "cull", "clip", "sort", "shade", "raster", "outside"}) {
        ExpectNumbers(scene["stages"][stage], {"mean_ms", "p95_ms", "share_percent"});
        shares += scene["stages"][stage]["share_percent"].get<double>();
    }
    EXPECT_NEAR(shares, 100.0, 1e-9);
}

// --repeat spreads the runs over rounds and over the CPUs the process may use,
// and --seed is stored so that the order can be replayed.
TEST(CliFigures, BenchRepeatSpreadsRunsOverRoundsAndCpus)
{
    const RunResult run = RunCli("bench --frames 20 --warmup 2 --repeat 4 --seed 7 --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json doc = ParseJson(run.out);
    EXPECT_EQ(doc["schema"], 3);
    EXPECT_EQ(doc["seed"], 7);
    ExpectNumbers(doc["drift"], {"cells"});
    EXPECT_EQ(doc["drift"]["cells"], 4);   // one scene: each run a cell of its own
    EXPECT_EQ(doc["rounds"], 4);
    EXPECT_EQ(doc["options"]["repeat"], 4);
    ExpectNumbers(doc["machine"], {"cores", "memory_mib"});
    ASSERT_EQ(doc["scenes"].size(), 1u);
    ExpectSceneFigures(doc["scenes"][0], 4);
    EXPECT_EQ(doc["scenes"][0]["frame_ms"]["count"], 20);
    std::set<int> cpus;
    double start = -1;
    int round = 0;
    for (const Json& r : doc["scenes"][0]["runs"]) {
        EXPECT_EQ(r["round"], ++round);
        EXPECT_GE(r["start_seconds"].get<double>(), start);
        start = r["start_seconds"].get<double>();
        ASSERT_TRUE(r["cpu"].is_number()) << r;   // pinned
        cpus.insert(r["cpu"].get<int>());
    }
    EXPECT_EQ(cpus.size(), std::min<size_t>(4, doc["machine"]["allowed_cpus"].size()));
}

// Old results written here, far above, far below and of too few runs for any
// rate this machine can give; the new side has the five runs a verdict needs.
TEST(CliFigures, BenchCompareVerdictsAndExitStatuses)
{
    const std::string name = "10 Objects, dodecahedron, flat, moving camera";
    struct Case {
        const char* what;
        std::vector<double> oldRunMs;
        const char* extra;
        int status;
        const char* verdict;   // as the table says it
        const char* word;      // as the result file says it
    };
    const Case cases[] = {
        {"old far faster", {1e-6, 1e-6, 1e-6, 1e-6, 1e-6}, "", 0, "slower", "slower"},
        {"old far faster, failing", {1e-6, 1e-6, 1e-6, 1e-6, 1e-6}, "--fail-if-slower 10", 3, "slower", "slower"},
        {"old far slower", {1e6, 1e6, 1e6, 1e6, 1e6}, "--fail-if-slower 10", 0, "faster", "faster"},
        {"old of one run", {1e6}, "--fail-if-slower 0", 0, "undecided: too few runs", "undecided"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = TempPath("old.json");
        Json runs = Json::array();
        for (double ms : c.oldRunMs) runs.push_back({{"median_ms", ms}});
        const Json doc{{"schema", 2},
                       {"command", "bench"},
                       {"scenes",
                        {{{"name", name}, {"runs", runs}},
                         {{"name", "a scene only the old file has"}, {"runs", {{{"median_ms", 1}}}}}}}};
        ASSERT_TRUE(WriteFile(old, doc.dump())) << old;
        const RunResult run = RunCli("bench --frames 10 --repeat 5 --compare '" + old + "' " + c.extra);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(std::string(c.verdict) + "\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("only in " + old + ": a scene only the old file has"), std::string::npos) << run.out;
        const RunResult json = RunCli("bench --frames 10 --repeat 5 --json --compare '" + old + "'");
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(ParseJson(json.out)["comparison"]["scenes"][0]["verdict"], c.word);
        std::remove(old.c_str());
    }
}

// The same build as its own baseline (how the pairs line up: test_cli_pairs):
// the comparison is paired, and four pairs are too few to judge.
TEST(CliFigures, BenchBaselineOfFourPairsIsTooFewToJudge)
{
    const RunResult run = RunCli(std::string("bench --frames 10 --repeat 4 --json --baseline ") + PELVARO_CLI);
    ASSERT_EQ(run.status, 0) << run.err;
    const Json doc = ParseJson(run.out);
    const Json& scene = doc["scenes"][0];
    ASSERT_EQ(scene["runs"].size(), 4u);
    ASSERT_EQ(scene["baseline_runs"].size(), 4u);
    EXPECT_TRUE(scene["frame_ms"].is_null());   // the frames were recorded in the workers
    const Json& c = doc["comparison"];
    EXPECT_EQ(c["paired"], true);
    EXPECT_EQ(c["baseline"], PELVARO_CLI);
    EXPECT_EQ(c["scenes"][0]["verdict_text"], "undecided: too few runs");   // 4 pairs cannot reach 99 %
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
        {"bench --frames 5 --baseline /no/such/pelvaro-cli", 1,
         "pelvaro-cli bench: --baseline /no/such/pelvaro-cli: cannot run it: No such file or directory\n"},
        {"bench --frames 5 --baseline /bin/true", 1, ""},
        {"bench --frames 5 --baseline x --compare y", 2, ""},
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
    const RunResult run =
        RunCli("suite --quick --repeat 2 --seed 99 --label quick --out '" + out + "' --plot '" + plot + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("score: "), std::string::npos) << run.out;
    const Json doc = ParseJson(ReadFile(out));
    EXPECT_EQ(doc["schema"], 3);
    EXPECT_EQ(doc["command"], "suite");
    EXPECT_EQ(doc["label"], "quick");
    EXPECT_EQ(doc["seed"], 99);
    for (const char* key : {"version", "date", "headline"}) EXPECT_TRUE(doc[key].is_string()) << key;
    ExpectNumbers(doc, {"duration_seconds", "rounds"});
    const Json& machine = doc["machine"];
    for (const char* key : {"cpu_model", "kernel", "gl_renderer", "gl_version", "build_type", "load_average"})
        EXPECT_TRUE(machine[key].is_string() && !machine[key].get<std::string>().empty()) << key;
    ExpectNumbers(machine, {"cores", "memory_mib"});
    EXPECT_TRUE(machine["environment"].contains("LP_NUM_THREADS"));
    EXPECT_EQ(doc["options"]["repeat"], 2);
    EXPECT_EQ(doc["options"]["quick"], true);
    ASSERT_EQ(doc["scenes"].size(), 13u);   // the documented list
    // Round 1 ran every scene before round 2 ran any.
    double lastOfRoundOne = 0, firstOfRoundTwo = 1e9;
    for (const Json& scene : doc["scenes"]) {
        SCOPED_TRACE(scene["name"].dump());
        ExpectSceneFigures(scene, 2);
        lastOfRoundOne = std::max(lastOfRoundOne, scene["runs"][0]["start_seconds"].get<double>());
        firstOfRoundTwo = std::min(firstOfRoundTwo, scene["runs"][1]["start_seconds"].get<double>());
    }
    EXPECT_LT(lastOfRoundOne, firstOfRoundTwo);
    ExpectNumbers(doc["score"], {"score"});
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
