#include "pc/colour.h"

#include <gtest/gtest.h>

namespace {

// A 24-bit colour shown in one of the sixteen: the nearest, the lower of two as near.
TEST(Colour, NearestOfTheSixteen) {
    struct Case {
        uint32_t rgb;
        unsigned colour;
    };
    // clang-format off
    const Case cases[] = {
        {0x000000, 0}, {0xFFFFFF, 15}, {0xFEFEFE, 15}, {0xAA5500, 6}, {0xB06010, 6}, {0xFF4040, 12},
        {0xF0F060, 14}, {0x0000C8, 1}, {0x2020FF, 9}, {0xFF0000, 4}, {0x00FF00, 2}, {0x0000FF, 1},
        {0x00FFFF, 11}, {0x808080, 7}, {0x7F7F7F, 8},
        {0x550000, 0},  // as near black as red: the lower number
        {0x000055, 0},  // and as near blue
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(unsigned(pc::nearest_colour(c.rgb)), c.colour) << std::hex << c.rgb;
    for (unsigned i = 0; i < pc::kVgaPalette.size(); ++i)
        EXPECT_EQ(unsigned(pc::nearest_colour(pc::kVgaPalette[i])), i);
}

}  // namespace
