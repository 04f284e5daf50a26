// The figures behind bench and suite: statistics on known series, compare
// verdicts on result files written here, plots read back as their format.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "figures/Compare.h"
#include "figures/FrameStats.h"
#include "figures/Plot.h"
#include "figures/Results.h"
#include "tests/support/Files.h"

namespace {

TEST(FrameStats, KnownSeries)
{
    struct Case {
        std::vector<double> values;
        double median, mean, p95, p99, min, max, stddev;
    };
    std::vector<double> hundred;   // 1..100: nearest rank p95 is the 95th value
    for (int i = 100; i >= 1; i--) hundred.push_back(i);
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
        EXPECT_NEAR(s.stddev, c.stddev, 1e-12);
    }
}

TEST(FrameStats, RunSpreadAndIntervals)
{
    const RunSpread r = SpreadOf({10.0, 12.0, 9.0, 11.0, 10.5});
    EXPECT_EQ(r.runs, 5u);
    EXPECT_DOUBLE_EQ(r.median, 10.5);
    EXPECT_DOUBLE_EQ(r.min, 9.0);
    EXPECT_DOUBLE_EQ(r.max, 12.0);
    EXPECT_DOUBLE_EQ(r.percent, 3.0 / 10.5 * 100.0);
    const FpsInterval several = IntervalOf(r, SeriesSummary{});
    EXPECT_DOUBLE_EQ(several.low, 1000.0 / 12.0);
    EXPECT_DOUBLE_EQ(several.high, 1000.0 / 9.0);
    const FpsInterval one = IntervalOf(SpreadOf({4.0}), Summarize({2.0, 4.0, 5.0, 8.0}));   // p25 2, p75 5
    EXPECT_DOUBLE_EQ(one.low, 200.0);
    EXPECT_DOUBLE_EQ(one.high, 500.0);
}

// A result file as bench or suite writes it, with the figures --compare reads.
struct SceneRow {
    const char* name;
    double fps, low, high;
};
std::string ResultText(const char* command, const std::vector<SceneRow>& scenes, const SceneRow* score = nullptr)
{
    nlohmann::ordered_json doc{{"schema", 1}, {"command", command}, {"scenes", nlohmann::ordered_json::array()}};
    for (const SceneRow& s : scenes)
        doc["scenes"].push_back({{"name", s.name}, {"fps_median", s.fps}, {"fps_low", s.low}, {"fps_high", s.high}});
    if (score != nullptr) doc["score"] = {{"score", score->fps}, {"fps_low", score->low}, {"fps_high", score->high}};
    return doc.dump();
}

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

TEST(Compare, VerdictsFromTheRunsSpreads)
{
    const SceneRow oldScore{"score", 100, 95, 105}, newScore{"score", 130, 120, 140};
    // clang-format off
    const ResultFile older = ReadWritten("old.json", ResultText("suite", {{"same", 100, 95, 105},
                                                                          {"faster", 100, 98, 102},
                                                                          {"slower", 100, 98, 102},
                                                                          {"overlap", 100, 90, 110},
                                                                          {"gone", 50, 49, 51}}, &oldScore));
    const ResultFile newer = ReadWritten("new.json", ResultText("suite", {{"same", 101, 96, 104},
                                                                          {"faster", 110, 108, 112},
                                                                          {"slower", 80, 78, 97.9},
                                                                          {"overlap", 130, 109, 150},   // +30 %, yet touching
                                                                          {"new", 10, 9, 11}}, &newScore));
    // clang-format on
    const Comparison c = Compare(newer, older);
    struct Expected {
        const char* name;
        Verdict verdict;
        double ratio;
    };
    const Expected expected[] = {{"same", Verdict::Same, 1.01},
                                 {"faster", Verdict::Faster, 1.1},
                                 {"slower", Verdict::Slower, 0.8},
                                 {"overlap", Verdict::Same, 1.3}};
    ASSERT_EQ(c.rows.size(), std::size(expected));
    for (size_t i = 0; i < c.rows.size(); i++) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(c.rows[i].name, expected[i].name);
        EXPECT_EQ(c.rows[i].verdict, expected[i].verdict);
        EXPECT_NEAR(c.rows[i].ratio, expected[i].ratio, 1e-12);
    }
    EXPECT_EQ(c.onlyNew, std::vector<std::string>{"new"});
    EXPECT_EQ(c.onlyOld, std::vector<std::string>{"gone"});
    ASSERT_TRUE(c.hasScore);
    EXPECT_EQ(c.score.verdict, Verdict::Faster);
    EXPECT_TRUE(SlowerThan(c, 19.0));   // "slower" lost 20 %
    EXPECT_FALSE(SlowerThan(c, 20.0));
    const Comparison noScore = Compare(ReadWritten("bench.json", ResultText("bench", {{"same", 100, 95, 105}})), older);
    EXPECT_FALSE(noScore.hasScore);
    EXPECT_EQ(noScore.rows.size(), 1u);
}

TEST(Compare, BadFilesNameTheFileAndTheFault)
{
    struct Case {
        const char* name;
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"notjson.json", "fps 12\n", "is not JSON"},
        {"array.json", "[1, 2]", "not a result object"},
        {"noschema.json", "{\"fps\": 12, \"scene\": {}}", "has no \"schema\""},
        {"schema2.json", "{\"schema\": 2, \"command\": \"bench\", \"scenes\": []}", "is of schema 2"},
        {"render.json", "{\"schema\": 1, \"command\": \"render\", \"scenes\": []}", "not a result of bench or suite"},
        {"noscenes.json", "{\"schema\": 1, \"command\": \"suite\"}", "has no \"scenes\" list"},
        {"nofps.json", "{\"schema\": 1, \"command\": \"suite\", \"scenes\": [{\"name\": \"a\"}]}", "scene 1 lacks"},
        {"badscore.json", "{\"schema\": 1, \"command\": \"suite\", \"scenes\": [], \"score\": 3}", "score without"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        ASSERT_TRUE(WriteFile(path, c.text)) << path;
        std::string error;
        ResultFile file;
        EXPECT_FALSE(ReadResultFile(path, &file, &error));
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        std::remove(path.c_str());
    }
    ResultFile file;
    std::string error;
    EXPECT_FALSE(ReadResultFile("/nonexistent/old.json", &file, &error));
    EXPECT_EQ(error, "cannot read \"/nonexistent/old.json\": No such file or directory");
}

FramePlot SampleFramePlot(std::vector<double>& frames)
{
    for (int i = 0; i < 300; i++) frames.push_back(10.0 + (i % 17) * 0.3 + (i == 150 ? 40.0 : 0.0));
    FramePlot plot;
    plot.title = "1000 Objects, dodecahedron, flat";
    plot.subtitle = "test machine";
    plot.frameMs = frames.data();
    plot.count = frames.size();
    const SeriesSummary s = Summarize(frames);
    plot.medianMs = s.median;
    plot.p95Ms = s.p95;
    const double shares[StageLineCount] = {5, 2, 1, 1, 3, 8, 80};
    std::copy(std::begin(shares), std::end(shares), plot.sharePercent);
    return plot;
}

SuitePlot SampleSuitePlot()
{
    SuitePlot plot;
    plot.title = "suite";
    plot.subtitle = "test machine";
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
        ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &channels)) << path;
        EXPECT_EQ(w, PlotWidth);
        EXPECT_EQ(h, PlotHeight);
        break;
    }
    case PlotFormat::Svg:
        EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
        EXPECT_NE(bytes.find("<svg"), std::string::npos);
        EXPECT_NE(bytes.find("width=\"1000pt\" height=\"600pt\""), std::string::npos);
        EXPECT_NE(bytes.find("</svg>"), std::string::npos);
        break;
    case PlotFormat::Pdf:
        EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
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
    EXPECT_EQ(PlotFormatOf("plot.gif"), PlotFormat::Unknown);
    EXPECT_EQ(PlotFormatOf("plot"), PlotFormat::Unknown);
    EXPECT_FALSE(DrawFramePlot(PlotFormat::Unknown, frame, &bytes, &error));
    EXPECT_NE(error.find("must end in .png, .svg or .pdf"), std::string::npos) << error;
}

}   // namespace
