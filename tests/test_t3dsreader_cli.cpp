// pelvaro-cli trace as a user runs it: the real program, its exit status,
// standard output and standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "import3ds/T3dsreader.h"
#include "import3ds/T3dsChunkWriter.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TraceCapture.h"

using namespace chunks;

namespace {

// Each test writes a generated .3ds into the fixture's folder or picks a bad path, then runs the
// command through RunCli. The expected trace is not spelled out: TraceInProcess loads the same
// path with T3DSReader in this process, and the two texts must match. Error messages are compared
// whole, so changing their wording breaks these tests.
class TraceCommand : public ::testing::Test {
protected:
    TestFolder Folder;
    // Must stay declared after Folder, since members are initialized in declaration order.
    const std::string Dir = Folder.Path();

    void SetUp() override { ASSERT_TRUE(std::filesystem::is_directory(Dir)) << Dir; }

    std::string Fixture(const Bytes& bytes)
    {
        const std::string path = Dir + "/box.3ds";
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(chunks::WriteFile(path, bytes));
        return path;
    }
};

std::string TraceInProcess(const std::string& path)
{
    // Created before Load so that it is in place when the reader starts tracing.
    TraceCapture trace;
    T3DObject mesh;
    T3DSReader reader;
    reader.Load(path.c_str(), &mesh);
    return trace.Text();
}

// Each object has three vertices, so indices 0 to 2 are valid. The second face of "Bad" names
// vertex 9 and is dropped, which gives 6 vertices, 2 faces kept and 1 dropped.
const Bytes TwoObjects = MainFile(
    ObjectBlock("Box", TriMesh(VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}) + FaceList({{0, 1, 2, 7}}))) +
    ObjectBlock("Bad", TriMesh(VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}) + FaceList({{0, 1, 2, 7}, {0, 1, 9, 7}}))));

}   // namespace

TEST_F(TraceCommand, PrintsTheReadersTraceAndExitsZero)
{
    const std::string path = Fixture(TwoObjects);
    const RunResult run = RunCli("trace '" + path + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, TraceInProcess(path));
    // Searching back from position 0 matches only at the start. It also rules out two empty traces
    // passing as equal.
    EXPECT_EQ(run.out.rfind("Chunk type \"Main\", offset 0x0, size ", 0), 0u);
    EXPECT_EQ(run.err, "");
}

TEST_F(TraceCommand, TraceThatCannotBeWrittenIsExitOneAndOneLine)
{
    const std::string path = Fixture(TwoObjects);
    // Writes to /dev/full fail with ENOSPC, the reason expected below.
    const RunResult run = RunCli("trace '" + path + "'", "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pelvaro-cli trace: cannot write standard output: No space left on device\n");
}

TEST_F(TraceCommand, SummaryGoesToStandardErrorOnOneLine)
{
    const std::string path = Fixture(TwoObjects);
    const RunResult run = RunCli("trace --summary '" + path + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, path + ": objects 2, meshes 2, vertices 6, faces 2, faces dropped 1, vertices dropped 0\n");
    EXPECT_EQ(run.out, TraceInProcess(path));
}

TEST_F(TraceCommand, UnopenableFileIsOneLineNamingFileAndReasonWithStatusOne)
{
    struct Case {
        std::string file;
        std::string reason;
    };
    // Linux can open a directory for reading and fail only at the first read, yet the command must
    // report it as unopenable.
    const Case cases[] = {{Dir + "/missing.3ds", "No such file or directory"}, {Dir, "Is a directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult run = RunCli("trace '" + c.file + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "pelvaro-cli trace: cannot open \"" + c.file + "\": " + c.reason + "\n");
    }
}

TEST_F(TraceCommand, UsageErrorsExitTwoAndHelpExplains)
{
    EXPECT_EQ(RunCli("trace").status, 2);
    // Status 2 keeps argument errors apart from the 1 given for file errors.
    EXPECT_EQ(RunCli("trace a.3ds b.3ds").status, 2);
    EXPECT_EQ(RunCli("trace --frobnicate a.3ds").status, 2);
    const RunResult help = RunCli("trace --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--summary"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("standard output"), std::string::npos) << help.out;
}
