// TsceneShade: face set-up and lighting. SetupFace copies the projected corners
// and the face colour into a record; the shading routines light it through each
// light's lightmap: the cosine between the light-to-corner direction and a
// normal picks a row of column 128, and the byte there scales a colour or an
// intensity.
#include <cmath>

#include "engine/Tscene.h"

namespace {

constexpr int LightmapColumn = 128;   // lighting reads this column only
constexpr int LightmapRowBytes = 256 * 3;
constexpr uint8_t FullIntensity = 31;

// The lightmap entry (red, green, blue) for the cosine c between the unit
// light-to-point direction and a normal: row 128 - t, t = trunc((c + 1) * 64)
// in double. t is held to 0..128 so that a normal longer than 1, or rounding
// past it, never reads outside the table.
const uint8_t* LightmapEntry(const TLight& light, double c)
{
    const double scaled = (c + 1.0) * 64.0;
    int t = 0;
    if (scaled >= 128.0) t = 128;
    else if (scaled > 0.0) t = int(scaled);   // NaN and negatives stay 0
    return light.Lightmap + (128 - t) * LightmapRowBytes + LightmapColumn * 3;
}

// A byte scaled by a lightmap byte: (m * v) >> 8.
inline uint8_t Scaled(uint8_t v, uint8_t m)
{
    return uint8_t((m * v) >> 8);
}

// Four float lanes (GCC/Clang vector extensions): the three differences and
// the three quotients of a direction each take one instruction, and every
// lane rounds exactly as the scalar float operation would.
typedef float Floats4 __attribute__((vector_size(16)));

// The lightmap entry for a point (in the record's clip-space corner, as the
// lighting has always compared it with the light's position) and a normal, or
// null when this light leaves the point as it is: at or beyond its range,
// exactly at its position (no direction), or without a table.
inline const uint8_t* LightAt(const TLight& light, const Vec4& point, const Vec3& normal)
{
    if (light.Lightmap == nullptr) return nullptr;
    const Floats4 d = Floats4{point.x, point.y, point.z, 0} - Floats4{light.Position.x, light.Position.y, light.Position.z, 0};
    const float dist = float(std::sqrt((double(d[0]) * d[0] + double(d[1]) * d[1]) + double(d[2]) * d[2]));
    if (!(dist < light.Range)) return nullptr;
    if (dist == 0.0f) return nullptr;
    const Floats4 u = d / dist;
    const double c = (double(u[0]) * normal.x + double(u[1]) * normal.y) + double(u[2]) * normal.z;
    return LightmapEntry(light, c);
}

}  // namespace

void TScene::SetupFace(SceneFace& face)
{
    const T3DObject& owner = *face.Owner;
    const Face& f = owner.Faces[face.FaceIndex];
    for (int k = 0; k < 3; k++) face.Corner[k] = owner.Vertices[f.Index[k]].Clip;
    face.Color = f.Color;
}

int TScene::ShadeFace(SceneFace& face, TLight* lights)
{
    switch (face.Owner->Shading) {
    case int32_t(ShadingMode::None):    return ShadeNone(face);
    case int32_t(ShadingMode::Flat):    return ShadeFlat(face, lights);
    case int32_t(ShadingMode::Gouraud): return ShadeGouraud(face, lights);
    default:                            return 0;   // unknown mode: neither lit nor drawn
    }
}

int TScene::ShadeNone(SceneFace&)
{
    return 0;   // the face keeps the colour SetupFace copied
}

// One colour per face, from corner 0 and the face normal; several lights multiply in list order.
int TScene::ShadeFlat(SceneFace& face, TLight* lights)
{
    const Vec3& normal = face.Owner->Faces[face.FaceIndex].Normal.World;
    for (const TLight* light = lights; light != nullptr; light = light->Next) {
        const uint8_t* m = LightAt(*light, face.Corner[0], normal);
        if (m == nullptr) continue;
        face.Color = Color8{Scaled(face.Color.r, m[0]), Scaled(face.Color.g, m[1]), Scaled(face.Color.b, m[2])};
    }
    return 0;
}

// One intensity per corner from the vertex normals and the lightmap's red byte
// alone; Color keeps the face colour, which Draw multiplies per corner.
int TScene::ShadeGouraud(SceneFace& face, TLight* lights)
{
    const T3DObject& owner = *face.Owner;
    const Face& f = owner.Faces[face.FaceIndex];
    face.Intensity[0] = face.Intensity[1] = face.Intensity[2] = FullIntensity;
    for (const TLight* light = lights; light != nullptr; light = light->Next) {
        for (int k = 0; k < 3; k++) {
            const uint8_t* m = LightAt(*light, face.Corner[k], owner.VertexNormals[f.Index[k]].World);
            if (m != nullptr) face.Intensity[k] = Scaled(face.Intensity[k], m[0]);
        }
    }
    return 0;
}

// Set-up and shading passes of Render, in buffer order.
void TScene::SetupFaces()
{
    for (uint32_t i = 0; i < FaceBufferCount; i++) SetupFace(FaceBuffer[i]);
}

void TScene::ShadeFaces()
{
    for (uint32_t i = 0; i < FaceBufferCount; i++) ShadeFace(FaceBuffer[i], Lights);
}
