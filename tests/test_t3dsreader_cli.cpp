// pelvaro-cli trace as a user runs it: the real program, its exit status,
// standard output and standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "import3ds/T3dsreader.h"
#include "import3ds/T3dsChunkWriter.h"
#include "tests/support/TraceCapture.h"

using namespace chunks;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TraceCommand : public ::testing::Test {
protected:
    std::string Dir;

    void SetUp() override
    {
        Dir = ::testing::TempDir() + "pelvaro_cli_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("mkdir -p '" + Dir + "'").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }

    // args are put on a shell line as they stand: tests pass only plain words
    // and single-quoted paths.
    // Standard output goes to a file read back, or to stdoutPath (not read) when given.
    CliRun Cli(const std::string& args, const std::string& stdoutPath = "")
    {
        const std::string out = stdoutPath.empty() ? Dir + "/stdout" : stdoutPath, err = Dir + "/stderr";
        const std::string line = std::string("'") + PELVARO_CLI + "' " + args + " >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(line.c_str());
        return CliRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, stdoutPath.empty() ? Slurp(out) : "", Slurp(err)};
    }

    std::string Fixture(const Bytes& bytes)
    {
        const std::string path = Dir + "/box.3ds";
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
};

std::string TraceInProcess(const std::string& path)
{
    TraceCapture trace;
    T3DObject mesh;
    T3DSReader reader;
    reader.Load(path.c_str(), &mesh);
    return trace.Text();
}

const Bytes TwoObjects = MainFile(
    ObjectBlock("Box", TriMesh(VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}) + FaceList({{0, 1, 2, 7}}))) +
    ObjectBlock("Bad", TriMesh(VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}) + FaceList({{0, 1, 2, 7}, {0, 1, 9, 7}}))));

} // namespace

TEST_F(TraceCommand, PrintsTheReadersTraceAndExitsZero)
{
    const std::string path = Fixture(TwoObjects);
    const CliRun run = Cli("trace '" + path + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, TraceInProcess(path));
    EXPECT_EQ(run.out.rfind("Chunk type \"Main\", offset 0x0, size ", 0), 0u);
    EXPECT_EQ(run.err, "");
}

TEST_F(TraceCommand, TraceThatCannotBeWrittenIsExitOneAndOneLine)
{
    const std::string path = Fixture(TwoObjects);
    const CliRun run = Cli("trace '" + path + "'", "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pelvaro-cli trace: cannot write standard output: No space left on device\n");
}

TEST_F(TraceCommand, SummaryGoesToStandardErrorOnOneLine)
{
    const std::string path = Fixture(TwoObjects);
    const CliRun run = Cli("trace --summary '" + path + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, path + ": objects 2, meshes 2, vertices 6, faces 2, faces dropped 1, vertices dropped 0\n");
    EXPECT_EQ(run.out, TraceInProcess(path));
}

TEST_F(TraceCommand, UnopenableFileIsOneLineNamingFileAndReasonWithStatusOne)
{
    struct Case { std::string file; std::string reason; };
    const Case cases[] = {{Dir + "/missing.3ds", "No such file or directory"}, {Dir, "Is a directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun run = Cli("trace '" + c.file + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "pelvaro-cli trace: cannot open \"" + c.file + "\": " + c.reason + "\n");
    }
}

TEST_F(TraceCommand, UsageErrorsExitTwoAndHelpExplains)
{
    EXPECT_EQ(Cli("trace").status, 2);
    EXPECT_EQ(Cli("trace a.3ds b.3ds").status, 2);
    EXPECT_EQ(Cli("trace --frobnicate a.3ds").status, 2);
    const CliRun help = Cli("trace --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--summary"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("standard output"), std::string::npos) << help.out;
}
