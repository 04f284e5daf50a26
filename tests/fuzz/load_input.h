// One fuzzing input through the real T3DSReader::Load: the bytes become a
// file, the trace goes to /dev/null, and the mesh left behind is checked for
// the reader's promise that no face names a vertex outside the mesh.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "import3ds/T3dsreader.h"

inline bool WriteInput(const char* path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Aborts (a finding) when the loaded mesh breaks an invariant.
inline void LoadAndCheck(const char* path)
{
    static std::FILE* devNull = std::fopen("/dev/null", "w");
    SetTraceStream(devNull);
    T3DObject mesh;
    T3DSReader reader;
    if (reader.Load(path, &mesh) != 0) std::abort();
    for (uint32_t f = 0; f < mesh.FaceCount; f++)
        for (uint32_t k = 0; k < 3; k++)
            if (mesh.Faces[f].Index[k] >= mesh.VertexCount) std::abort();
    if (reader.Stats.Faces != mesh.FaceCount || reader.Stats.Vertices != mesh.VertexCount) std::abort();
    if (!mesh.NormalsValid) std::abort();
}
