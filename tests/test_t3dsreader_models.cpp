// The .3ds reader on real files made by other tools (PELVARO_MODELS_DIR):
// mesh totals as an independent reader counts them, finite normals, and a
// trace whose every chunk line agrees with the bytes of the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "import3ds/T3dsreader.h"
#include "tests/support/Files.h"
#include "tests/support/Models.h"
#include "tests/support/ScannedNormals.h"
#include "tests/support/TraceCapture.h"

namespace {

struct Model {
    const char* file;
    uint32_t meshes, vertices, faces;
};

// Names the file in test listings instead of dumping the record's bytes.
void PrintTo(const Model& model, std::ostream* out) { *out << model.file; }

// Counts from the models folder's README (tri-mesh chunks, vertex-list and
// face-list totals over all objects).
const Model Models[] = {
    {"TargetCameraAnim.3ds", 1, 26, 12},
    {"RotatingCube.3DS", 1, 26, 12},
    {"cube_with_diffuse_texture.3DS", 1, 32, 12},
    {"cubes_with_alpha.3DS", 5, 130, 60},
    {"fels.3ds", 1, 386, 768},
    {"UVTransform_ScaleUV1-2_OffsetUV0-0.9_Rotate-72_mirrorU.3ds", 1, 25, 32},
    {"empty.3ds", 0, 0, 0},
    {"jeep1.3ds", 7, 1948, 2032},
    {"pyramob.3DS", 1, 18876, 31460},
    {"cube_four_instances.3ds", 1, 8, 12},
    {"cube_with_materials.3ds", 1, 8, 12},
    {"wrong.3ds", 0, 0, 0},
    {"apollo.3ds", 41, 41864, 69469},
    {"marsglobalsurvr.3ds", 10, 4424, 7132},
    {"mushroom.3ds", 1, 226, 448},
    {"fireplace.3DS", 29, 2385, 3476},
    {"boat.3ds", 125, 3747, 3792},
};

std::string LoadTraced(T3DSReader& reader, const std::string& path, T3DObject& mesh, int* status)
{
    TraceCapture trace;
    *status = reader.Load(path.c_str(), &mesh);
    return trace.Text();
}

size_t Indent(const std::string& line) { return line.find_first_not_of(' '); }

// Every chunk line names the kind whose id stands at its offset and the
// length stored there; chunk lines nest two spaces a level; every other line
// belongs to the chunk above it and stands further in.
void ExpectWellFormedTrace(const std::string& trace, const std::string& file)
{
    size_t chunkIndent = 0;
    bool seenChunk = false;
    size_t from = 0;
    for (size_t nl = trace.find('\n'); nl != std::string::npos; from = nl + 1, nl = trace.find('\n', from)) {
        const std::string line = trace.substr(from, nl - from);
        const size_t indent = Indent(line);
        ASSERT_NE(indent, std::string::npos) << "blank line at " << from;
        char name[64];
        unsigned long offset;
        int size;
        if (std::sscanf(line.c_str() + indent, "Chunk type \"%63[^\"]\", offset 0x%lX, size %d bytes", name, &offset,
                        &size) == 3) {
            ASSERT_EQ(indent % 2, 0u) << line;
            ASSERT_LE(indent, seenChunk ? chunkIndent + 2 : 0) << line;
            ASSERT_LE(offset + 6, file.size()) << line;
            uint16_t id;
            int32_t length;
            std::memcpy(&id, file.data() + offset, 2);
            std::memcpy(&length, file.data() + offset + 2, 4);
            ASSERT_GE(FindChunk(id), 0) << line;
            EXPECT_STREQ(ChunkTable[FindChunk(id)].Name, name) << line;
            EXPECT_EQ(length, size) << line;
            chunkIndent = indent;
            seenChunk = true;
        } else {
            ASSERT_TRUE(seenChunk) << line;
            ASSERT_GE(indent, chunkIndent + 2) << line;
        }
    }
    EXPECT_EQ(from, trace.size()) << "the trace ends with a newline";
}

class RealModel : public ::testing::TestWithParam<Model> {};

}   // namespace

TEST_P(RealModel, LoadsTheListedTotalsWithFiniteNormalsAndAWellFormedTrace)
{
    const Model& model = GetParam();
    REQUIRE_MODEL(PELVARO_MODELS_DIR);
    const std::string path = ModelPath(model.file);
    T3DObject mesh;
    T3DSReader reader;
    int status = -1;
    const std::string trace = LoadTraced(reader, path, mesh, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(reader.Stats.Meshes, model.meshes);
    EXPECT_EQ(mesh.VertexCount, model.vertices);
    EXPECT_EQ(mesh.FaceCount, model.faces);
    EXPECT_EQ(reader.Stats.FacesDropped, 0u);
    EXPECT_FALSE(reader.Stats.ReadBoundReached);
    EXPECT_LE(reader.Stats.BytesRead, std::filesystem::file_size(path));   // each byte read at most once
    EXPECT_TRUE(mesh.NormalsValid);
    for (uint32_t i = 0; i < mesh.VertexCount; i++) {
        const Vec3& n = mesh.VertexNormals[i].Local;
        ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << "vertex " << i;
    }
    ExpectWellFormedTrace(trace, ReadFile(path));
}

// The one-pass vertex normals against the scan, bit for bit. The scan costs
// V x F steps: on the large files every k-th vertex is checked.
TEST_P(RealModel, VertexNormalsEqualThePlainScan)
{
    const Model& model = GetParam();
    REQUIRE_MODEL(PELVARO_MODELS_DIR);
    T3DObject mesh;
    T3DSReader reader;
    int status = -1;
    LoadTraced(reader, ModelPath(model.file), mesh, &status);
    ASSERT_EQ(status, 0);
    const uint64_t steps = uint64_t(mesh.VertexCount) * mesh.FaceCount;
    const uint32_t stride = uint32_t(steps / 30000000u + 1);
    for (uint32_t i = 0; i < mesh.VertexCount; i += stride) {
        Vec3 expected;
        if (!ScannedNormal(mesh, i, 1, &expected)) continue;
        const Vec3& n = mesh.VertexNormals[i].Local;
        ASSERT_EQ(std::memcmp(&n, &expected, sizeof n), 0)
            << "vertex " << i << ": " << n.x << ", " << n.y << ", " << n.z << " vs " << expected.x << ", " << expected.y
            << ", " << expected.z;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, RealModel, ::testing::ValuesIn(Models), [](const auto& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});
