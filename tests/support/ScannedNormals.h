// The plain definition of a vertex normal, as the reference the engine's
// one-pass normals are checked against bit for bit: for every vertex a scan
// of all faces in order, summing in float, a face naming the vertex twice
// counted once; the mean stored in float, then scaled to the given length.
#pragma once
#include <cmath>
#include <cstdint>

#include "engine/T3dobject.h"

// The normal of vertex at length scale; false for a vertex that no face names.
// A zero mean stays zero.
inline bool ScannedNormal(const T3DObject& mesh, uint32_t vertex, float scale, Vec3* out)
{
    float x = 0, y = 0, z = 0;
    uint32_t k = 0;
    for (uint32_t f = 0; f < mesh.FaceCount; f++) {
        const Face& face = mesh.Faces[f];
        if (face.Index[0] != vertex && face.Index[1] != vertex && face.Index[2] != vertex) continue;
        x += face.Normal.Local.x;
        y += face.Normal.Local.y;
        z += face.Normal.Local.z;
        k++;
    }
    if (k == 0) return false;
    Vec3 mean{float(double(x) / k), float(double(y) / k), float(double(z) / k)};
    const float len = float(std::sqrt(double(mean.x) * mean.x + double(mean.y) * mean.y + double(mean.z) * mean.z));
    if (len != 0) {
        const double factor = double(scale) / len;
        mean = Vec3{float(mean.x * factor), float(mean.y * factor), float(mean.z * factor)};
    }
    *out = mean;
    return true;
}

// Every vertex normal of mesh by the scan; a vertex no face names keeps its
// record.
inline void ScanVertexNormals(T3DObject& mesh, float scale)
{
    for (uint32_t i = 0; i < mesh.VertexCount; i++) ScannedNormal(mesh, i, scale, &mesh.VertexNormals[i].Local);
    mesh.NormalsValid = true;
}
