// ModelFit: centre and scale a mesh's Local vertices.
#include "app/ModelFit.h"

#include <algorithm>
#include <cmath>

#include "app/AppModel.h"

float FitRadiusFor(int layoutIndex, float orbitRadius)
{
    const double R = orbitRadius;
    double distance = std::sqrt(R * R + 15.0 * 15.0);   // "10 Objects": the camera sits 15 below
    if (layoutIndex == AppModel::LayoutOne) distance = R;
    if (layoutIndex == AppModel::LayoutThousand) distance = std::sqrt(200.0 * 200.0 + 600.0 * 600.0);
    return float(0.3 * distance);
}

void FitModel(T3DObject& object, float radius)
{
    if (object.VertexCount == 0) return;
    double lo[3], hi[3];
    // Seeding from vertex 0 needs the check above. Indexing from &Local.x relies on x, y and z
    // lying next to each other in Vec3.
    for (int a = 0; a < 3; a++) lo[a] = hi[a] = (&object.Vertices[0].Local.x)[a];
    for (uint32_t i = 0; i < object.VertexCount; i++)
        for (int a = 0; a < 3; a++) {
            const double v = (&object.Vertices[i].Local.x)[a];
            lo[a] = std::min(lo[a], v);
            hi[a] = std::max(hi[a], v);
        }
    const double centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    double farthest = 0.0;
    for (uint32_t i = 0; i < object.VertexCount; i++) {
        const Vec3& v = object.Vertices[i].Local;
        const double dx = v.x - centre[0], dy = v.y - centre[1], dz = v.z - centre[2];
        farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // For two vertices at x = 0 and x = 10 and radius 60, the centre is 5, farthest is 5 and scale
    // is 12, so they land at -60 and 60.
    const double scale = farthest > 0.0 ? radius / farthest : 1.0;   // a single point stays a point
    float newRadius = 0.0f;
    for (uint32_t i = 0; i < object.VertexCount; i++) {
        Vec3& v = object.Vertices[i].Local;
        v = Vec3{float((v.x - centre[0]) * scale), float((v.y - centre[1]) * scale), float((v.z - centre[2]) * scale)};
        // Measured on the floats just stored, so rounding is included; a single point gives 0.
        newRadius = std::max(newRadius, float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z)));
    }
    // A separate pass, since a face's normal needs all three corners already moved.
    for (uint32_t f = 0; f < object.FaceCount; f++) {
        Face& face = object.Faces[f];
        const Color8 color = face.Color;   // SetFace gives the object's colour
        object.SetFace(f, face.Index[0], face.Index[1], face.Index[2]);
        face.Color = color;
    }
    object.ComputeVertexNormals(1.0f);
    object.Radius = newRadius;
}

// The world matrix turns by -Rotation.z, -Rotation.y, then -Rotation.x: about
// the vertical first, then about the camera's horizontal axis.
void TurnToThreeQuarterView(T3DObject& object)
{
    // The negated angles cancel the matrix's own minus signs. Calling this twice turns the model
    // twice.
    object.Rotate(float(-ThreeQuarterElevation), float(-ThreeQuarterAzimuth), 0.0f);
}
