// pelvaro-cli report as a user runs it: the real program over hand-made
// results of known figures (its Markdown and CSV compared as text, its chart
// opened as a picture), over bad files, and over two real bench runs.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <array>
#include <string>
#include <vector>

#include "results/Report.h"
#include "tests/support/CliRunner.h"
#include "tests/support/Json.h"

namespace {

// Three results of known figures. alpha: "before" 100 fps in every run,
// "after" 200, c.json (schema 1, no label) 250; beta: 500, 500 and 400; gamma
// only in "before". Runs that agree within each side make every interval a
// point, so the ratios and verdicts are exact.
std::string Scene2(const std::string& name, double ms)
{
    Json runs = Json::array();
    for (int i = 0; i < 10; i++) runs.push_back(Json{{"round", i + 1}, {"median_ms", ms}, {"fps", 1000.0 / ms}});
    return Json{{"name", name},
                {"fps", 1000.0 / ms},
                {"fps_slowest_run", 1000.0 / ms},
                {"fps_fastest_run", 1000.0 / ms},
                {"runs", runs}}
        .dump();
}

const std::string Before =
    R"({"schema":2,"command":"suite","version":"v1","label":"before","date":"2026-12-01T10:00:00Z",)"
    R"("machine":{"cpu_model":"Test CPU","cores":2,"gl_renderer":"llvmpipe","gl_version":"4.5",)"
    R"("build_type":"RelWithDebInfo"},"scenes":[)" +
    Scene2("alpha", 10.0) + "," + Scene2("beta", 2.0) + "," + Scene2("gamma", 1.0) + "]}";
const std::string After =
    R"({"schema":3,"command":"suite","version":"v2","label":"after","date":"2026-12-02T10:00:00Z",)"
    R"("scenes":[)" +
    Scene2("alpha", 5.0) + "," + Scene2("beta", 2.0) + "]}";
const std::string OldSchema =
    R"({"schema":1,"command":"suite","machine":{"cpu_model":"Old CPU","cores":4},"scenes":[)"
    R"({"name":"alpha","fps_median":250,"fps_low":240,"fps_high":260,"run_median_ms":[4,4,4,4,4,4,4,4,4,4]},)"
    R"({"name":"beta","fps_median":400,"fps_low":400,"fps_high":400,"run_median_ms":[2.5,2.5,2.5,2.5,2.5,2.5,2.5,2.5,2.5,2.5]}]})";

struct HandMade {
    TestFolder folder;
    std::string a = folder.Path("a.json"), b = folder.Path("b.json"), c = folder.Path("c.json");
    HandMade()
    {
        EXPECT_TRUE(WriteFile(a, Before));
        EXPECT_TRUE(WriteFile(b, After));
        EXPECT_TRUE(WriteFile(c, OldSchema));
    }
    std::string Args() const { return "'" + a + "' '" + b + "' '" + c + "'"; }
    // text with {a}, {b} and {c} replaced by the files' paths.
    std::string Fill(std::string text) const
    {
        for (const auto& [key, path] : {std::pair<std::string, std::string>{"{a}", a}, {"{b}", b}, {"{c}", c}})
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), path);
        return text;
    }
};

TEST(Report, ThreeResultsAsMarkdownAndCsv)
{
    HandMade files;
    const std::string md = files.folder.Path("r.md"), csv = files.folder.Path("r.csv");
    const RunResult run = RunCli("report " + files.Args() + " --out '" + md + "' --out '" + csv + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expected = files.Fill(R"(| scene | before (baseline) | after | c.json |
|:--|--:|--:|--:|
| alpha | 100.0 (100.0–100.0) | 200.0 (200.0–200.0) ×2.000 faster | 250.0 (240.0–260.0) ×2.500 faster |
| beta | 500.0 (500.0–500.0) | 500.0 (500.0–500.0) ×1.000 same within 3 % | 400.0 (400.0–400.0) ×0.800 slower |
| gamma | 1000.0 (1000.0–1000.0) | — | — |
| **score** | 223.6 (223.6–223.6) | 316.2 (316.2–316.2) ×1.414 faster | 316.2 (309.8–322.5) ×1.414 faster |

fps: each result's headline figure, the fps of its median run, and in brackets its slowest to its fastest run. ×: the ratio to before, the baseline, judged as --compare judges two results (every run, unpaired, each result's machine drift in the interval; the 6 ratios together at 99 %; a change under 3 % is "same"). —: the scene is missing from that result. score: the geometric mean over the 2 scenes in every result.

- **before** ({a}): suite; Test CPU, 2 cores; llvmpipe, OpenGL 4.5; RelWithDebInfo; pelvaro v1; 2026-12-01T10:00:00Z; the machine moved by +-0.0 % while it ran
- **after** ({b}): suite; pelvaro v2; 2026-12-02T10:00:00Z; the machine moved by +-0.0 % while it ran
- **c.json** ({c}): suite; Old CPU, 4 cores; the machine moved by +-0.0 % while it ran
)");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(ReadFile(md), expected);
    // Runs that agree within each side: every interval is a point, and p of
    // ten runs apart from ten is 2 / C(20, 10).
    EXPECT_EQ(
        ReadFile(csv),
        files.Fill(R"(scene,result,file,fps,fps_slowest_run,fps_fastest_run,runs,ratio,ratio_low,ratio_high,p,verdict
alpha,before,{a},100.000,100.000,100.000,10,,,,,baseline
alpha,after,{b},200.000,200.000,200.000,10,2.0000,2.0000,2.0000,0.0000,faster
alpha,c.json,{c},250.000,240.000,260.000,10,2.5000,2.5000,2.5000,0.0000,faster
beta,before,{a},500.000,500.000,500.000,10,,,,,baseline
beta,after,{b},500.000,500.000,500.000,10,1.0000,1.0000,1.0000,1.0000,same
beta,c.json,{c},400.000,400.000,400.000,10,0.8000,0.8000,0.8000,0.0000,slower
gamma,before,{a},1000.000,1000.000,1000.000,10,,,,,baseline
gamma,after,{b},,,,,,,,,missing
gamma,c.json,{c},,,,,,,,,missing
score,before,{a},223.607,223.607,223.607,20,,,,,baseline
score,after,{b},316.228,316.228,316.228,20,1.4142,1.4142,1.4142,0.0000,faster
score,c.json,{c},316.228,309.839,322.490,20,1.4142,1.4142,1.4142,0.0000,faster
)"));
}

// The chart of the same results: as tall as its layout says, each result's
// bars in the colour of its legend swatch, no bar where a scene is missing.
TEST(Report, ChartBarsWearTheirLegendColours)
{
    HandMade files;
    const std::string png = files.folder.Path("r.png");
    const RunResult run = RunCli("report " + files.Args() + " --baseline '" + files.b + "' --out '" + png + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("| after (baseline) |"), std::string::npos) << run.out;
    Report report;
    std::string error;
    ASSERT_TRUE(ReadReport({files.a, files.b, files.c}, 1, DefaultMinimumEffect, &report, &error)) << error;
    const ReportChartLayout layout = LayoutReportChart(ReportChartOf(report));
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, ReportChartWidth);
    EXPECT_EQ(h, layout.height);
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels + 3 * (size_t(y) * size_t(w) + size_t(x));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    ASSERT_EQ(layout.legend.size(), 3u);
    std::vector<std::array<int, 3>> colours;
    for (const ChartRect& swatch : layout.legend)
        colours.push_back(at(swatch.x + swatch.w / 2, swatch.y + swatch.h / 2));
    EXPECT_NE(colours[0], colours[1]);
    EXPECT_NE(colours[1], colours[2]);
    EXPECT_NE(colours[0], colours[2]);
    ASSERT_EQ(layout.bars.size(), 3u);   // alpha, beta, gamma
    for (size_t s = 0; s < layout.bars.size(); s++)
        for (size_t r = 0; r < 3; r++) {
            SCOPED_TRACE("scene " + std::to_string(s) + ", result " + std::to_string(r));
            const ChartRect& bar = layout.bars[s][r];
            if (s == 2 && r > 0) {   // gamma is missing from after and c.json
                EXPECT_EQ(bar.w, 0);
                for (int x = bar.x + 1; x < w; x++) ASSERT_NE(at(x, bar.y), colours[r]) << x;
                continue;
            }
            ASSERT_GT(bar.w, 2);
            EXPECT_EQ(at(bar.x + bar.w / 2, bar.y), colours[r]);
            EXPECT_EQ(at(bar.x + bar.w - 2, bar.y + bar.h - 1), colours[r]);
        }
    // A faster result's bar is longer: alpha's 100 < 200 < 250 fps.
    EXPECT_LT(layout.bars[0][0].w, layout.bars[0][1].w);
    EXPECT_LT(layout.bars[0][1].w, layout.bars[0][2].w);
    stbi_image_free(pixels);
}

// A bad file ends the report before anything is written; so does a bad
// option, as a usage error.
TEST(Report, BadFilesAndOptionsWriteNothing)
{
    HandMade files;
    const std::string md = files.folder.Path("r.md"), png = files.folder.Path("r.png");
    const std::string notJson = files.folder.Path("notjson.json"), schema9 = files.folder.Path("schema9.json"),
                      validate = files.folder.Path("validate.json"), missing = files.folder.Path("missing.json");
    ASSERT_TRUE(WriteFile(notJson, "fps 12\n"));
    ASSERT_TRUE(WriteFile(schema9, R"({"schema": 9, "command": "suite", "scenes": []})"));
    ASSERT_TRUE(WriteFile(validate, R"({"schema": 1, "command": "validate", "scenes": []})"));
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"'" + notJson + "'", 1, "pelvaro-cli report: \"" + notJson + "\" is not JSON\n"},
        {"'" + schema9 + "'", 1,
         "pelvaro-cli report: \"" + schema9 + "\" is of schema 9; this pelvaro-cli reads schemas 1 to 3\n"},
        {"'" + validate + "'", 1,
         "pelvaro-cli report: \"" + validate + "\" is not a result of bench or suite (command \"validate\")\n"},
        {"'" + missing + "'", 1, "pelvaro-cli report: cannot read \"" + missing + "\": No such file or directory\n"},
        {"--baseline 4", 2, "pelvaro-cli report: --baseline 4: there are 3 results (1 to 3)\n"},
        {"--baseline other.json", 2, "pelvaro-cli report: --baseline other.json: not one of the result files given\n"},
        {"--out '" + files.folder.Path("r.txt") + "'", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run =
            RunCli("report " + files.Args() + " " + c.args + " --out '" + md + "' --out '" + png + "'");
        EXPECT_EQ(run.status, c.status);
        if (!c.err.empty()) EXPECT_EQ(run.err, c.err);
        else EXPECT_NE(run.err, "");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(md));
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    const RunResult none = RunCli("report");
    EXPECT_EQ(none.status, 2);
}

// Two real bench runs drawn two ways side by side; the table bench exports
// itself is the report of its own result.
TEST(Report, TwoRealBenchRuns)
{
    TestFolder folder;
    const std::string perFace = folder.Path("per-face.json"), arrays = folder.Path("arrays.json"),
                      exported = folder.Path("exported.md"), csv = folder.Path("r.csv"), svg = folder.Path("r.svg");
    const std::string bench = "bench --frames 10 --repeat 2 --json ";
    ASSERT_EQ(RunCli(bench + "--draw per-face", perFace).status, 0);
    const RunResult second =
        RunCli(bench + "--draw arrays --label arrays --export-markdown '" + exported + "'", arrays);
    ASSERT_EQ(second.status, 0) << second.err;
    const RunResult run = RunCli("report '" + perFace + "' '" + arrays + "' --out '" + csv + "' --out '" + svg + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string scene = "10 Objects, dodecahedron, flat, moving camera";
    EXPECT_EQ(run.out.rfind("| scene | per-face.json (baseline) | arrays |\n|:--|--:|--:|\n| " + scene + " | ", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find(" undecided: too few runs |\n"), std::string::npos) << run.out;   // 2 runs a side
    EXPECT_EQ(run.out.find("**score**"), std::string::npos);                                     // one scene: no score
    EXPECT_NE(ReadFile(csv).find("\"" + scene + "\",arrays," + arrays + ","), std::string::npos) << ReadFile(csv);
    EXPECT_EQ(ReadFile(svg).rfind("<?xml", 0), 0u);
    // bench's own table is report's table of its one result, the file unnamed.
    const RunResult alone = RunCli("report '" + arrays + "'");
    ASSERT_EQ(alone.status, 0) << alone.err;
    std::string expected = alone.out;
    expected.erase(expected.find(" (" + arrays + ")"), arrays.size() + 3);
    EXPECT_EQ(ReadFile(exported), expected);
}

}   // namespace
