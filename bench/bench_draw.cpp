// Draw of a real face buffer on a headless OpenGL context, and what the Start
// loop adds around Render and Draw: the animation step and the rate count.
//
// Counters of BM_Draw: faces drawn per frame and ns_per_face (Draw and the
// glFinish that stands in for the window's buffer swap).
#include <benchmark/benchmark.h>

#include <string>

#include "app/AppModel.h"
#include "offscreen/HeadlessGLContext.h"
#include "import3ds/T3dsreader.h"

namespace {

struct Application {
    TScene Scene;
    T3DSReader Reader;
    TLight Light;
    AppModel Model{&Scene, &Reader, &Light};

    Application(int layout, int32_t shading)
    {
        Model.FormCreate();
        if (layout != AppModel::LayoutTen) Model.SelectLayout(layout);
        Model.SetShading(shading);
    }
};

// The first frame after Start of a layout, drawn over and over.
void BM_Draw(benchmark::State& state)
{
    HeadlessGLContext context;
    std::string error;
    if (!context.Create(640, 480, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    AppModel::InitGL(640, 480);
    Application app(int(state.range(0)), int32_t(state.range(1)));
    app.Model.Start();
    HeadlessFrameTarget finished;
    const uint32_t faces = app.Model.RunFrame(&finished).Faces;
    for (auto _ : state) {
        finished.Paint(app.Model);
        finished.Complete();
    }
    state.counters["faces"] = faces;
    state.counters["ns_per_face"] = benchmark::Counter(double(faces) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Draw)
    ->ArgNames({"layout", "shading"})
    ->Args({AppModel::LayoutThousand, int32_t(ShadingMode::Flat)})
    ->Args({AppModel::LayoutThousand, int32_t(ShadingMode::Gouraud)})
    ->Args({AppModel::LayoutTen, int32_t(ShadingMode::Flat)})
    ->UseRealTime()   // the rasteriser works in its own threads
    ->Unit(benchmark::kMillisecond);

// A frame's animation (objects, camera, light, time): with "Rotate" the
// 1000-object layout turns every object.
void BM_AnimateFrame(benchmark::State& state)
{
    Application app(int(state.range(0)), int32_t(ShadingMode::Flat));
    app.Model.Rotate = true;
    for (auto _ : state) app.Model.AnimateFrame();
}
BENCHMARK(BM_AnimateFrame)->ArgName("layout")->Arg(AppModel::LayoutThousand)->Arg(AppModel::LayoutTen);

// Counting a frame, without formatting the rate's label: one clock reading
// and a division.
void BM_CountFrame(benchmark::State& state)
{
    Application app(AppModel::LayoutTen, int32_t(ShadingMode::Flat));
    app.Model.Start();
    for (auto _ : state) benchmark::DoNotOptimize(app.Model.CountFrame());
}
BENCHMARK(BM_CountFrame);

}   // namespace
