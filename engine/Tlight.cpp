// Tlight: the point light and its 256 x 256 RGB lightmap, with the default
// fill made at construction and the colour fill applied row by row.
#include "engine/T3dobject.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int LightmapSide = 256;
constexpr int RowBytes = LightmapSide * 3;

// s(k) = sin(k * K) with K = 1/81.5 (2/163), not pi/256: the table's own angle step.
double S(int k) { return std::sin(k * (1.0 / 81.5)); }

// The default curve: (s(i) s(j))^2 * 255, truncated, the same in all channels.
void FillDefaultRow(uint8_t* row, int i)
{
    const double si = S(i);
    for (int j = 0; j < LightmapSide; j++) {
        const double sj = S(j);
        const uint8_t value = uint8_t(((sj * si) * sj) * si * 255.0);
        row[3 * j] = row[3 * j + 1] = row[3 * j + 2] = value;
    }
}

}   // namespace

TLight::TLight() : Position{0, 0, 0}, Lightmap(nullptr), Next(nullptr), Range(500.0f)
{
    Lightmap = static_cast<uint8_t*>(std::malloc(LightmapBytes));
    if (Lightmap == nullptr) return;   // a light without a table has no effect
    for (int i = 0; i < LightmapSide; i++) FillDefaultRow(Lightmap + i * RowBytes, i);
}

TLight::~TLight() { std::free(Lightmap); }

int TLight::SetPosition(float x, float y, float z)
{
    Position = Vec3{x, y, z};
    return StatusOk;
}

// Not squared, unlike the default curve: a white fill is broader and brighter.
void TLight::FillLightmapRow(int row, uint8_t red, uint8_t green, uint8_t blue)
{
    if (Lightmap == nullptr || row < 0 || row >= LightmapSide) return;
    uint8_t* entry = Lightmap + row * RowBytes;
    const double si = S(row);
    for (int j = 0; j < LightmapSide; j++, entry += 3) {
        const double sij = si * S(j);
        entry[0] = uint8_t(sij * red);
        entry[1] = uint8_t(sij * green);
        entry[2] = uint8_t(sij * blue);
    }
}
