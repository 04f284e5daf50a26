// A comparison with another build as a user runs one: the worker command
// driven through a pipe, and bench and suite --baseline against this very
// build, through resident workers and through whole processes (the test's
// pelvaro-cli behind a script that hides its worker command, as an older
// build has none). No timing is asserted: the pairs only have to line up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/CliRunner.h"
#include "tests/support/Json.h"

namespace {

// The lines of text, each parsed as JSON.
std::vector<Json> JsonLines(const std::string& text)
{
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(ParseJson(line));
    return lines;
}

// A script that runs the test's pelvaro-cli; its --help leaves out the
// worker command (an older build) unless it fails in its worker instead.
std::string WrapperScript(const std::string& name, bool workerFails)
{
    const std::string path = TempPath(name);
    const std::string cli = std::string("'") + PELVARO_CLI + "'";
    std::string text = "#!/bin/sh\n";
    if (workerFails) text += "if [ \"$1\" = worker ]; then echo 'the worker broke' >&2; exit 7; fi\n";
    else text += "if [ \"$1\" = --help ]; then " + cli + " --help | grep -v '^  worker '; exit 0; fi\n";
    text += "exec " + cli + " \"$@\"\n";
    EXPECT_TRUE(WriteFile(path, text)) << path;
    chmod(path.c_str(), 0755);
    return path;
}

// Each command answered with one line: set-ups and turns with their
// figures, a failed command with an error line (and the worker goes on), and
// the end of the input ending it.
TEST(CliPairs, WorkerAnswersEachCommandWithOneLine)
{
    struct Case {
        const char* command;
        const char* error;   // null: answered with figures
    };
    const Case cases[] = {
        {"scene a --layout 10 --rotate --warmup 3 --color \"10,20,30\"", nullptr},
        {"run a 4", nullptr},
        {"run a 4", nullptr},
        {"scene n --layout 1 --no-draw", nullptr},
        {"run n 2", nullptr},
        {"run b 3", "no scene b"},
        {"run a 0", "FRAMES must be a whole number"},
        {"scene c --layout 7", "--layout"},
        {"frobnicate", "unknown command"},
    };
    const std::string input = TempPath("worker-input.txt");
    std::string text;
    for (const Case& c : cases) text += std::string(c.command) + "\n";
    ASSERT_TRUE(WriteFile(input, text));
    int status = -1;
    const std::string out =
        CommandOutput("cat '" + input + "' | '" + PELVARO_CLI + "' worker --pin-cpu 0 2>/dev/null", &status);
    EXPECT_EQ(status, 0);   // the end of the input ends it
    const std::vector<Json> answers = JsonLines(out);
    ASSERT_EQ(answers.size(), std::size(cases)) << out;
    for (size_t i = 0; i < answers.size(); i++) {
        SCOPED_TRACE(cases[i].command);
        const Json& a = answers[i];
        if (cases[i].error != nullptr) {
            ASSERT_TRUE(a.contains("error")) << a;
            EXPECT_NE(a["error"].get<std::string>().find(cases[i].error), std::string::npos) << a;
        } else if (a.contains("warmup_frames")) {
            EXPECT_GE(a["warmup_frames"].get<int>(), 1) << a;
            EXPECT_GT(a["warmup_median_ms"].get<double>(), 0.0) << a;
        } else {
            std::istringstream words(cases[i].command);
            std::string run, id;
            int frames = 0;
            words >> run >> id >> frames;
            EXPECT_EQ(a["scene"], id);
            EXPECT_EQ(a["frames"], frames) << a;
            EXPECT_GT(a["median_ms"].get<double>(), 0.0) << a;
            EXPECT_GT(a["faces_per_frame"].get<double>(), 0.0) << a;
        }
    }
    // quit is answered, and nothing after it.
    ASSERT_TRUE(WriteFile(input, "quit\nscene a --layout 1\n"));
    EXPECT_EQ(CommandOutput("'" + std::string(PELVARO_CLI) + "' worker <'" + input + "'", &status),
              "{\"quit\":true}\n");
    EXPECT_EQ(status, 0);
    std::remove(input.c_str());
}

// The same build as its own baseline: the pairs line up by round and CPU,
// both runs of a pair draw the same frames, which build goes first varies,
// and the number of pairs is the one planned. Workers go on along the camera
// path from turn to turn; whole processes draw the same frames every run.
TEST(CliPairs, BenchBaselinePairsLineUpInTurnsAndInProcesses)
{
    const std::string older = WrapperScript("older-pelvaro-cli", false);
    struct Case {
        const char* what;
        std::string baseline, repeat;
        size_t pairs;
        const char* pairing;
        size_t blocks;   // pairs of worker processes, each started afresh; 0: none
    };
    const Case cases[] = {
        {"workers", PELVARO_CLI, "", 96, "turns", 8},   // bench --baseline's default
        {"whole processes", older, "--repeat 8", 8, "processes", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = RunCli("bench --layout 10 --rotate --frames 3 --warmup 2 --seed 11 --json --baseline '" +
                                     c.baseline + "' " + c.repeat);
        ASSERT_EQ(run.status, 0) << run.err;
        const Json doc = ParseJson(run.out);
        EXPECT_EQ(doc["pairing"], c.pairing);
        EXPECT_EQ(doc["probe_version"], 1);
        EXPECT_EQ(doc["rounds"], c.pairs);
        const Json& scene = doc["scenes"][0];
        ASSERT_EQ(scene["runs"].size(), c.pairs);
        ASSERT_EQ(scene["baseline_runs"].size(), c.pairs);
        std::set<bool> ownFirst;
        std::set<double> faces;
        std::set<int> blocks;
        for (size_t k = 0; k < c.pairs; k++) {
            const Json &own = scene["runs"][k], &other = scene["baseline_runs"][k];
            EXPECT_EQ(own["round"], k + 1);
            EXPECT_EQ(other["round"], k + 1);
            EXPECT_EQ(own["cpu"], other["cpu"]);
            EXPECT_EQ(own["frames"], 3);
            EXPECT_EQ(other["frames"], 3);
            EXPECT_EQ(own["faces_per_frame"], other["faces_per_frame"]) << "pair " << k + 1;
            for (const Json* r : {&own, &other})
                EXPECT_TRUE((*r)["probe_ms"].is_number() && (*r)["probe_ms"] > 0) << *r;
            ownFirst.insert(own["start_seconds"] < other["start_seconds"]);
            EXPECT_EQ(own["block"], other["block"]);
            if (own["block"].is_number()) blocks.insert(own["block"].get<int>());
            faces.insert(own["faces_per_frame"].get<double>());
        }
        EXPECT_EQ(ownFirst.size(), 2u);   // each order occurs
        EXPECT_EQ(blocks.size(), c.blocks);
        EXPECT_EQ(faces.size() > 1, c.pairing == std::string("turns")) << faces.size() << " kinds of frames";
        EXPECT_EQ(doc["comparison"]["paired"], true);
    }
    std::remove(older.c_str());
}

// suite --quick --baseline takes its planned pairs of every scene, each turn
// the frames asked for; a baseline whose worker fails is named with its message.
TEST(CliPairs, SuiteBaselineTakesItsPlannedPairs)
{
    const std::string out = TempPath("pairs.json");
    const RunResult run =
        RunCli(std::string("suite --quick --frames 2 --seed 3 --baseline '") + PELVARO_CLI + "' --out '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json doc = ParseJson(ReadFile(out));
    EXPECT_EQ(doc["pairing"], "turns");
    EXPECT_EQ(doc["rounds"], 6);
    ASSERT_EQ(doc["scenes"].size(), 13u);
    for (const Json& scene : doc["scenes"]) {
        SCOPED_TRACE(scene["name"].dump());
        ASSERT_EQ(scene["runs"].size(), 6u);
        ASSERT_EQ(scene["baseline_runs"].size(), 6u);
        for (const Json& r : scene["runs"]) EXPECT_EQ(r["frames"], 2);
    }
    std::remove(out.c_str());

    const std::string broken = WrapperScript("broken-pelvaro-cli", true);
    const RunResult failed = RunCli("bench --frames 2 --baseline '" + broken + "'");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(broken + " worker: "), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("the worker broke"), std::string::npos) << failed.err;
    std::remove(broken.c_str());
}

}   // namespace
