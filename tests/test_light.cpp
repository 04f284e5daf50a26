// TLight: construction, the default lightmap curve, the colour fill per row,
// and a light whose table could not be allocated.
#include "engine/T3dobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/FailingAllocations.h"

namespace {

// The table is stored row by row with three bytes per entry: row 64, column 128, channel 2 is byte
// (64 * 256 + 128) * 3 + 2 = 49538. Indices are not checked, and the light must have a table.
uint8_t Entry(const TLight& light, int row, int column, int channel)
{
    return light.Lightmap[(row * 256 + column) * 3 + channel];
}

void FillColour(TLight& light, uint8_t r, uint8_t g, uint8_t b)
{
    for (int row = 0; row < 256; row++) light.FillLightmapRow(row, r, g, b);
}

}   // namespace

TEST(TLight, NewLightSitsAtTheOriginWithRange500)
{
    TLight light;
    EXPECT_EQ(light.Position.x, 0.0f);
    EXPECT_EQ(light.Position.z, 0.0f);
    EXPECT_EQ(light.Range, 500.0f);
    EXPECT_EQ(light.Next, nullptr);
    ASSERT_NE(light.Lightmap, nullptr);
    // 0 is the result expected from SetPosition, here and for a light without a table.
    EXPECT_EQ(light.SetPosition(1, 2, 3), 0);
    EXPECT_EQ(light.Position.y, 2.0f);
}

TEST(TLight, DefaultFill)
{
    TLight light;
    struct Case {
        int row, column;
        uint8_t value;
    };
    // The values peak at the middle, (128, 128), and fall towards the edges. Swapping row and
    // column gives the same value, as the two 91s show.
    const Case cases[] = {{128, 128, 254}, {64, 128, 127}, {32, 128, 37}, {96, 128, 217},
                          {200, 100, 91},  {100, 200, 91}, {1, 128, 0},   {255, 255, 0}};
    for (const Case& c : cases)
        for (int channel = 0; channel < 3; channel++)
            EXPECT_EQ(Entry(light, c.row, c.column, channel), c.value)
                << "(" << c.row << ", " << c.column << ") channel " << channel;
    // Row 0 and column 0 are black along their whole length, in all three channels.
    for (int k = 0; k < 256; k++)
        for (int channel = 0; channel < 3; channel++) {
            EXPECT_EQ(Entry(light, 0, k, channel), 0) << "row 0, column " << k;
            EXPECT_EQ(Entry(light, k, 0, channel), 0) << "row " << k << ", column 0";
        }
    // Scans the whole table, so no entry outside the sampled cases may exceed the peak of 254.
    EXPECT_EQ(*std::max_element(light.Lightmap, light.Lightmap + TLight::LightmapBytes), 254);
}

TEST(TLight, ColourFill)
{
    struct Case {
        uint8_t r, g, b;
        int row, column;
        uint8_t expected[3];
    };
    // This curve differs from the default one: white gives 180 at (64, 128), where a new light
    // holds 127. Halving the colour to 128 halves the results, 254 to 127 and 180 to 90.
    const Case cases[] = {
        {255, 255, 255, 128, 128, {254, 254, 254}},
        {255, 255, 255, 64, 128, {180, 180, 180}},
        {255, 255, 255, 1, 128, {3, 3, 3}},
        {128, 128, 128, 128, 128, {127, 127, 127}},
        {128, 128, 128, 64, 128, {90, 90, 90}},
        {255, 128, 0, 64, 128, {180, 90, 0}},   // each channel from its own byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.r) << "," << int(c.g) << "," << int(c.b) << " at (" << c.row << ", " << c.column << ")");
        // A new light for each case, so no values from the previous colour can remain.
        TLight light;
        FillColour(light, c.r, c.g, c.b);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_EQ(Entry(light, c.row, c.column, channel), c.expected[channel]);
    }

    TLight red;
    FillColour(red, 255, 0, 0);
    // The OR is zero only if green and blue both are. ASSERT stops at the first bad entry instead
    // of reporting thousands.
    for (size_t i = 0; i < TLight::LightmapBytes; i += 3)
        ASSERT_EQ(red.Lightmap[i + 1] | red.Lightmap[i + 2], 0) << "byte " << i;
}

// One row at a time; a row outside the table writes nothing.
TEST(TLight, FillLightmapRowTouchesOnlyItsRow)
{
    TLight light;
    // The copy must be taken before any fill, as it is the reference for the rows that should not
    // change.
    const std::vector<uint8_t> before(light.Lightmap, light.Lightmap + TLight::LightmapBytes);
    // -1 and 256 are the nearest rows outside 0 to 255, where an off-by-one in the range check
    // would show.
    for (int row : {-1, 256, 100000}) light.FillLightmapRow(row, 255, 255, 255);
    light.FillLightmapRow(64, 255, 255, 255);
    for (int row = 0; row < 256; row++)
        for (int column = 0; column < 256; column++) {
            const size_t at = (row * 256 + column) * 3;
            if (row == 64) continue;
            ASSERT_EQ(light.Lightmap[at], before[at]) << "(" << row << ", " << column << ")";
        }
    // A new light holds 127 here, so 180 proves that the valid row was written.
    EXPECT_EQ(Entry(light, 64, 128, 0), 180);
    EXPECT_EQ(Entry(light, 64, 128, 2), 180);
}

TEST(TLight, WithoutATableTheLightStillWorks)
{
    // Declared outside the block so that the light outlives the failing allocations.
    std::unique_ptr<TLight> light;
    {
        // Allocations fail only until the end of this block, so the checks below run with normal
        // memory. The light itself is expected to be made, with its table pointer left null.
        FailingAllocations none(0, FailingAllocations::Forever);
        light = std::make_unique<TLight>();
    }
    EXPECT_EQ(light->Lightmap, nullptr);
    EXPECT_EQ(light->Range, 500.0f);
    light->FillLightmapRow(128, 255, 255, 255);   // nothing to fill, no crash
    EXPECT_EQ(light->SetPosition(4, 5, 6), 0);
}
