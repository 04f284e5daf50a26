// The figures behind bench and suite: statistics on known series, verdicts
// on runs of a known truth and on result files written here, the rounds'
// order, plots read back as their format.
#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "measure/ChildBuild.h"
#include "results/Compare.h"
#include "stats/FrameStats.h"
#include "measure/Machine.h"
#include "results/Plot.h"
#include "results/Results.h"
#include "measure/Session.h"
#include "measure/Suite.h"
#include "stats/Verdict.h"
#include "tests/support/Files.h"

namespace {

// Each row gives a series and its seven figures worked out by hand, and the length is checked
// against the count. An empty series must give zeros rather than divide by its length, and a
// single value must have a deviation of 0.
TEST(FrameStats, KnownSeries)
{
    struct Case {
        std::vector<double> values;
        double median, mean, p95, p99, min, max, stddev;
    };
    std::vector<double> hundred;   // 1..100: nearest rank p95 is the 95th value
    // Pushed from 100 down to 1, so the order statistics come out right only if the input needn't
    // arrive sorted.
    for (int i = 100; i >= 1; i--) hundred.push_back(i);
    // The deviation divides by n, not n - 1: for {2, 4, 4, 4, 5, 5, 7, 9} the squared distances
    // from the mean 5 add up to 32, and 32 / 8 = 4 gives 2. For 1..100 the variance is (100 * 100
    // - 1) / 12 = 833.25. With an even count the median is the mean of the middle two, here (4 +
    // 5) / 2 = 4.5.
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0, 0, 0},
        {{7}, 7, 7, 7, 7, 7, 7, 0},
        {{2, 4, 4, 4, 5, 5, 7, 9}, 4.5, 5, 9, 9, 2, 9, 2},   // the textbook deviation of 2
        {{3, 1, 2}, 2, 2, 3, 3, 1, 3, std::sqrt(2.0 / 3.0)},
        {hundred, 50.5, 50.5, 95, 99, 1, 100, std::sqrt(833.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        const SeriesSummary s = Summarize(c.values);
        EXPECT_EQ(s.count, c.values.size());
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        EXPECT_DOUBLE_EQ(s.p95, c.p95);
        EXPECT_DOUBLE_EQ(s.p99, c.p99);
        EXPECT_DOUBLE_EQ(s.min, c.min);
        EXPECT_DOUBLE_EQ(s.max, c.max);
        // The deviation comes from a sum of squares and a root, where rounding depends on the
        // order of the steps, so it gets a tolerance.
        EXPECT_NEAR(s.stddev, c.stddev, 1e-12);
    }
}

// Sorted, the runs are 9, 10, 10.5, 11 and 12 ms. The spread is the full range over the median:
// (12 - 9) / 10.5, about 28.6 %.
TEST(FrameStats, RunSpreadAndHeadline)
{
    const std::vector<double> runs{10.0, 12.0, 9.0, 11.0, 10.5};
    const RunSpread r = SpreadOf(runs);
    EXPECT_EQ(r.runs, 5u);
    EXPECT_DOUBLE_EQ(r.median, 10.5);
    EXPECT_DOUBLE_EQ(r.min, 9.0);
    EXPECT_DOUBLE_EQ(r.max, 12.0);
    EXPECT_DOUBLE_EQ(r.percent, 3.0 / 10.5 * 100.0);
    EXPECT_DOUBLE_EQ(HeadlineMs(runs), 10.5);   // the median run
    EXPECT_DOUBLE_EQ(HeadlineMs({}), 0.0);
    // Turning times into rates swaps the ends: the slowest run, 12 ms, gives the low end of 83.3
    // fps, and the fastest, 9 ms, the high end of 111.1 fps.
    const FpsInterval range = RunRangeOf(r);
    EXPECT_DOUBLE_EQ(range.low, 1000.0 / 12.0);
    EXPECT_DOUBLE_EQ(range.high, 1000.0 / 9.0);
}

// A result file as bench or suite writes it, with the figures --compare reads.
struct SceneRow {
    const char* name;
    // One median frame time in milliseconds for each run of the scene.
    std::vector<double> runMs;
};
std::string ResultText(int schema, const char* command, const std::vector<SceneRow>& scenes)
{
    nlohmann::ordered_json doc{{"schema", schema}, {"command", command}, {"scenes", nlohmann::ordered_json::array()}};
    for (const SceneRow& s : scenes) {
        nlohmann::ordered_json scene{{"name", s.name}};
        // Schema 1 keeps the medians as one flat array, the later schemas as one object per run.
        // There "runs" comes into being with the first push_back, so a scene without runs would
        // have no such key at all.
        if (schema == 1) scene["run_median_ms"] = s.runMs;
        else
            for (double ms : s.runMs) scene["runs"].push_back({{"median_ms", ms}});
        doc["scenes"].push_back(scene);
    }
    return doc.dump();
}

// Writes the text, reads it back through the real reader and deletes the file. The checks are
// EXPECT because ASSERT needs a function that returns void; after a failure the caller still gets
// a ResultFile, so its own checks go on to run.
ResultFile ReadWritten(const std::string& name, const std::string& text)
{
    const std::string path = TempPath(name);
    EXPECT_TRUE(WriteFile(path, text)) << path;
    std::string error;
    ResultFile file;
    EXPECT_TRUE(ReadResultFile(path, &file, &error)) << error;
    std::remove(path.c_str());
    return file;
}

// The new side of a comparison, built in memory. Just the run medians are set and the other
// figures keep their defaults, so the verdicts in these tests rest on the medians.
SceneFigures Measured(const char* name, const std::vector<double>& runMs)
{
    SceneFigures f;
    f.name = name;
    for (double ms : runMs) {
        RunFigures r;
        r.medianMs = ms;
        f.runs.push_back(r);
    }
    return f;
}

// Every schema reads alike: scenes matched by name, those in one result only
// listed, the score judged over the scenes in both when both are suites.
TEST(Compare, FilesOfEverySchema)
{
    std::vector<double> base;
    // Ten runs cycling through 10.000 to 10.003 ms: a spread of about 0.03 %, tiny beside the
    // changes made below, so the expected verdicts are clear.
    for (int i = 0; i < 10; i++) base.push_back(10.0 + 0.001 * double(i % 4));
    std::vector<double> faster, slower;
    // Frame times are scaled, so speed moves the other way: time / 1.5 is a speed ratio of 1.5,
    // and time * 1.6 is a ratio of 1 / 1.6 = 0.625.
    for (double v : base) faster.push_back(v / 1.5), slower.push_back(v * 1.6);
    // "new" has no partner in the old file and "gone", written below, has none here. Both must be
    // listed and kept out of the rows and the score.
    const std::vector<SceneFigures> now{Measured("same", base), Measured("faster", faster), Measured("slower", slower),
                                        Measured("new", base)};
    for (int schema : {1, 2, 3}) {
        SCOPED_TRACE(schema);
        const ResultFile older =
            ReadWritten("old.json", ResultText(schema, "suite",
                                               {{"same", base}, {"faster", base}, {"slower", base}, {"gone", base}}));
        EXPECT_EQ(older.schema, schema);
        const Comparison c = CompareWithFile(now, true, older, "old.json", DefaultMinimumEffect);
        EXPECT_EQ(c.rule.decisions, 4u);   // three scenes and the score
        ASSERT_EQ(c.rows.size(), 3u);
        const Verdict verdicts[] = {Verdict::Same, Verdict::Faster, Verdict::Slower};
        for (size_t i = 0; i < 3; i++) EXPECT_EQ(c.rows[i].estimate.verdict, verdicts[i]) << c.rows[i].name;
        EXPECT_NEAR(c.rows[1].estimate.ratio, 1.5, 1e-9);
        EXPECT_EQ(c.onlyNew, std::vector<std::string>{"new"});
        EXPECT_EQ(c.onlyOld, std::vector<std::string>{"gone"});
        ASSERT_TRUE(c.hasScore);
        // The score is the geometric mean of the matched scenes' ratios: the cube root of 1 * 1.5
        // * 0.625 = 0.9375, about 0.979.
        EXPECT_NEAR(c.score.estimate.ratio, std::cbrt(1.5 / 1.6), 1e-9);
        // The score itself lost only about 2 %, so one scene past the limit is enough for a yes,
        // whatever the others gained.
        EXPECT_TRUE(SlowerThan(c, 37.0));   // "slower" lost 37.5 %
        EXPECT_FALSE(SlowerThan(c, 38.0));
        // The new side is still flagged as a suite and a scene still matches, but the old file's
        // command is bench, so there must be no score.
        const Comparison benchFile =
            CompareWithFile(now, true, ReadWritten("bench.json", ResultText(schema, "bench", {{"same", base}})), "b",
                            DefaultMinimumEffect);
        EXPECT_FALSE(benchFile.hasScore);
    }
}

TEST(Compare, BadFilesNameTheFileAndTheFault)
{
    struct Case {
        const char* name;
        const char* text;
        const char* fault;
    };
    // The texts fail at ever deeper levels, from the syntax to a single run. "noschema.json" also
    // lacks a command and a scene list, so the missing schema has to be reported ahead of those.
    // The last two have a named scene without run medians, in the form each schema would hold
    // them; the message counts scenes from 1.
    const Case cases[] = {
        {"notjson.json", "fps 12\n", "is not JSON"},
        {"array.json", "[1, 2]", "not a result object"},
        {"noschema.json", "{\"fps\": 12, \"scene\": {}}", "has no \"schema\""},
        {"schema4.json", "{\"schema\": 4, \"command\": \"bench\", \"scenes\": []}", "is of schema 4"},
        {"render.json", "{\"schema\": 2, \"command\": \"render\", \"scenes\": []}", "not a result of bench or suite"},
        {"noscenes.json", "{\"schema\": 2, \"command\": \"suite\"}", "has no \"scenes\" list"},
        {"noruns1.json", "{\"schema\": 1, \"command\": \"suite\", \"scenes\": [{\"name\": \"a\", \"fps_median\": 3}]}",
         "scene 1 lacks"},
        {"noruns2.json", "{\"schema\": 2, \"command\": \"suite\", \"scenes\": [{\"name\": \"a\", \"runs\": [{}]}]}",
         "scene 1 lacks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        ASSERT_TRUE(WriteFile(path, c.text)) << path;
        std::string error;
        ResultFile file;
        EXPECT_FALSE(ReadResultFile(path, &file, &error));
        // The message must quote the path as well as the fault, so that a user comparing several
        // files can tell which one is meant.
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        std::remove(path.c_str());
    }
    ResultFile file;
    std::string error;
    EXPECT_FALSE(ReadResultFile("/nonexistent/old.json", &file, &error));
    // The whole message is compared, including the system's own text for a missing file.
    EXPECT_EQ(error, "cannot read \"/nonexistent/old.json\": No such file or directory");
}

// A baseline build's run as its bench --json prints it, of either schema.
TEST(Compare, BaselineRunOfEitherSchema)
{
    // Both texts describe the same run, 50 frames in 400 ms, which is 125 fps. Schema 1 has the
    // run's figures at the top level, with the rate as "fps" and the median in the scene; schema 2
    // has them all in the run object, with the rate as "window_rate_fps".
    const std::string schema1 =
        R"({"schema":1,"command":"bench","frames":50,"elapsed_ms":400,"fps":125.0,"faces_last_frame":9,)"
        R"("faces_per_frame":8.5,"scenes":[{"name":"s","run_median_ms":[7.5]}]})";
    const std::string schema2 =
        R"({"schema":2,"command":"bench","scenes":[{"name":"s","runs":[{"frames":50,"elapsed_ms":400,)"
        R"("median_ms":7.5,"window_rate_fps":125.0,"faces_last_frame":9,"faces_per_frame":8.5}]}]})";
    for (const std::string& text : {schema1, schema2}) {
        RunFigures run;
        std::string error;
        ASSERT_TRUE(ReadBenchRun(text, &run, &error)) << error;
        // Exact comparison is fine here: 7.5, 125 and 8.5 have exact binary forms, so parsing
        // brings no rounding.
        EXPECT_EQ(run.medianMs, 7.5);
        EXPECT_EQ(run.frames, 50);
        EXPECT_EQ(run.elapsedMs, 400);
        EXPECT_EQ(run.windowRateFps, 125.0);
        EXPECT_EQ(run.lastFaces, 9u);
        EXPECT_EQ(run.facesPerFrame, 8.5);
    }
    RunFigures run;
    std::string error;
    // Two ways to fail: output that is not JSON at all, and a well-formed result whose run has no
    // median.
    EXPECT_FALSE(ReadBenchRun("pelvaro-cli 0.9", &run, &error));
    EXPECT_FALSE(ReadBenchRun(R"({"schema":2,"command":"bench","scenes":[{"name":"s","runs":[{}]}]})", &run, &error));
    EXPECT_NE(error.find("median frame time"), std::string::npos) << error;
}

// Every round runs every scene once, in an order of its own that the seed replays.
TEST(Session, RoundOrderIsAPermutationTheSeedReplays)
{
    std::set<std::vector<size_t>> orders;
    for (int round = 1; round <= 6; round++) {
        std::vector<size_t> order = RoundOrder(13, 12345, round);
        EXPECT_EQ(order, RoundOrder(13, 12345, round));
        // Must come before the sort: sorted, all six orders would be 0..12 and the set would hold
        // a single entry.
        orders.insert(order);
        std::sort(order.begin(), order.end());
        // Sorted, a permutation of 13 scenes is exactly 0, 1, ... 12; a scene run twice or left
        // out would break the match at some index.
        for (size_t i = 0; i < order.size(); i++) EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(orders.size(), 6u);
    EXPECT_NE(RoundOrder(13, 12345, 1), RoundOrder(13, 54321, 1));
}

// Real runs without drawing: every round runs every scene once, on the CPUs in
// turn, each run with the machine probe made just before it.
TEST(Session, EveryRoundRunsEverySceneOnTheCpusInTurnWithAProbe)
{
    SceneOptions one;
    one.layout = 1;
    MeasureOptions m;
    m.frames = 3;
    m.noDraw = true;
    const std::vector<SessionScene> scenes{{"a", one, m}, {"b", one, m}, {"c", one, m}};
    SessionOptions o;
    o.rounds = 3;
    o.seed = 5;
    SessionResult result;
    std::string error;
    ASSERT_TRUE(RunSession(scenes, o, nullptr, &result, &error)) << error;
    EXPECT_EQ(result.rounds, 3);
    EXPECT_EQ(result.pairing, Pairing::None);
    const std::vector<int> cpus = AllowedCpus();
    // The results are indexed by the scene's place in the list given and then by round, not by the
    // shuffled order in which the runs were made.
    for (size_t i = 0; i < scenes.size(); i++) {
        ASSERT_EQ(result.own[i].size(), 3u);
        for (size_t k = 0; k < 3; k++) {
            const RunFigures& r = result.own[i][k].figures;
            EXPECT_EQ(r.round, int(k) + 1);
            EXPECT_EQ(r.frames, 3);
            EXPECT_TRUE(std::isfinite(r.probeMs) && r.probeMs > 0.0) << r.probeMs;
            // Without a list of CPUs there is nothing to expect, and the modulo below would divide
            // by zero.
            if (!cpus.empty()) {
                // The CPU moves on by one with each scene and each round. With four CPUs, round 1
                // puts the scenes on entries 1, 2 and 3, and round 2 on entries 2, 3 and 0, so a
                // scene is not tied to one CPU.
                EXPECT_EQ(r.cpu, cpus[(size_t(r.round) + i) % cpus.size()]);
            }
        }
        EXPECT_TRUE(result.baseline[i].empty());
    }
}

// The suite's plan as its help gives it: 13 scenes and one per model; 100
// frames for "1000 Objects" and models, 400 for the small layouts, a tenth
// with --quick, half against a baseline; at least 6 rounds filling three
// quarters of 170 s (3 in 8 s with --quick), exactly --repeat N; 120 pairs in
// 12 blocks against a baseline (6 in 2 with --quick), 12 process rounds (3).
TEST(Suite, PlanHasTheDocumentedScenesFramesAndRounds)
{
    struct Case {
        const char* what;
        SuiteSettings settings;
        size_t scenes;
        int bigFrames, smallFrames, bigWarmup, smallWarmup;
        int rounds, processRounds, blocks;
        double fillSeconds;   // more rounds while they fit; 0: the rounds are all there is
        double capSeconds;    // each run's share of this for the rounds planned caps it; 0: no cap
    };
    SuiteSettings quick, repeat, baseline, quickBaseline, frames;
    quick.quick = true;
    repeat.repeat = 4;
    baseline.baseline = quickBaseline.baseline = "other/pelvaro-cli";
    quickBaseline.quick = true;
    frames.frames = 7;
    frames.models = {"a.3ds", "b.3ds"};
    // A fixed --repeat turns filling off but keeps the cap on each run, while a frame count of the
    // user's own turns off both and applies to big and small scenes alike. A baseline halves the
    // measured frames (100 to 50, or 10 to 5 with --quick) but not the warmup.
    const Case cases[] = {
        {"default", SuiteSettings{}, 13, 100, 400, 20, 40, 6, 0, 12, 127.5, 127.5},
        {"--quick", quick, 13, 10, 40, 2, 4, 3, 0, 2, 6.0, 6.0},
        {"--repeat 4", repeat, 13, 100, 400, 20, 40, 4, 0, 12, 0.0, 127.5},
        {"--baseline", baseline, 13, 50, 200, 20, 40, 120, 12, 12, 0.0, 0.0},
        {"--quick --baseline", quickBaseline, 13, 5, 20, 2, 4, 6, 3, 2, 0.0, 0.0},
        {"--frames 7 and two models", frames, 15, 7, 7, 20, 40, 6, 0, 12, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BenchmarkOptions b = SuiteBenchmark(c.settings);
        EXPECT_EQ(b.session.rounds, c.rounds);
        // The options stored with the result must state the same round count that the session is
        // planned with.
        EXPECT_EQ(b.options.at("repeat"), c.rounds);
        EXPECT_EQ(b.session.processRounds, c.processRounds);
        EXPECT_EQ(b.session.blocks, c.blocks);
        EXPECT_DOUBLE_EQ(b.session.fillSeconds, c.fillSeconds);
        // Filling needs an upper bound of 30 rounds, or very fast scenes would go on adding them;
        // a plan that doesn't fill has 0 here.
        EXPECT_EQ(b.session.maxRounds, c.fillSeconds > 0.0 ? 30 : 0);
        EXPECT_NE(b.session.seed, 0u);
        const std::vector<SessionScene> scenes = SuiteScenes(c.settings, b.session.rounds);
        ASSERT_EQ(scenes.size(), c.scenes);
        for (const SessionScene& s : scenes) {
            SCOPED_TRACE(s.name);
            const bool big = s.scene.layout == 1000 || !s.scene.model.empty();
            EXPECT_TRUE(s.scene.rotate);
            EXPECT_EQ(s.measure.frames, big ? c.bigFrames : c.smallFrames);
            EXPECT_EQ(s.measure.warmup, big ? c.bigWarmup : c.smallWarmup);
            // The cap is shared evenly among all planned runs: by default 127.5 s / (13 scenes * 6
            // rounds) is about 1.63 s a run, and with --quick 6 s / (13 * 3) is about 0.15 s.
            EXPECT_DOUBLE_EQ(s.measure.maxRunSeconds, c.capSeconds / double(c.scenes * size_t(c.rounds)));
        }
    }
}

// A worker command line reads back, through the parser the worker reads it
// with, as the words it was made of; what a line cannot carry is refused.
TEST(Session, WorkerCommandLineReadsBackAsItsWords)
{
    struct Case {
        std::vector<std::string> words;
        bool carried;
    };
    // Spaces, apostrophes and even an empty word must survive: an empty one written without quotes
    // would vanish from the line and shift the words after it. A double quote or a line break is
    // refused.
    const Case cases[] = {
        {{"scene", "0", "--layout", "10", "--rotate"}, true},
        {{"--model", "/models/a b.3ds", "--fit"}, true},
        {{"--model", "'quoted'.3ds"}, true},
        {{"--model", "it's here.3ds"}, true},
        {{"--color", ""}, true},
        {{"--model", "say \"hi\".3ds"}, false},
        {{"--model", "a\nb.3ds"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        std::string line, error;
        ASSERT_EQ(WorkerCommandLine(c.words, &line, &error), c.carried) << error;
        if (c.carried) EXPECT_EQ(CLI::detail::split_up(line), c.words) << line;
        else EXPECT_NE(error.find(c.words.back()), std::string::npos) << error;
    }
}

// The plot points into the caller's vector and doesn't own the frame times, so the vector must
// outlive the plot and not grow meanwhile. It is expected to be empty on entry, since the values
// are appended.
FramePlot SampleFramePlot(std::vector<double>& frames)
{
    // A sawtooth from 10.0 to 14.8 ms with one spike: frame 150 has 150 % 17 = 14, so it is 10 +
    // 4.2 + 40 = 54.2 ms.
    for (int i = 0; i < 300; i++) frames.push_back(10.0 + (i % 17) * 0.3 + (i == 150 ? 40.0 : 0.0));
    FramePlot plot;
    plot.title = "1000 Objects, dodecahedron, flat";
    plot.subtitle = "test machine";
    // Taken after the last push_back, as growing the vector could move its storage.
    plot.frameMs = frames.data();
    plot.count = frames.size();
    const SeriesSummary s = Summarize(frames);
    plot.medianMs = s.median;
    plot.p95Ms = s.p95;
    // The shares add up to 100 %.
    const double shares[StageLineCount] = {5, 2, 1, 1, 3, 8, 80};
    std::copy(std::begin(shares), std::end(shares), plot.sharePercent);
    return plot;
}

SuitePlot SampleSuitePlot()
{
    SuitePlot plot;
    plot.title = "suite";
    plot.subtitle = "test machine";
    // Names, rates and range ends are parallel lists: entry i of each belongs to the same scene,
    // with low <= fps <= high.
    plot.names = {"1000 Objects, flat", "10 Objects, flat", "1 Object, gouraud"};
    plot.fps = {90, 2000, 4000};
    plot.low = {85, 1800, 3900};
    plot.high = {95, 2100, 4200};
    plot.score = 800;
    return plot;
}

// Each format opens as that format, PlotWidth x PlotHeight.
void ExpectPlotFile(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    switch (PlotFormatOf(path)) {
    case PlotFormat::Png: {
        int w = 0, h = 0, channels = 0;
        // stbi_info reads the image's header without decoding its pixels. A failed ASSERT leaves
        // just this function, so the caller goes on to its next file.
        ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &channels)) << path;
        EXPECT_EQ(w, PlotWidth);
        EXPECT_EQ(h, PlotHeight);
        break;
    }
    case PlotFormat::Svg:
        // rfind with position 0 can match only at the very start, so this tests a prefix without
        // searching the whole file.
        EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
        EXPECT_NE(bytes.find("<svg"), std::string::npos);
        EXPECT_NE(bytes.find("width=\"1000pt\" height=\"600pt\""), std::string::npos);
        // The closing tag shows that the document was written through to its end.
        EXPECT_NE(bytes.find("</svg>"), std::string::npos);
        break;
    case PlotFormat::Pdf:
        EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
        // The page size is read by the external pdfinfo tool, which must be installed. Its error
        // output is merged in so that a failure message shows why. The path stands in single
        // quotes for the shell, so it must not contain one.
        EXPECT_NE(CommandOutput("pdfinfo '" + path + "' 2>&1").find(" 1000 x 600 pts"), std::string::npos)
            << CommandOutput("pdfinfo '" + path + "' 2>&1");
        break;
    default: FAIL() << path;
    }
}

TEST(Plot, EachFormatOpensAsItselfAtItsSize)
{
    std::vector<double> frames;
    const FramePlot frame = SampleFramePlot(frames);
    const SuitePlot suite = SampleSuitePlot();
    // The upper-case entry checks that the ending is matched without regard to case.
    for (const char* ext : {"png", "svg", "pdf", "PNG"}) {
        SCOPED_TRACE(ext);
        const std::string framePath = TempPath(std::string("frames.") + ext);
        const std::string suitePath = TempPath(std::string("suite.") + ext);
        std::string bytes, error;
        ASSERT_TRUE(DrawFramePlot(PlotFormatOf(framePath), frame, &bytes, &error)) << error;
        ASSERT_TRUE(WriteFile(framePath, bytes)) << framePath;
        ASSERT_TRUE(DrawSuitePlot(PlotFormatOf(suitePath), suite, &bytes, &error)) << error;
        ASSERT_TRUE(WriteFile(suitePath, bytes)) << suitePath;
        ExpectPlotFile(framePath);
        ExpectPlotFile(suitePath);
        std::remove(framePath.c_str());
        std::remove(suitePath.c_str());
    }
    std::string bytes, error;
    // An unknown ending and a name with no ending both map to Unknown, and drawing must then
    // refuse with a message that lists the endings it accepts.
    EXPECT_EQ(PlotFormatOf("plot.gif"), PlotFormat::Unknown);
    EXPECT_EQ(PlotFormatOf("plot"), PlotFormat::Unknown);
    EXPECT_FALSE(DrawFramePlot(PlotFormat::Unknown, frame, &bytes, &error));
    EXPECT_NE(error.find("must end in .png, .svg or .pdf"), std::string::npos) << error;
}

}   // namespace
