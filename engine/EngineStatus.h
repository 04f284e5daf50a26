// EngineStatus: what the engine's int-returning operations return. Callers
// compare with StatusOk; StatusGrowFailed says an array could not grow and
// the object kept what it had.
#pragma once

enum EngineStatus : int { StatusOk = 0, StatusGrowFailed = 1 };
