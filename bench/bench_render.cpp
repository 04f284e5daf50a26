// Render on the application's heaviest scene, the "1000 Objects" layout: 1000
// dodecahedra on the 10 x 10 x 10 grid, one light, the camera and the light
// moving along that layout's paths over successive frames.
//
// Counters: faces (mean per frame), median_ms (median of single Renders),
// ns_per_face (that median over the mean face count) and the median time of
// each stage in microseconds. Medians, because the machine is shared: a frame
// that lost the processor says nothing about the pipeline. StageTimes come
// from the engine's fine stage clock in milliseconds and are reported in us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Tscene.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ThousandObjects {
    TScene Scene;
    std::vector<std::unique_ptr<T3DObject>> Objects;
    TLight Light;
    float AnimationTime = 0.0f;

    explicit ThousandObjects(ShadingMode shading)
    {
        Scene.SetViewport(640, 480);
        for (int a = 0; a < 10; a++)
            for (int b = 0; b < 10; b++)
                for (int c = 0; c < 10; c++)
                    AddSolid(float(40 * c - 180), float(40 * b - 180), float(40 * a - 180), shading);
        Scene.AddLight(&Light);
        Scene.SetCameraPosition(0, 0, -600);
        Light.SetPosition(0, 0, 250);
    }

    void AddSolid(float x, float y, float z, ShadingMode shading)
    {
        Objects.push_back(std::make_unique<T3DObject>());
        T3DObject& o = *Objects.back();
        o.MakeSolid(Dodecahedron);
        o.SetColor(31, 31, 31);
        o.SetShading(int32_t(shading));
        o.SetPosition(x, y, z);
        Scene.AddObject(&o);
    }

    // The layout's camera and light paths, then the next time step.
    void Animate()
    {
        const double t = AnimationTime;
        Scene.SetCameraPosition(float(300 * std::sin(t)), float(200 * std::cos(0.2 * t)), float(-600 * std::cos(t)));
        Scene.SetCameraRotation(0, AnimationTime, 0);
        Light.SetPosition(float(150 * std::sin(t)), 0, float(-150 * std::cos(t)));
        AnimationTime += 0.025f;
    }
};

double Median(std::vector<double>& values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void RenderThousandObjects(benchmark::State& state, ShadingMode shading)
{
    ThousandObjects scene(shading);
    for (int i = 0; i < 1300; i++) {   // one whole period of the path (10 pi): the buffers reach their size
        scene.Animate();
        scene.Scene.Render();
    }
    scene.AnimationTime = 0.0f;

    std::vector<double> frameMs, transform, cull, clip, shade, sort;
    double faces = 0;
    for (auto _ : state) {
        scene.Animate();
        const Clock::time_point start = Clock::now();
        faces += scene.Scene.Render();
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const StageTimings& s = scene.Scene.StageTimes;
        transform.push_back(s.TransformTime * 1000.0);
        cull.push_back(s.CullTime * 1000.0);
        clip.push_back(s.ClipTime * 1000.0);
        shade.push_back(s.ShadeTime * 1000.0);
        sort.push_back(s.SortTime * 1000.0);
    }

    const double frames = double(frameMs.size());
    const double medianMs = Median(frameMs);
    state.counters["faces"] = faces / frames;
    state.counters["median_ms"] = medianMs;
    state.counters["ns_per_face"] = medianMs * 1e6 / (faces / frames);
    state.counters["transform_us"] = Median(transform);
    state.counters["cull_us"] = Median(cull);
    state.counters["clip_us"] = Median(clip);
    state.counters["shade_us"] = Median(shade);
    state.counters["sort_us"] = Median(sort);
}

void BM_RenderThousandFlat(benchmark::State& state) { RenderThousandObjects(state, ShadingMode::Flat); }
void BM_RenderThousandGouraud(benchmark::State& state) { RenderThousandObjects(state, ShadingMode::Gouraud); }

}   // namespace

BENCHMARK(BM_RenderThousandFlat)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RenderThousandGouraud)->Unit(benchmark::kMillisecond)->MinTime(2.0);
