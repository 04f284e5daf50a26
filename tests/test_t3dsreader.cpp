// The .3ds reader on small files built by the chunk writer: the walk, the
// trace of every decoder byte for byte, the mesh it leaves, hostile headers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "import3ds/T3dsTraceLine.h"
#include "import3ds/T3dsreader.h"
#include "import3ds/T3dsChunkWriter.h"
#include "tests/support/TraceCapture.h"

using namespace chunks;

namespace {

// Each test gets a fresh fixture, but tests that loop over cases load file after file into the
// same Mesh with the same Loader, so they also rely on a load leaving nothing over from the one
// before.
class Reader : public ::testing::Test {
protected:
    T3DObject Mesh;
    T3DSReader Loader;
    std::string Path;
    // Starts at a value no test expects, so a Load that never ran cannot pass for a success.
    int Status = -1;

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run at the same time from overwriting
        // each other's file.
        Path = ::testing::TempDir() + "pelvaro_" + std::to_string(getpid()) + "_" + info->name() + ".3ds";
        // Only characters past the start of the file name are changed; the folder's own separators
        // must stay.
        for (char& c : Path)
            if (c == '/' && &c > &Path[::testing::TempDir().size()]) c = '_';   // parameterised names hold '/'
    }
    // Tests that load only by LoadPath never write this file; remove then merely fails, and its
    // result is not used.
    void TearDown() override { std::remove(Path.c_str()); }

    // Loads the named file with the trace captured; Status keeps Load's result.
    std::string LoadPath(const char* path)
    {
        // The capture has to exist before Load starts, and its text has to be taken before it goes
        // out of scope at the return.
        TraceCapture trace;
        Status = Loader.Load(path, &Mesh);
        return trace.Text();
    }

    // Every call writes over the same Path. Status must be 0 even for cut or contradictory
    // content: bad headers end the walk quietly and are no load error.
    std::string Load(const Bytes& file)
    {
        EXPECT_TRUE(WriteFile(Path, file));
        std::string trace = LoadPath(Path.c_str());
        EXPECT_EQ(Status, 0);
        return trace;
    }
};

// Upper case without leading zeros, as offsets appear in chunk lines: 72 gives 48 and 6000000
// gives 5B8D80. 24 characters are ample for the 16 digits of a 64-bit value.
std::string Hex(size_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%zX", value);
    return text;
}

// The search goes on one character after each hit, so overlapping matches would be counted too.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Returns only lines closed by a newline; a last piece without one is dropped, and an empty trace
// gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
        lines.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    return lines;
}

// The lines a track prints before its key count, as the Track writer fills them. With the count
// and one more unknown they make 14 bytes, which is why a track without keys is 20 bytes long.
const char* const TrackHeaderTrace =
    "  Unknown #0: 0x0\n"
    "  Unknown #1: 0x10\n"
    "  Unknown #2: 0x0\n"
    "  Unknown #3: 0x0\n"
    "  Unknown #4: 0xabcd\n";

}   // namespace

TEST_F(Reader, EightyEightByteBoxGivesItsTraceAndMesh)
{
    const Bytes file =
        MainFile(ObjectBlock("Box", TriMesh(VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}) + FaceList({{0, 1, 2, 0x0007}}))));
    // Every offset and size in the expected trace depends on this sum: three headers of 6, the
    // 4-byte name, another header of 6, 44 for the vertex list and 16 for the face list.
    ASSERT_EQ(file.size(), 88u);
    EXPECT_EQ(Load(file),
              "Chunk type \"Main\", offset 0x0, size 88 bytes\n"
              "  Chunk type \"Object Mesh\", offset 0x6, size 82 bytes\n"
              "    Chunk type \"Object Block\", offset 0xC, size 76 bytes\n"
              "      Object name \"Box\"\n"
              "      Chunk type \"Tri-Mesh\", offset 0x16, size 66 bytes\n"
              "        Chunk type \"Vertex list\", offset 0x1C, size 44 bytes\n"
              "          Vertices: 3\n"
              "              X: 0.000000, Y: 0.000000, Z: 0.000000\n"
              "              X: 1.000000, Y: 0.000000, Z: 0.000000\n"
              "              X: 0.000000, Y: 1.000000, Z: 0.000000\n"
              "        Chunk type \"Face list\", offset 0x48, size 16 bytes\n"
              "          Faces: 1\n"
              "            A 0, B 1, C 2, 0x7: AB 1 BC 1 CA 1 UWrap 0 VWrap 0\n");
    ASSERT_EQ(Mesh.VertexCount, 3u);
    ASSERT_EQ(Mesh.FaceCount, 1u);
    // A file vertex (x, y, z) is stored as (x, -z, y), so the third one, (0, 1, 0), arrives as (0,
    // -0, 1).
    const Vec3 expected[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Mesh.Vertices[i].Local.x, expected[i].x);
        EXPECT_EQ(Mesh.Vertices[i].Local.y, expected[i].y);
        // -0.0f compares equal to 0.0f, so the check on y above passes with or without the
        // negation; only the sign bit shows it.
        EXPECT_TRUE(std::signbit(Mesh.Vertices[i].Local.y)) << "y is the file's Z negated";
        EXPECT_EQ(Mesh.Vertices[i].Local.z, expected[i].z);
        // One face seen counter-clockwise from -y: every vertex normal is (0, -1, 0).
        EXPECT_EQ(Mesh.VertexNormals[i].Local.y, -1.0f);
    }
    EXPECT_EQ(Mesh.Faces[0].Index[0], 0u);
    EXPECT_EQ(Mesh.Faces[0].Index[1], 1u);
    EXPECT_EQ(Mesh.Faces[0].Index[2], 2u);
    EXPECT_TRUE(Mesh.NormalsValid);
    EXPECT_EQ(Loader.Stats.Objects, 1u);
    EXPECT_EQ(Loader.Stats.Meshes, 1u);
}

// How the walker moves through headers, good and bad.
TEST_F(Reader, WalkFollowsHeadersAndEndsQuietlyOnBadOnes)
{
    // The comparison is on the whole trace, so a chunk visited once too often fails a case just as
    // a missing one does.
    struct Case {
        const char* what;
        Bytes file;
        std::string trace;
    };
    // A length counts from the chunk's own start and includes its 6-byte header, so the next
    // header lies at start + length, and length 0 would never move on. In the case of a child past
    // its parent, Main ends at 12 while its child runs from 6 to 18. The child is walked whole and
    // shows the chunk at 0xC; the walk then resumes at 12 and shows the same chunk again at the
    // top level. A length of 0xFFFFFFFE is printed as signed -2 but moves the walk as unsigned.
    const Case cases[] = {
        {"empty file", "", ""},
        {"only an unknown chunk", Chunk(0x1234, "abcdef"), ""},
        {"skipped kind holding chunk-like data", Chunk(0x4111, Chunk(0x4D4D, "")),
         "Chunk type \"Vertex flag list\", offset 0x0, size 12 bytes\n"},
        {"container's children two spaces in", Chunk(0x4D4D, Chunk(0x4111, "") + Chunk(0x9999, "") + Chunk(0xB000, "")),
         "Chunk type \"Main\", offset 0x0, size 24 bytes\n"
         "  Chunk type \"Vertex flag list\", offset 0x6, size 6 bytes\n"
         "  Chunk type \"Keyframer data\", offset 0x12, size 6 bytes\n"},
        {"length 0 at the top ends the walk", RawChunk(0x4111, 0, "") + Chunk(0x4111, ""), ""},
        {"length 0 ends only its container's walk",
         Chunk(0x4D4D, Chunk(0x3D3D, RawChunk(0x4111, 0, "") + Chunk(0x4111, "")) + Chunk(0xB000, "")),
         "Chunk type \"Main\", offset 0x0, size 30 bytes\n"
         "  Chunk type \"Object Mesh\", offset 0x6, size 18 bytes\n"
         "  Chunk type \"Keyframer data\", offset 0x18, size 6 bytes\n"},
        {"top-level length past the end of the file", RawChunk(0x4D4D, 1000, Chunk(0x4111, "")),
         "Chunk type \"Main\", offset 0x0, size 1000 bytes\n"
         "  Chunk type \"Vertex flag list\", offset 0x6, size 6 bytes\n"},
        {"a child ending past the file ends its level", Chunk(0x4D4D, RawChunk(0x4111, 1000, "") + Chunk(0xB000, "")),
         "Chunk type \"Main\", offset 0x0, size 18 bytes\n"
         "  Chunk type \"Vertex flag list\", offset 0x6, size 1000 bytes\n"},
        {"a child past its parent is handled whole, then the walk resumes at the parent's end",
         RawChunk(0x4D4D, 12, RawChunk(0x3D3D, 12, Chunk(0xB000, ""))),
         "Chunk type \"Main\", offset 0x0, size 12 bytes\n"
         "  Chunk type \"Object Mesh\", offset 0x6, size 12 bytes\n"
         "    Chunk type \"Keyframer data\", offset 0xC, size 6 bytes\n"
         "Chunk type \"Keyframer data\", offset 0xC, size 6 bytes\n"},
        {"a length with the top bit set moves forward, past the end",
         RawChunk(0x4111, 0xFFFFFFFE, "") + Chunk(0x4111, ""),
         "Chunk type \"Vertex flag list\", offset 0x0, size -2 bytes\n"},
        {"a header cut short", Chunk(0x4111, "") + "\x4D\x4D\x10",
         "Chunk type \"Vertex flag list\", offset 0x0, size 6 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.file), c.trace);
        // None of these files holds a vertex list, so a vertex here would mean that header bytes
        // were decoded as data.
        EXPECT_EQ(Mesh.VertexCount, 0u);
    }
}

// Lengths 1 to 5 end inside the header just read; the next header is read
// from there. Whatever follows, the walk must only move forward and end.
TEST_F(Reader, LengthsOneToFiveStillMoveTheWalkForward)
{
    for (uint32_t length = 1; length <= 5; length++) {
        SCOPED_TRACE(length);
        // The first length points back into its own header, so what follows is read out of step.
        // The nest after it gives such reads plausible bytes, and the closing chunk has a length
        // below 6 again.
        const Bytes file = RawChunk(0x4111, length, "") + Chunk(0x4D4D, Chunk(0x4111, "")) + RawChunk(0x4D4D, 3, "");
        const std::vector<std::string> lines = Lines(Load(file));
        ASSERT_FALSE(lines.empty());
        // Only this line is certain, because the first header sits at offset 0; the later ones
        // depend on how the shifted bytes happen to read.
        EXPECT_EQ(lines[0], "Chunk type \"Vertex flag list\", offset 0x0, size " + std::to_string(length) + " bytes");
        // Below every real offset, so the first chunk at 0 passes the strict comparison.
        long last = -1;
        for (const std::string& line : lines) {
            // Nested lines are indented and so do not begin with the text. They are left out
            // because a container's children may be met again at the outer level, which would
            // break the rising order.
            if (line.find("Chunk type") != 0) continue;   // top level only
            // With base 16 strtol accepts the 0x prefix and stops at the comma after the number.
            const long offset = std::strtol(line.c_str() + line.find("0x"), nullptr, 16);
            // Strictly greater: a repeated offset would mean that the walk stood still.
            EXPECT_GT(offset, last) << line;
            last = offset;
        }
    }
}

TEST_F(Reader, MillionNestedHeadersAreReadToTheDepthBound)
{
    const uint32_t levels = 1000000;
    Bytes file;
    file.reserve(6 * levels + 6);
    // Header i lies at 6 * i and its length reaches to 6 * levels, so all the nested chunks end at
    // the same byte, 6000000.
    for (uint32_t i = 0; i < levels; i++) file += RawChunk(0x4D4D, 6 * (levels - i), "");
    file += Chunk(0xB000, "");   // after the nest, at the top level again
    const std::vector<std::string> lines = Lines(Load(file));
    // One line for each level down to the bound and one for the chunk after the nest. Deeper
    // headers leave no line, and since lines is indexed next, this has to be an assertion.
    ASSERT_EQ(lines.size(), size_t(MaxChunkDepth) + 1);
    // Level n is indented by 2 * n blanks and starts at byte 6 * n, because every level adds just
    // one header.
    const uint32_t deepest = MaxChunkDepth - 1;   // levels are counted from 0 here
    EXPECT_EQ(lines[deepest], std::string(2 * deepest, ' ') + "Chunk type \"Main\", offset 0x" + Hex(6 * deepest) +
                                  ", size " + std::to_string(6 * (levels - deepest)) + " bytes");
    // Stopping at the bound must not end the outer walk: each level resumes at its chunk's stated
    // end, so the chunk at 6000000, or 0x5B8D80, is still found.
    EXPECT_EQ(lines.back(), "Chunk type \"Keyframer data\", offset 0x5B8D80, size 6 bytes");
}

// Every decoder that only traces, as the single chunk of a file: the chunk
// line at indent 0, the decoder's lines at indent 2. None touches the mesh.
TEST_F(Reader, TraceOnlyDecodersPrintTheirFieldsExactly)
{
    struct Case {
        const char* what;
        // One chunk with nothing behind it, so a decoder that wants more bytes than the chunk
        // holds meets the end of the file at once.
        Bytes file;
        std::string trace;
    };
    // Flag bits select what is printed. Smoothing bit n stands for group n + 1, so 0x80000001
    // gives 1 and 32. In a spline key each set bit brings one float, in bit order: 0x1F has all
    // five named values, while 0x21 has Tension from bit 0 and an Unknown from bit 5. The rotation
    // angles depend on the constant used: 6 radians print as 343.774673, where exact pi would give
    // 343.774677, so a more precise pi breaks the byte comparison.
    const Case cases[] = {
        {"RGB float", Chunk(0x0010, F32s({0.5f, 0.25f, 1})),
         "Chunk type \"RGB float\", offset 0x0, size 18 bytes\n"
         "      Red: 0.500000, Green: 0.250000, Blue: 1.000000\n"},
        {"RGB byte, unsigned", Chunk(0x0011, U8(255) + U8(128) + U8(0)),
         "Chunk type \"RGB byte\", offset 0x0, size 9 bytes\n"
         "      Red: 255, Green: 128, Blue: 0\n"},
        {"Smoothings up to the chunk's end", Chunk(0x4150, U32(0x80000001) + U32(0) + U32(6)),
         "Chunk type \"Smoothings\", offset 0x0, size 18 bytes\n"
         "  Smoothing groups: 1, 32, \n"
         "  Smoothing groups: \n"
         "  Smoothing groups: 2, 3, \n"},
        {"Face material", Chunk(0x4130, Name("Mat") + U16(2) + U16(0) + U16(65535)),
         "Chunk type \"Face material\", offset 0x0, size 16 bytes\n"
         "  Material name for faces: \"Mat\"\n"
         "  Faces with this material: 2\n"
         "      Face 0\n"
         "      Face 65535\n"},
        {"Mappings list", Chunk(0x4140, U16(1) + F32s({0.5f, 1})),
         "Chunk type \"Mappings list\", offset 0x0, size 16 bytes\n"
         "  Vertices: 1\n"
         "      U: 0.500000, V: 1.000000\n"},
        {"Matrix, not applied", Chunk(0x4160, F32s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
         "Chunk type \"Matrix\", offset 0x0, size 54 bytes\n"
         "  Rotation matrix:\n"
         "      1.000000, 2.000000, 3.000000\n"
         "      4.000000, 5.000000, 6.000000\n"
         "      7.000000, 8.000000, 9.000000\n"
         "  Translation matrix: 10.000000, 11.000000, 12.000000\n"},
        {"Light walks its Spotlight", Chunk(0x4600, F32s({1, 2, 3}) + Chunk(0x4610, F32s({4, 5, 6, 7, 8}))),
         "Chunk type \"Light\", offset 0x0, size 44 bytes\n"
         "      X: 1.000000, Y: 2.000000, Z: 3.000000\n"
         "  Chunk type \"Spotlight\", offset 0x12, size 26 bytes\n"
         "        Target X: 4.000000, Y: 5.000000, Z: 6.000000; Hotspot 7.000000, Falloff 8.000000\n"},
        {"Camera does not walk its sub-chunks", Chunk(0x4700, F32s({1, 2, 3, 4, 5, 6, 7, 8}) + Chunk(0x0011, "abc")),
         "Chunk type \"Camera\", offset 0x0, size 47 bytes\n"
         "      Position: X: 1.000000, Y: 2.000000, Z: 3.000000\n"
         "      Target: X: 4.000000, Y: 5.000000, Z: 6.000000\n"
         "      Bank: 7.000000, Lens: 8.000000\n"},
        {"Material name", Chunk(0xA000, Name("Red")),
         "Chunk type \"Material name\", offset 0x0, size 10 bytes\n"
         "  Material name \"Red\"\n"},
        {"Map filename", Chunk(0xA300, Name("a.bmp")),
         "Chunk type \"Map filename\", offset 0x0, size 12 bytes\n"
         "  Map filename \"a.bmp\"\n"},
        {"Frames, signed", Chunk(0xB008, U32(uint32_t(-5)) + U32(100)),
         "Chunk type \"Frames\", offset 0x0, size 14 bytes\n"
         "      Start: -5, End: 100\n"},
        {"Track Obj. Name, parent unsigned", Chunk(0xB010, Name("Box") + U16(0x4000) + U16(0) + U16(0xFFFF)),
         "Chunk type \"Track Obj. Name\", offset 0x0, size 16 bytes\n"
         "  Track object name \"Box\"\n"
         "  Object name data: Flags 0x4000, 0x0, Parent 65535\n"},
        {"Pivot point", Chunk(0xB013, F32s({1, 2, 3})),
         "Chunk type \"Pivot point\", offset 0x0, size 18 bytes\n"
         "    Pivot at X: 1.000000, Y: 2.000000, Z: 3.000000\n"},
        {"Object number", Chunk(0xB030, U16(7)),
         "Chunk type \"Object number\", offset 0x0, size 8 bytes\n"
         "  Object number: 7\n"},
        {"Position keys, spline flags 0x21: Tension and Unknown",
         Track(0xB020, 1, SplineKey(5, 0x0021, F32s({0.5f, 2}), F32s({1, 2, 3}))),
         "Chunk type \"Position keys\", offset 0x0, size 46 bytes\n" + std::string(TrackHeaderTrace) +
             "  Position keys: 1\n"
             "  Unknown: 0xffff\n"
             "    Frame   5: Flags 0x21\n"
             "               Tension         = 0.500000\n"
             "               Unknown         = 2.000000\n"
             "               X: 1.000000, Y: 2.000000, Z: 3.000000\n"},
        {"Rotation keys in degrees with the file's pi and the byte 0xA7",
         Track(0xB021, 2, SplineKey(0, 0, "", F32s({1, 0, 0, 1})) + SplineKey(10, 0, "", F32s({6, 1, 0, 0}))),
         "Chunk type \"Rotation keys\", offset 0x0, size 64 bytes\n" + std::string(TrackHeaderTrace) +
             "  Rotation keys: 2\n"
             "  Unknown: 0xffff\n"
             "    Frame   0: Flags 0x0\n"
             "               Angle: 57.295779\xA7, X: 0.000000, Y: 0.000000, Z: 1.000000\n"
             "    Frame  10: Flags 0x0\n"
             "               Angle: 343.774673\xA7, X: 1.000000, Y: 0.000000, Z: 0.000000\n"},
        {"Scale keys, every spline value",
         Track(0xB022, 1, SplineKey(100, 0x001F, F32s({1, 2, 3, 4, 5}), F32s({1, 1, 1}))),
         "Chunk type \"Scale keys\", offset 0x0, size 58 bytes\n" + std::string(TrackHeaderTrace) +
             "  Scale keys: 1\n"
             "  Unknown: 0xffff\n"
             "    Frame 100: Flags 0x1F\n"
             "               Tension         = 1.000000\n"
             "               Continuity      = 2.000000\n"
             "               Bias            = 3.000000\n"
             "               Ease To         = 4.000000\n"
             "               Ease From       = 5.000000\n"
             "              X: 1.000000, Y: 1.000000, Z: 1.000000\n"},
        {"FOV track", Track(0xB023, 1, SplineKey(1, 0, "", F32(45))),
         "Chunk type \"FOV track\", offset 0x0, size 30 bytes\n" + std::string(TrackHeaderTrace) +
             "  FOV keys: 1\n"
             "  Unknown: 0xffff\n"
             "    Frame   1: Flags 0x0\n"
             "              FOV: 45.000000\n"},
        {"Roll track", Track(0xB024, 1, SplineKey(1234, 0x8000, F32(3), F32(-1.5f))),
         "Chunk type \"Roll track\", offset 0x0, size 34 bytes\n" + std::string(TrackHeaderTrace) +
             "  Roll keys: 1\n"
             "  Unknown: 0xffff\n"
             "    Frame 1234: Flags 0x8000\n"
             "               Unknown         = 3.000000\n"
             "              Roll: -1.500000\n"},
        {"Morph keys", Track(0xB026, 1, SplineKey(2, 0, "", Name("Obj"))),
         "Chunk type \"Morph keys\", offset 0x0, size 30 bytes\n" + std::string(TrackHeaderTrace) +
             "  Morph keys: 1\n"
             "  Unknown: 0xffff\n"
             "    Frame   2: Flags 0x0\n"
             "               Object name: \"Obj\"\n"},
        {"Hide keys never read spline values", Track(0xB029, 1, U16(3) + U16(0x1F) + U16(0x21)),
         "Chunk type \"Hide keys\", offset 0x0, size 26 bytes\n" + std::string(TrackHeaderTrace) +
             "  Hide keys: 1\n"
             "  Unknown: 0xffff\n"
             "    Frame: 3\n"
             "      Unknown #0: 0x1f\n"
             "      Unknown #1: 0x21\n"},
        {"a track without keys", Track(0xB020, 0, ""),
         "Chunk type \"Position keys\", offset 0x0, size 20 bytes\n" + std::string(TrackHeaderTrace) +
             "  Position keys: 0\n"
             "  Unknown: 0xffff\n"},
        {"a key cut short: the spline value is traced, the data is not",
         Track(0xB020, 1, SplineKey(5, 0x0001, F32(0.5f), F32(1))),
         "Chunk type \"Position keys\", offset 0x0, size 34 bytes\n" + std::string(TrackHeaderTrace) +
             "  Position keys: 1\n"
             "  Unknown: 0xffff\n"
             "    Frame   5: Flags 0x1\n"
             "               Tension         = 0.500000\n"},
        {"a matrix cut short prints nothing", Chunk(0x4160, F32s({1, 2, 3, 4, 5, 6, 7, 8})),
         "Chunk type \"Matrix\", offset 0x0, size 38 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cut cases rest on a group of values being printed only once it was read in full: the
        // matrix with 8 of its 12 floats leaves just the chunk line.
        EXPECT_EQ(Load(c.file), c.trace);
        EXPECT_EQ(Mesh.VertexCount, 0u);
        EXPECT_EQ(Mesh.FaceCount, 0u);
    }
}

TEST_F(Reader, VerticesTurnTheFilesZUpAndFaceFlagsAreLabelled)
{
    // The last coordinate is 10 because with 9 the three points would lie on one line and give no
    // normal. There is no Main or Object Mesh around the block, so each line sits 4 blanks further
    // left than in the box test.
    const Bytes file = ObjectBlock("A", TriMesh(VertexList({1, 2, 3, 4, 5, 6, 7, 8, 10}) +
                                                FaceList({{0, 1, 2, 0x0007}, {0, 1, 2, 0x0018}, {2, 1, 0, 0xFFE4}})));
    const std::string trace = Load(file);
    EXPECT_NE(trace.find("\n          X: 1.000000, Y: 2.000000, Z: 3.000000\n"), std::string::npos) << trace;
    // Bit 2 is AB, bits 1 and 0 are BC and CA, bits 3 and 4 the wraps. 0xFFE4 has bit 2 set and
    // the other four clear, so only AB prints 1; its higher bits show in the hex value alone.
    const std::string flagLines[] = {"\n        A 0, B 1, C 2, 0x7: AB 1 BC 1 CA 1 UWrap 0 VWrap 0\n",
                                     "\n        A 0, B 1, C 2, 0x18: AB 0 BC 0 CA 0 UWrap 1 VWrap 1\n",
                                     "\n        A 2, B 1, C 0, 0xFFE4: AB 1 BC 0 CA 0 UWrap 0 VWrap 0\n"};
    // Each text begins with the newline before it, which pins the indent exactly; without it a
    // deeper line would match too.
    for (const std::string& line : flagLines) EXPECT_NE(trace.find(line), std::string::npos) << line;
    ASSERT_EQ(Mesh.VertexCount, 3u);
    EXPECT_EQ(Mesh.Vertices[0].Local.x, 1.0f);
    EXPECT_EQ(Mesh.Vertices[0].Local.y, -3.0f);
    EXPECT_EQ(Mesh.Vertices[0].Local.z, 2.0f);
    ASSERT_EQ(Mesh.FaceCount, 3u);
    // The winding is kept as in the file. The axis change is a rotation and not a mirroring, so
    // the corners need no reordering.
    EXPECT_EQ(Mesh.Faces[2].Index[0], 2u);
    EXPECT_EQ(Mesh.Faces[2].Index[2], 0u);
}

TEST_F(Reader, EmptyVertexListTracesItsCountAndAddsNothing)
{
    // The size is the 6-byte header plus the 2-byte count.
    EXPECT_EQ(Load(Chunk(0x4110, U16(0))), "Chunk type \"Vertex list\", offset 0x0, size 8 bytes\n  Vertices: 0\n");
    EXPECT_EQ(Mesh.VertexCount, 0u);
}

// Each Object Block's faces index its own vertices: the vertices the target
// held when the block began are added. A face reaching past the mesh is
// traced as usual but not added.
TEST_F(Reader, EachObjectCountsFromItsOwnFirstVertexAndBadFacesAreDropped)
{
    const Bytes triangle = VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // Block B begins with 3 vertices in the mesh, so its face (2, 1, 0) becomes (5, 4, 3), and (0,
    // 1, 3) would become (3, 4, 6), where 6 is one past the last vertex. Block C has no vertices
    // of its own and begins at 6, so its only face reaches for 6, 7 and 8.
    const Bytes file = MainFile(ObjectBlock("A", TriMesh(triangle + FaceList({{0, 1, 2, 0}}))) +
                                ObjectBlock("B", TriMesh(triangle + FaceList({{2, 1, 0, 0}, {0, 1, 3, 0}}))) +
                                ObjectBlock("Light", Chunk(0x4600, F32s({0, 0, 0}))) +
                                ObjectBlock("C", TriMesh(FaceList({{0, 1, 2, 0}}))));
    const std::string trace = Load(file);
    ASSERT_EQ(Mesh.VertexCount, 6u);
    ASSERT_EQ(Mesh.FaceCount, 2u);
    const uint32_t expected[2][3] = {{0, 1, 2}, {5, 4, 3}};
    for (int f = 0; f < 2; f++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(Mesh.Faces[f].Index[k], expected[f][k]) << "face " << f;
    // The trace shows the file's own indices, dropped faces included.
    EXPECT_EQ(Occurrences(trace, "A 2, B 1, C 0, 0x0: AB 0 BC 0 CA 0 UWrap 0 VWrap 0\n"), 1u);
    EXPECT_EQ(Occurrences(trace, "A 0, B 1, C 3, 0x0: AB 0 BC 0 CA 0 UWrap 0 VWrap 0\n"), 1u);
    // One of the two is block A's face, the other the dropped face of block C.
    EXPECT_EQ(Occurrences(trace, "A 0, B 1, C 2, 0x0: AB 0 BC 0 CA 0 UWrap 0 VWrap 0\n"), 2u);
    // The light's block counts as an object but not as a mesh. Block C counts as a mesh although
    // nothing of it was added.
    EXPECT_EQ(Loader.Stats.Objects, 4u);
    EXPECT_EQ(Loader.Stats.Meshes, 3u);
    EXPECT_EQ(Loader.Stats.Vertices, 6u);
    EXPECT_EQ(Loader.Stats.Faces, 2u);
    EXPECT_EQ(Loader.Stats.FacesDropped, 2u);
}

// Counts are taken as they come: a decoder reads on into the bytes after its
// chunk as entries, and the walk then resumes at the chunk's stated end.
TEST_F(Reader, CountsAboveWhatTheChunkHoldsReadOnThenTheWalkResumes)
{
    const Bytes next = Chunk(0xB000, Bytes(30, '\0'));   // 36 bytes: three more 12-byte vertices
    struct Case {
        const char* what;
        Bytes chunk;
        uint32_t vertices;
    };
    // 65535 is the largest count the 16-bit field holds, so the end of the file is what stops each
    // decoder. The vertex list gets its own entry plus 36 / 12 = 3 from the next chunk, 4 in all.
    const Case cases[] = {
        {"vertex list", Chunk(0x4110, U16(65535) + F32s({1, 2, 3})), 4},
        {"face list", Chunk(0x4120, U16(65535) + U16(0) + U16(0) + U16(0) + U16(0)), 0},
        {"mappings list", Chunk(0x4140, U16(65535)), 0},
        {"face material", Chunk(0x4130, Name("M") + U16(65535)), 0},
        {"position keys", Track(0xB020, 65535, ""), 0},
        {"hide keys", Track(0xB029, 65535, ""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string trace = Load(c.chunk + next);
        EXPECT_EQ(Mesh.VertexCount, c.vertices);
        // The next header lies right behind the chunk's stated end. The decoder has by then read
        // past it, so the walk must go back there instead of going on from where reading stopped.
        const std::string last = "Chunk type \"Keyframer data\", offset 0x" + Hex(c.chunk.size()) + ", size 36 bytes\n";
        // Needed before the subtraction below: with a shorter trace the unsigned difference would
        // wrap and substr would throw.
        ASSERT_GE(trace.size(), last.size());
        EXPECT_EQ(trace.substr(trace.size() - last.size()), last);
    }
}

// Lists that read on run through each other: every 6-byte vertex-list header
// reads the rest of the file as vertices, which would grow the mesh with the
// square of the file's size. The mesh takes no more vertices than size / 12
// and no more faces than size / 8; every entry read is still traced. The walk
// stops once it has read 16 times the file's size plus 1 MiB.
TEST_F(Reader, OverlappingListsAddNoMoreThanTheFileHasRoomFor)
{
    Bytes vertexFile;
    // A length of 6 leaves no room for a count, so each list takes its count from the next
    // header's id: 0x4110 is 16656. The last header has nothing after it, which leaves 999 lists
    // that can read one.
    for (int i = 0; i < 1000; i++) vertexFile += RawChunk(0x4110, 6, "");
    std::string trace = Load(vertexFile);
    EXPECT_EQ(Mesh.VertexCount, 6000u / 12);
    EXPECT_EQ(Loader.Stats.Vertices, 6000u / 12);
    EXPECT_GT(Loader.Stats.VerticesDropped, 80000u);
    // Added and dropped vertices print the same line, so the trace alone does not show what the
    // mesh refused.
    EXPECT_EQ(Occurrences(trace, "    X: "), Loader.Stats.Vertices + Loader.Stats.VerticesDropped);
    // Without the bound all 999 lists would read on to the end (18 MB in all).
    EXPECT_TRUE(Loader.Stats.ReadBoundReached);
    // This comes to 1144576 bytes. List n reads about 6000 - 6n of them, so the walk stops after
    // some 210 lists, well inside the limits checked below.
    const uint64_t bound = 6000 * ReadBoundFactor + ReadBoundFloor;
    EXPECT_GT(Loader.Stats.BytesRead, bound);
    EXPECT_LE(Loader.Stats.BytesRead, bound + 6000);   // the list that crossed it reads to the end, no further
    const size_t lists = Occurrences(trace, "  Vertices: 16656\n");
    EXPECT_GT(lists, 100u);
    EXPECT_LT(lists, 999u);

    // The single vertex makes index 0 valid, so the all-zero faces are refused for lack of room
    // and not for their indices.
    Bytes faceFile = VertexList({0, 0, 0});   // each face list: two (0, 0, 0) faces, then reads on
    for (int i = 0; i < 200; i++) faceFile += Chunk(0x4120, U16(65535) + Bytes(16, '\0'));
    trace = Load(faceFile);
    // The file has 20 + 200 * 24 = 4820 bytes, and the division rounds down to 602 faces.
    EXPECT_EQ(Mesh.FaceCount, faceFile.size() / 8);
    EXPECT_EQ(Loader.Stats.Faces, faceFile.size() / 8);
    EXPECT_GT(Loader.Stats.FacesDropped, 10000u);
    // The load before dropped more than 80000 vertices, so this also shows that Stats starts
    // afresh with each load.
    EXPECT_EQ(Loader.Stats.VerticesDropped, 0u);
}

// A name with no terminating 0 ends at the end of the file; what follows the
// name cannot be read and is not traced.
TEST_F(Reader, NameRunningToTheEndOfTheFileEndsTheLine)
{
    EXPECT_EQ(Load(RawChunk(0x4000, 20, "Box")),
              "Chunk type \"Object Block\", offset 0x0, size 20 bytes\n  Object name \"Box\"\n");
    // The flags and the parent would stand behind the name's closing 0, so their line is missing
    // while the name's own line is still closed.
    EXPECT_EQ(Load(RawChunk(0xB010, 20, "Dummy")),
              "Chunk type \"Track Obj. Name\", offset 0x0, size 20 bytes\n  Track object name \"Dummy\"\n");
}

// The file is opened before the target is touched: a failed open returns the
// reason and leaves the target's mesh as it was.
TEST_F(Reader, FailedOpenReturnsTheReasonAndKeepsTheTarget)
{
    struct Case {
        const char* what;
        const char* name;
        int status;
    };
    // Has to be a named string: the table keeps only the pointer from c_str(), which must stay
    // valid while the cases run.
    const std::string folder = ::testing::TempDir();
    const Case cases[] = {
        {"null name", nullptr, ENOENT},
        {"empty name", "", ENOENT},
        {"missing file", "/nonexistent-folder/model.3ds", ENOENT},
        {"a folder", folder.c_str(), EISDIR},
    };
    // A mesh with known counts makes a clear or a partial load visible in every case.
    Mesh.MakeSolid(Cube);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trace stays empty too, so the status is the only sign of the failure.
        EXPECT_EQ(LoadPath(c.name), "");
        EXPECT_EQ(Status, c.status);
        EXPECT_EQ(Mesh.VertexCount, 8u);
        EXPECT_EQ(Mesh.FaceCount, 12u);
    }
}

TEST_F(Reader, LoadReplacesTheTargetsMeshAndSetsTargetMesh)
{
    // Larger than what is loaded next, so vertices or faces left over would show in the counts.
    Mesh.MakeSolid(Dodecahedron);
    Load(VertexList({1, 0, 0}));
    EXPECT_EQ(TargetMesh, &Mesh);
    EXPECT_EQ(Mesh.VertexCount, 1u);
    EXPECT_EQ(Mesh.FaceCount, 0u);
    // Normals count as valid after a load even when the mesh has a vertex but no face to take one
    // from.
    EXPECT_TRUE(Mesh.NormalsValid);
}

TEST(ChunkTable, LookupFindsEachKindAndNamesTheTwoAmbientColours)
{
    EXPECT_EQ(FindChunk(0x0010), 0);
    // The table is not sorted by id: 0xB024 is its last entry although 0xB030 is also a known
    // kind. A binary search over it as it stands would miss entries.
    EXPECT_EQ(FindChunk(0xB024), ChunkTableSize - 1);
    // One below the id of Main; -1 means not found, so a caller must test the result before using
    // it as an index.
    EXPECT_EQ(FindChunk(0x4D4C), -1);
    // If an id occurred twice, the lookup could return only one of the two positions and the other
    // would fail here.
    for (int i = 0; i < ChunkTableSize; i++) EXPECT_EQ(FindChunk(ChunkTable[i].Id), i) << "ids are unique";
    EXPECT_STREQ(ChunkTable[FindChunk(0x2100)].Name, "Ambient color");
    EXPECT_STREQ(ChunkTable[FindChunk(0xA010)].Name, "Ambient color");
    EXPECT_EQ(ChunkTable[FindChunk(0x4111)].Decode, &IgnoreChunk);
    // An entry may have no decoder at all, which is not the same as IgnoreChunk, so code calling
    // through the table has to test for null.
    EXPECT_EQ(ChunkTable[FindChunk(0xA200)].Decode, nullptr);
}

// The hot lines' own formatting against printf itself: edge values, ties at
// the sixth decimal (0.0078125 is 7812.5 millionths), and random bit patterns.
TEST(TraceLine, PrintsEachPieceAsPrintfWould)
{
    // The TraceLine is a temporary that ends with the call to fill, before fclose. open_memstream
    // sets buffer and size for good only when the stream is flushed or closed, so they are read
    // after that, and the caller frees the block.
    const auto built = [](int indent, auto&& fill) {
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        fill(TraceLine(out, indent));
        std::fclose(out);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    };
    const auto printed = [](const char* format, auto... values) {
        // Long enough for the widest results here: the largest float prints as 47 characters with
        // its sign, and the indent of 300 makes 301.
        char text[512];
        std::snprintf(text, sizeof text, format, values...);
        return std::string(text);
    };
    // clang-format off
    std::vector<float> floats = {0.0f, -0.0f, 1.0f, -1.5f, 0.0078125f, 0.0234375f, -0.0078125f, 1e-7f, -1e-7f,
                                 5e-7f, 4.9999997e-7f, 1e-45f, 123456.789f, 1099511627776.0f, 1099511562240.0f,
                                 3.4028235e38f, -3.4028235e38f, INFINITY, -INFINITY, NAN, -NAN, 0.1f, 2.675f};
    // clang-format on
    uint32_t state = 12345;
    // A generator with a fixed seed, wrapping at 32 bits, gives the same values in every run, so a
    // failure can be repeated.
    for (int i = 0; i < 200000; i++) {
        state = state * 1664525u + 1013904223u;
        float f;
        // Takes the state as raw bits, which reaches subnormals, infinities and NaNs as well as
        // ordinary numbers.
        std::memcpy(&f, &state, 4);
        floats.push_back(f);
        // The divisors make 2^26 together, so the values lie between -32 and 32.
        floats.push_back(float(int32_t(state)) / 65536.0f / 1024.0f);   // everyday magnitudes
    }
    for (float f : floats) {
        const std::string got = built(0, [&](TraceLine&& line) { line.Fixed(f); });
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        // Stops at the first mismatch instead of reporting up to hundreds of thousands. The
        // message gives the bits because different floats can print the same six decimals.
        ASSERT_EQ(got, printed("%f", double(f))) << "float bits 0x" << std::hex << bits;
    }
    // INT32_MIN has no positive counterpart in 32 bits, so printing digits after a plain negation
    // would overflow there.
    for (int v : {0, 7, -1, 65535, INT32_MAX, INT32_MIN})
        EXPECT_EQ(built(0, [&](TraceLine&& line) { line.Int(v); }), printed("%d", v));
    for (unsigned v : {0u, 7u, 0xFFE4u, 0xFFFFFFFFu})
        EXPECT_EQ(built(0, [&](TraceLine&& line) { line.HexUpper(v); }), printed("%X", v));
    // For printf a negative width means left alignment in the positive width, so an indent of -3
    // gives three blanks, and TraceLine has to do the same.
    for (int indent : {0, 6, 100, 300, -3})
        EXPECT_EQ(built(indent, [&](TraceLine&& line) { line.Text("A"); }), printed("%*sA", indent, ""));
}
