#include "art/ansi_canvas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using test_support::escaped;

art::Picture read(const std::string& bytes, int columns, std::string* error = nullptr) {
    art::Picture p;
    const std::string e =
        art::read_ansi_canvas({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, columns, p);
    if (error) *error = e;
    else EXPECT_EQ(e, "");
    return p;
}

// The picture's characters, a string a row.
std::vector<std::string> text_of(const art::Picture& p) {
    std::vector<std::string> out;
    for (int r = 0; r < art::rows(p); ++r) {
        std::string s;
        for (int c = 0; c < p.columns; ++c) s += char(art::row(p, r)[c].ch);
        out.push_back(s);
    }
    return out;
}

// One cell's attribute, and its 24-bit colours where they are checked.
struct At {
    int row, column;
    uint8_t attr;
    uint32_t fg_rgb = art::kNoRgb, bg_rgb = art::kNoRgb;
};

struct Case {
    const char* name;
    std::string bytes;
    int columns;
    std::vector<std::string> rows;
    std::vector<At> cells;
};
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << escaped(c.bytes) << '"'; }

class Canvas : public testing::TestWithParam<Case> {};

TEST_P(Canvas, BytesGiveCells) {
    const Case& c = GetParam();
    const art::Picture p = read(c.bytes, c.columns);
    ASSERT_EQ(p.columns, c.columns);
    EXPECT_EQ(text_of(p), c.rows) << escaped(c.bytes);
    for (const At& at : c.cells) {
        ASSERT_LT(at.row, art::rows(p));
        const size_t i = size_t(at.row) * size_t(p.columns) + size_t(at.column);
        EXPECT_EQ(int(p.cells[i].attr), int(at.attr)) << "cell " << at.row << "," << at.column;
        const bool rgb = at.fg_rgb != art::kNoRgb || at.bg_rgb != art::kNoRgb;
        if (!rgb && !art::has_rgb(p)) continue;
        ASSERT_TRUE(art::has_rgb(p)) << "cell " << at.row << "," << at.column;
        EXPECT_EQ(p.fg_rgb[i], at.fg_rgb) << "cell " << at.row << "," << at.column;
        EXPECT_EQ(p.bg_rgb[i], at.bg_rgb) << "cell " << at.row << "," << at.column;
    }
}

const std::string kE = "\x1b[";

// clang-format off
const Case kCases[] = {
    // lines: LF alone is a new line, as CR LF; CR alone goes back
    {"lf_alone_is_a_new_line",      "AB\nC",                     4, {"AB  ", "C   "}, {}},
    {"cr_lf_likewise",              "AB\r\nC",                   4, {"AB  ", "C   "}, {}},
    {"cr_alone_goes_back",          "AB\rC",                     4, {"CB  "}, {}},
    // a character in the last column moves on at once: CR LF after it leaves a blank row
    {"last_column_moves_on",        "ABCDE",                     4, {"ABCD", "E   "}, {}},
    {"full_row_then_cr_lf",         "ABCD\r\nE",                 4, {"ABCD", "    ", "E   "}, {}},
    // the canvas grows instead of scrolling; rows with nothing drawn below the last are not kept
    {"grows_down_keeping_the_top",  "T" + std::string(30, '\n') + "X", 2,
                                    [] { std::vector<std::string> r(31, "  "); r[0] = "T "; r[30] = "X "; return r; }(), {}},
    {"trailing_line_feeds_add_nothing", "A\r\n\r\n\n",           2, {"A "}, {}},
    {"nothing_drawn_is_one_blank_row", "",                       3, {"   "}, {{0, 0, 0x00}}},
    {"cells_not_drawn_are_black",   "\n" + kE + "CA",                   2, {"  ", " A"}, {{0, 1, 0x00}, {1, 0, 0x00}, {1, 1, 0x07}}},
    // positions count from the canvas's top, clamped to it
    {"position_from_the_top",       "\n\n\n" + kE + "1;2HZ" + kE + "3HY", 3, {" Z ", "   ", "Y  "}, {}},
    {"position_zero_is_one",        "AB" + kE + "0;0HC",         3, {"CB "}, {}},
    {"position_past_the_width",     kE + "1;9HZ",                3, {"  Z"}, {}},
    {"forward_to_the_edge_then_next_row", "A" + kE + "10CB",     4, {"A   ", "B   "}, {}},
    {"forward_within_the_row",      "A" + kE + "2CB" + kE + "CC", 6, {"A  B C"}, {}},
    {"back_and_up_stop_at_zero",    "AB" + kE + "9DC\n" + kE + "9AD" + kE + "BE", 3, {"DB ", " E "}, {}},
    {"save_and_restore",            "A" + kE + "s\n\nB" + kE + "uC", 3, {"AC ", "   ", "B  "}, {}},
    {"tab_to_the_next_stop",        "A\tB",                      12, {"A       B   "}, {}},
    // ESC[2J starts a new canvas; other erases of the screen change nothing
    {"clear_starts_anew",           "AB\nCD" + kE + "2JE",       2, {"E "}, {}},
    {"other_clears_do_nothing",     "AB" + kE + "J" + kE + "1JC", 3, {"ABC"}, {}},
    {"erase_to_end_of_line",        kE + "44mABCD" + kE + "3D" + kE + "K", 5, {"A    "}, {{0, 0, 0x17}, {0, 1, 0x00}, {0, 3, 0x00}}},
    {"erase_whole_line",            "ABC" + kE + "2D" + kE + "2K", 4, {"    "}, {}},
    // a byte 1Ah ends the art; an ESC without [ is dropped; a broken sequence is dropped
    {"end_of_file_mark",            "AB\x1a" "CD",               3, {"AB "}, {}},
    {"esc_without_bracket",         "A\x1b" "B",                 3, {"AB "}, {}},
    {"sequence_broken_by_a_line_feed", "A" + kE + "12\nB",       2, {"A ", "B "}, {}},
    {"unknown_final_drawn_past",    "A" + kE + "5SB" + kE + "?7hC", 3, {"ABC"}, {}},
    {"control_bytes_are_glyphs",    "\x01\x07\x08",              3, {"\x01\x07\x08"}, {}},
    // SGR: colours by the PC's attribute bits
    {"bold_colours",                kE + "1;33;44mA" + kE + "31mB" + kE + "0mC", 3, {"ABC"}, {{0, 0, 0x1E}, {0, 1, 0x1C}, {0, 2, 0x07}}},
    {"bold_twice_stays_bright",     kE + "1;1;34mA",             1, {"A"}, {{0, 0, 0x09}}},
    {"blink_is_bit_7",              kE + "5;41mA" + kE + "25mB", 2, {"AB"}, {{0, 0, 0xC7}, {0, 1, 0x47}}},
    {"invert_swaps_keeping_bright", kE + "1;31;42;7mA" + kE + "27mB", 2, {"AB"}, {{0, 0, 0x4A}, {0, 1, 0x2C}}},
    {"normal_and_default_colours",  kE + "1;32;43mA" + kE + "22mB" + kE + "39mC" + kE + "49mD", 4, {"ABCD"},
                                    {{0, 0, 0x6A}, {0, 1, 0x62}, {0, 2, 0x67}, {0, 3, 0x07}}},
    {"empty_sgr_changes_nothing",   kE + "1;36mA" + kE + "mB",   2, {"AB"}, {{0, 0, 0x0B}, {0, 1, 0x0B}}},
    // 24-bit colours: PabloDraw's t, SGR 38 and 48; a palette colour ends them
    {"pablodraw_24_bit",            kE + "1;255;128;0t" + kE + "0;0;0;64tA" + kE + "37mB" + kE + "0mC", 3, {"ABC"},
                                    {{0, 0, 0x07, 0xFF8000, 0x000040}, {0, 1, 0x07, art::kNoRgb, 0x000040}, {0, 2, 0x07}}},
    {"sgr_38_48",                   kE + "38;2;1;2;3;48;5;196;1mA" + kE + "38;5;12mB", 2, {"AB"},
                                    {{0, 0, 0x0F, art::kNoRgb, 0xFF0000}, {0, 1, 0x09, art::kNoRgb, 0xFF0000}}},
};
// clang-format on

std::string row_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Bytes, Canvas, testing::ValuesIn(kCases), row_name);

TEST(CanvasLimits, ArtTallerThanAPictureIsRefusedKeepingWhatCameBefore) {
    std::string error;
    const art::Picture p = read("A" + kE + "65535B" + kE + "65535BX", 1, &error);
    EXPECT_NE(error, "");
    EXPECT_EQ(text_of(p).at(0), "A");
    EXPECT_LE(art::rows(p), art::kMaxRows);
}

TEST(CanvasLimits, WidthIsKeptUpToTheWidest) {
    EXPECT_EQ(read("A", 160).columns, 160);
    EXPECT_EQ(read("A", art::kMaxColumns + 1).columns, art::kMaxColumns);
}

}  // namespace
