// What bench adds to every measured frame: RecordFrame, one steady-clock
// reading and one 32-byte record stored into a buffer reserved before the run.
// Its time per call against a frame's time is the recording's share.
#include <benchmark/benchmark.h>

#include <vector>

#include "measure/FrameRecord.h"

namespace {

void BM_RecordFrame(benchmark::State& state)
{
    constexpr size_t Frames = 100000;
    std::vector<FrameRecord> frames;
    frames.reserve(Frames);
    const StageTimings times{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (frames.size() == Frames) frames.clear();   // stays within the reservation, as a run does
        RecordFrame(frames, &last, times);
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(BM_RecordFrame)->Repetitions(5)->ReportAggregatesOnly(true);

}   // namespace

BENCHMARK_MAIN();
