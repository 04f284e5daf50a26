// pelvaro-cli's first words to a new user, as they run it: --version, the
// version again at the head of --help, and what render says of a view it
// cannot draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/CliRunner.h"

namespace {

// "pelvaro-cli 1.2.3\n" or "pelvaro-cli 1.2.3 (git 4625e86-dirty)\n".
bool IsVersionLine(const std::string& text)
{
    unsigned major = 0, minor = 0, patch = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "pelvaro-cli %u.%u.%u%n", &major, &minor, &patch, &used) != 3) return false;
    const std::string rest = text.substr(size_t(used)), open = " (git ", close = ")\n";
    if (rest == "\n") return true;
    if (rest.size() <= open.size() + close.size() || rest.compare(0, open.size(), open) != 0 ||
        rest.compare(rest.size() - close.size(), close.size(), close) != 0)
        return false;
    const std::string commit = rest.substr(open.size(), rest.size() - open.size() - close.size());
    return commit.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz.-") == std::string::npos;
}

// One line: the program, its release and, built from a checkout, the commit.
TEST(CliUsage, VersionIsOneLineThatHelpBeginsWithToo)
{
    const RunResult version = RunCli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(IsVersionLine(version.out)) << version.out;
    EXPECT_FALSE(IsVersionLine("pelvaro-cli 1.0.0 (git 4625e86)\nmore\n"));
    EXPECT_FALSE(IsVersionLine("pelvaro-cli (git 4625e86)\n"));
    const RunResult help = RunCli("--help");
    EXPECT_EQ(help.status, 0);
    const std::string line = version.out.substr(0, version.out.size() - 1);
    EXPECT_EQ(help.out.rfind(line + ": ", 0), 0u) << help.out.substr(0, help.out.find('\n'));
    EXPECT_NE(help.out.find("--version"), std::string::npos);

    const RunResult full = RunCli("--version >/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "pelvaro-cli: cannot write standard output: No space left on device\n");
}

// The three-quarter view turns a model; without one there is nothing to turn.
TEST(CliUsage, RenderViewOtherThanFrontNeedsAModel)
{
    struct Case {
        const char* args;
        const char* err;   // its start
    };
    const Case cases[] = {
        {"render --view three-quarter --out /dev/null",
         "pelvaro-cli render: --view three-quarter shows a model: give it with --model FILE\n"},
        {"render --view side --model x.3ds --out /dev/null", "--view: side not in {front,three-quarter}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}   // namespace
