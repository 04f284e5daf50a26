// pelvaro-cli validate as a user runs it: how a difference is reported, the
// exit statuses, the table it writes. (The whole check against the built-in
// table is its own CTest test, cli_validate.) Each run here takes a few cases
// only.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/CliRunner.h"

namespace {

class Validate : public ::testing::Test {
protected:
    TestFolder Folder;
    const std::string Dir = Folder.Path();
    std::string Table;   // the repository's table of expected digests

    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::is_directory(Dir)) << Dir;
        Table = ReadFile(std::string(PELVARO_SOURCE_DIR) + "/validate/digests.txt");
        ASSERT_NE(Table.find("\n10-flat "), std::string::npos);
    }
    // validate with args (plain words and single-quoted paths); standard
    // output goes to out when one is given.
    RunResult Cli(const std::string& args, const std::string& out = "") { return RunCli("validate " + args, out); }

    // The table with words of the named case's line replaced (word 0 is the
    // name, 1 frames, 2 every, 3 the run digest, 4.. the checkpoints), or
    // without that line when no word is given. Written to a file; its path.
    std::string Altered(const std::string& name, const std::map<int, std::string>& words)
    {
        std::istringstream in(Table);
        std::string text;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(name + " ", 0) == 0) {
                if (words.empty()) continue;
                std::istringstream split(line);
                std::string w, rebuilt;
                for (int i = 0; split >> w; i++) rebuilt += (i ? " " : "") + (words.count(i) ? words.at(i) : w);
                line = rebuilt;
            }
            text += line + "\n";
        }
        const std::string path = Dir + "/altered.txt";
        EXPECT_TRUE(WriteFile(path, text)) << path;
        return path;
    }
};

const std::string Other = "0123456789abcdef";   // a digest no case has

TEST_F(Validate, ADifferingCheckpointNamesTheFirstFramesThatDifferAndExits1)
{
    const std::string table = Altered("10-flat", {{5, Other}});   // the second checkpoint: frames 43-84
    RunResult run = Cli("--case 10-flat --case 3ds-two-objects --expected '" + table + "'");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("10-flat                                     504  DIFFERS: first in frames 43-84 "
                           "(frames 1-42 same)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("3ds-two-objects                               1  same bits\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 of 2 cases DIFFER"), std::string::npos) << run.out;

    run = Cli("--case 10-flat --case 3ds-two-objects --expected '" + table + "' --json");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.rfind("{", 0), 0u) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
    for (const char* part : {"\"name\":\"10-flat\"", "\"result\":\"differs\",\"first_differing_frames\":[43,84]",
                             "\"name\":\"3ds-two-objects\"", "\"result\":\"same\",\"first_differing_frames\":null",
                             "\"same\":1,\"differ\":1,\"all_same\":false"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST_F(Validate, EveryOtherKindOfMismatchAlsoExits1)
{
    struct Case {
        const char* what;
        const char* name;
        std::map<int, std::string> words;
        const char* row;
    };
    const Case cases[] = {
        {"the first checkpoint", "1-gouraud", {{4, Other}}, "DIFFERS: first in frames 1-42\n"},
        {"the run digest alone", "1-gouraud", {{3, Other}}, "DIFFERS: the run's digest (every checkpoint the same)\n"},
        {"the only digest of a file", "3ds-damaged", {{4, Other}}, "DIFFERS: first in frame 1\n"},
        {"other frames", "1-gouraud", {{1, "252"}, {2, "21"}}, "DIFFERS: the table has 252 frames, checked every 21\n"},
        {"no line", "1-gouraud", {}, "DIFFERS: not in the table\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = Cli(std::string("--case ") + c.name + " --expected '" + Altered(c.name, c.words) + "'");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find(c.row), std::string::npos) << run.out;
    }
}

TEST_F(Validate, UsageErrorsExit2AndSayWhy)
{
    ASSERT_TRUE(WriteFile(Dir + "/short.txt", "# a comment\n\n10-flat 504 42 0123456789abcdef 0123456789abcdef\n"));
    struct Case {
        const char* what;
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"a line with too few checkpoints", "--expected '" + Dir + "/short.txt'",
         "short.txt, line 3: expected 12 checkpoint digests, found 1"},
        {"a table that is not there", "--expected '" + Dir + "/none.txt'", "none.txt"},
        {"an unknown case", "--case 10-flatt", "no case is named \"10-flatt\""},
        {"an unknown option", "--frames 3", "--frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = Cli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// The cases run replace their lines, every other line stays: re-recording the
// altered case gives back the repository's table exactly.
TEST_F(Validate, WriteExpectedRecordsTheCasesRunAndKeepsTheOtherLines)
{
    const std::string written = Dir + "/written.txt";
    const RunResult run =
        Cli("--case 10-flat --expected '" + Altered("10-flat", {{6, Other}}) + "' --write-expected '" + written + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("DIFFERS: first in frames 85-126"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("1 cases run, 1 of them changed"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(written), Table);
}

TEST_F(Validate, AWriteThatFailsExits1NamingTheFile)
{
    const RunResult run = Cli("--case 3ds-two-objects --write-expected /dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write \"/dev/full\": No space left on device"), std::string::npos) << run.err;

    const RunResult shown = Cli("--case 3ds-two-objects", "/dev/full");
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.err.find("standard output: No space left on device"), std::string::npos) << shown.err;
}

}   // namespace
