#include "art/picture_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using test_support::escaped;

struct Case {
    const char* name;
    int columns;
    std::vector<art::Cell> cells;
    bool truecolor;
    std::string text;
    bool ice = false;
    std::vector<uint32_t> fg_rgb = {}, bg_rgb = {};
    uint32_t palette_1 = 0x0000AA;  // the picture's colour 1
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Text : public testing::TestWithParam<Case> {};

TEST_P(Text, PictureGivesBytes) {
    const Case& c = GetParam();
    art::Picture p;
    p.columns = c.columns;
    p.cells = c.cells;
    p.ice = c.ice;
    p.fg_rgb = c.fg_rgb;
    p.bg_rgb = c.bg_rgb;
    p.palette[1] = c.palette_1;
    EXPECT_EQ(escaped(art::picture_text(p, c.truecolor)), escaped(c.text));
}

constexpr uint32_t kNo = art::kNoRgb;

// clang-format off
const Case kCases[] = {
    // a colour is given once for a run of cells, and afresh on every row; each row ends in SGR 0
    {"one_colour_a_run",        2, {{'A', 0x1E}, {'B', 0x1E}},              false, "\x1b[0;93;44mAB\x1b[0m\n"},
    {"change_within_a_row",     2, {{'A', 0x07}, {'B', 0x70}},              false, "\x1b[0;37;40mA\x1b[0;30;47mB\x1b[0m\n"},
    {"every_row_starts_afresh", 1, {{'A', 0x02}, {'B', 0x02}},              false,
                                "\x1b[0;32;40mA\x1b[0m\n\x1b[0;32;40mB\x1b[0m\n"},
    // code page 437's glyphs as UTF-8; byte 0 is a blank
    {"glyphs_as_utf8",          4, {{0xDB, 7}, {0x01, 7}, {0x00, 7}, {0xB0, 7}}, false,
                                "\x1b[0;37;40m\xe2\x96\x88\xe2\x98\xba \xe2\x96\x91\x1b[0m\n"},
    // bit 7: blinking, or with iCE a bright background
    {"blink",                   1, {{'A', 0xC7}},                           false, "\x1b[0;37;41;5mA\x1b[0m\n"},
    {"ice_bright_background",   1, {{'A', 0xC7}},                           false, "\x1b[0;37;101mA\x1b[0m\n", true},
    // 24-bit colours as the nearest of the sixteen
    {"rgb_to_the_nearest",      2, {{'A', 0x07}, {'B', 0x07}},              false,
                                "\x1b[0;91;40mA\x1b[0;37;43mB\x1b[0m\n", false, {0xFF4040, kNo}, {kNo, 0xB06010}},
    // truecolor: the picture's palette, and its 24-bit colours as they are
    {"truecolor_palette",       1, {{'A', 0x1E}},                           true,
                                "\x1b[0;38;2;255;255;85;48;2;0;0;170mA\x1b[0m\n"},
    {"truecolor_own_palette",   1, {{'A', 0x1E}},                           true,
                                "\x1b[0;38;2;255;255;85;48;2;18;52;86mA\x1b[0m\n", false, {}, {}, 0x123456},
    {"truecolor_rgb",           1, {{'A', 0x07}},                           true,
                                "\x1b[0;38;2;1;2;3;48;2;170;170;170mA\x1b[0m\n", false, {0x010203}, {0xAAAAAA}},
};
// clang-format on

std::string row_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Pictures, Text, testing::ValuesIn(kCases), row_name);

}  // namespace
