// T3DSReader::Load end to end: open, walk, decode, trace (to /dev/null) and
// vertex normals. The synthetic file is one object at the format's limit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "import3ds/T3dsreader.h"
#include "import3ds/T3dsChunkWriter.h"

using namespace chunks;

namespace {

// 65,535 vertices on a 255 x 257 grid and 65,535 triangles over its quads,
// every vertex shared by several faces as in a real mesh.
Bytes SyntheticObject()
{
    // The product 255 x 257 is exactly 65535, the largest value the 16-bit count written ahead of
    // the vertices can hold, so neither dimension can grow.
    const uint16_t columns = 255, rows = 257, count = 65535;
    Bytes vertices = U16(count);
    for (uint32_t r = 0; r < rows; r++)
        for (uint32_t c = 0; c < columns; c++) vertices += F32s({float(c), float(r), float((c * r) % 7)});
    Bytes faces = U16(count);
    for (uint32_t i = 0; i < count; i++) {
        // Two faces in a row share a quad, and a row has one quad fewer than it has columns. The
        // last face, i = 65534, gives quad 32767, r = 129, c = 1, so v0 = 32896 and v3 = 33152:
        // the casts to 16 bits lose nothing.
        const uint32_t quad = i / 2, r = quad / (columns - 1), c = quad % (columns - 1);
        const uint16_t v0 = uint16_t(r * columns + c), v1 = uint16_t(v0 + 1), v2 = uint16_t(v0 + columns),
                       v3 = uint16_t(v2 + 1);
        // Both halves meet on the edge v1-v2 and are listed in the same turning direction, so
        // their normals agree.
        faces += i % 2 == 0 ? U16(v0) + U16(v1) + U16(v2) : U16(v1) + U16(v3) + U16(v2);
        faces += U16(0x0007);
    }
    return MainFile(ObjectBlock("Grid", TriMesh(Chunk(0x4110, vertices) + Chunk(0x4120, faces))));
}

void LoadFile(benchmark::State& state, const std::string& path)
{
    std::FILE* devNull = std::fopen("/dev/null", "w");
    T3DSReader reader;
    T3DObject mesh;
    {
        // The inner block ends the redirect before devNull is closed below.
        const TraceRedirect quiet(devNull);
        for (auto _ : state) {
            if (reader.Load(path.c_str(), &mesh) != 0) {
                state.SkipWithError(("cannot open " + path).c_str());
                // SkipWithError only marks the run as failed; the loop has to be left by hand.
                break;
            }
        }
    }
    std::fclose(devNull);
    state.counters["vertices"] = mesh.VertexCount;
    state.counters["faces"] = mesh.FaceCount;
}

void BM_LoadSynthetic65535(benchmark::State& state)
{
    // The process id keeps benchmarks running at the same time off each other's file.
    const std::string path = "/tmp/pelvaro_bench_grid_" + std::to_string(getpid()) + ".3ds";
    if (!WriteFile(path, SyntheticObject())) {
        state.SkipWithError("cannot write the synthetic file in /tmp");
        return;
    }
    LoadFile(state, path);
    std::remove(path.c_str());
}

void BM_LoadModel(benchmark::State& state, const char* file)
{
    LoadFile(state, std::string(PELVARO_MODELS_DIR) + "/" + file);
}

}   // namespace

BENCHMARK(BM_LoadSynthetic65535)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadModel, apollo_largest_file, "apollo.3ds")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadModel, pyramob_largest_mesh, "pyramob.3DS")->Unit(benchmark::kMillisecond);
