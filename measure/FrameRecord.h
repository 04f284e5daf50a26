// FrameRecord: one measured frame as bench records it, and the recording step
// itself, kept here so that its cost can be measured alone (bench/bench_record).
#pragma once
#include <chrono>
#include <vector>

#include "engine/Tscene.h"

// The whole frame (the difference of two steady-clock readings) and the six
// stage times the engine measured with its stage clock, in ms.
struct FrameRecord {
    double frameMs;
    float stageMs[6];   // in StageLine order: transform, cull, clip, sort, shade, raster
};

// Reads the clock once, stores the frame since *last and its stage times, and
// moves *last on. The buffer is reserved before the run: push_back only
// stores. Returns the reading.
inline std::chrono::steady_clock::time_point RecordFrame(std::vector<FrameRecord>& frames,
                                                         std::chrono::steady_clock::time_point* last,
                                                         const StageTimings& t)
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    frames.push_back(FrameRecord{std::chrono::duration<double, std::milli>(now - *last).count(),
                                 {t.TransformTime, t.CullTime, t.ClipTime, t.SortTime, t.ShadeTime, t.RasterTime}});
    *last = now;
    return now;
}
