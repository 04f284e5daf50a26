// Mesh benchmarks at the size of the largest meshes a .3ds file can hold:
// 65,535 vertices (16-bit indices) and 100,000 faces.
#include "engine/T3dobject.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr uint32_t VertexTotal = 65535;
constexpr uint32_t FaceTotal = 100000;

// A strip-like surface: every vertex shared by several faces, a few unused.
// scale multiplies both counts, to show that growth stays linear.
void FillMesh(T3DObject& mesh, uint32_t scale = 1)
{
    const uint32_t vertices = VertexTotal * scale, faces = FaceTotal * scale;
    for (uint32_t i = 0; i < vertices; i++) mesh.AddVertex(float(i % 256), float(i / 256), float(std::sin(i * 0.01)));
    for (uint32_t f = 0; f < faces; f++) {
        const uint32_t base = (f / 2) % (vertices - 257);
        if (f % 2 == 0) mesh.AddFace(base, base + 1, base + 256);
        else mesh.AddFace(base + 1, base + 257, base + 256);
    }
}

// The reader's pattern: one AddVertex per vertex, then one AddFace per face,
// each growing its arrays by one record. Argument: multiple of 65,535 + 100,000.
void BM_AddVerticesAndFaces(benchmark::State& state)
{
    const uint32_t scale = uint32_t(state.range(0));
    for (auto _ : state) {
        T3DObject mesh;
        FillMesh(mesh, scale);
        benchmark::DoNotOptimize(mesh.Faces);
    }
    state.counters["records"] = double(VertexTotal + FaceTotal) * scale;
}
BENCHMARK(BM_AddVerticesAndFaces)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ComputeVertexNormals(benchmark::State& state)
{
    T3DObject mesh;
    FillMesh(mesh);
    for (auto _ : state) {
        mesh.ComputeVertexNormals(1.0f);
        benchmark::DoNotOptimize(mesh.VertexNormals);
    }
}
BENCHMARK(BM_ComputeVertexNormals)->Unit(benchmark::kMillisecond);

void BM_MakeSolidDodecahedron(benchmark::State& state)
{
    for (auto _ : state) {
        T3DObject mesh;
        mesh.MakeSolid(Dodecahedron);
        benchmark::DoNotOptimize(mesh.VertexNormals);
    }
}
BENCHMARK(BM_MakeSolidDodecahedron)->Unit(benchmark::kMicrosecond);

void BM_LightDefaultFill(benchmark::State& state)
{
    for (auto _ : state) {
        TLight light;
        benchmark::DoNotOptimize(light.Lightmap);
    }
}
BENCHMARK(BM_LightDefaultFill)->Unit(benchmark::kMillisecond);

}   // namespace
