/*
 * Feeds text with embedded |, ~ and @ codes to display_text and checks the cells, cursor, colour
 * state and elapsed time that result. Each Rig holds a fresh screen, host and display state, so
 * cases do not affect one another. Colours live in the shared state and carry over between calls
 * and into SET variables, which are expanded by recursive display. That recursion is bounded by a
 * depth limit and by a print limit for each outermost text.
 */
#include "formrun/display_codes.h"

#include <gtest/gtest.h>

#include "formapp_fixture.h"
#include "pc/cp437.h"

namespace {

using formapp_test::Rig;
using formrun::Error;
namespace con = formrun::runtime;

// The colour numbers follow one rule: 0 to 15 set the foreground, 16 to 23 set the background to
// the number less 16, and larger or negative ones change nothing. So |17 gives background 1 and
// |23 gives background 7.
struct ColourCase {
    int fg0, bg0;      // colour state before
    const char* text;  // then 'X' in a call of its own
    int fg, bg;        // colour state after
};

TEST(DisplayCodes, ColourCodesChangeAndApplyTheSharedState) {
    const ColourCase cases[] = {
        {0, 0, "|17", 0, 1},                                            // background only
        {7, 2, "|09", 9, 2},                                            // foreground only
        {7, 2, "|24", 7, 2},                                            // out of range: nothing changes
        {7, 2, "|99", 7, 2}, {7, 2, "|-1", 7, 2}, {7, 2, "|ab", 0, 2},  // no number reads 0: black
        {7, 2, "|", 0, 2},                                              // text ends inside the code
        {7, 2, "|1", 1, 2},                                             // field cut short
        {7, 2, "|.5", 0, 2},                                            // half rounds to even
        {7, 2, "|&H", 0, 2}, {7, 2, "| 4", 4, 2}, {7, 2, "|23", 7, 7},
    };
    for (const ColourCase& c : cases) {
        Rig r;
        r.state.fg = c.fg0;
        r.state.bg = c.bg0;
        ASSERT_EQ(formrun::display_text(r.state, c.text), Error::None);
        // The X goes in a second call to show that the colours last beyond the text that set them.
        ASSERT_EQ(formrun::display_text(r.state, "X"), Error::None);
        EXPECT_EQ(r.state.fg, c.fg) << c.text;
        EXPECT_EQ(r.state.bg, c.bg) << c.text;
        EXPECT_EQ(r.ch(1, 1), 'X') << c.text;
        // A text attribute holds the background in the high four bits and the foreground in the
        // low four, so 9 on 2 is 29h.
        EXPECT_EQ(r.attr(1, 1), c.bg << 4 | c.fg) << c.text;
    }
}

TEST(DisplayCodes, ColumnCodeWhitensUntilTheNextColourCode) {
    Rig r;
    r.state.fg = 1;
    // ~C10 moves to column 10 and switches the drawing colour to white on black without touching
    // the state. ~C81 is out of range but leaves the white in force. |24 names no colour, yet it
    // still applies the stored foreground 1 again.
    ASSERT_EQ(formrun::display_text(r.state, "~C10A~C81B|24C"), Error::None);
    EXPECT_EQ(r.row(1).substr(9, 3), "ABC");  // 81 does not move the cursor
    EXPECT_EQ(r.attr(10, 1), 0x0F);
    EXPECT_EQ(r.attr(11, 1), 0x0F);
    EXPECT_EQ(r.attr(12, 1), 0x01);  // the colour state applied again
    EXPECT_EQ(r.state.fg, 1);
}

struct MoveCase {
    const char* text;  // shown from row 3, column 5
    int row, col;      // where the 'X' lands
};

TEST(DisplayCodes, RowAndColumnCodes) {
    // Rows are taken modulo 25: 26 becomes 1, 99 becomes 24, and 0, 25 and 50 leave remainder 0,
    // which keeps the current row. Columns are not wrapped: those outside 1 to 80 keep the current
    // column. The number field is two characters wide, so in ~C7 X the space belongs to the code.
    const MoveCase cases[] = {
        {"~R10X", 10, 5}, {"~r26X", 1, 5},       {"~R99X", 24, 5}, {"~R00X", 3, 5}, {"~R25X", 3, 5},
        {"~R50X", 3, 5},  {"~C40X", 3, 40},      {"~c01X", 3, 1},  {"~C00X", 3, 5}, {"~C81X", 3, 5},
        {"~C-1X", 3, 5},  {"~R12~C33X", 12, 33}, {"~Rx X", 3, 5},  {"~R", 0, 0},    {"~C7 X", 3, 7},
        {"@MX", 4, 1},    {"~C79X", 3, 79},      {"~C80X", 3, 80},
    };
    for (const MoveCase& c : cases) {
        Rig r;
        ASSERT_EQ(con::locate(r.screen, 3, 5), Error::None);
        ASSERT_EQ(formrun::display_text(r.state, c.text), Error::None) << c.text;
        // Row 0 marks the text that ends inside its code. No X is shown, so only the unmoved
        // cursor row is checked.
        if (c.row == 0) {
            EXPECT_EQ(con::cursor_row(r.screen), 3) << c.text;
            continue;
        }
        EXPECT_EQ(r.ch(c.col, c.row), 'X') << c.text;
        // After column 80 the cursor reads as column 1 of the next row.
        const bool past = c.col == 80;
        EXPECT_EQ(con::cursor_row(r.screen), c.row + past) << c.text;
        EXPECT_EQ(con::cursor_col(r.screen), past ? 1 : c.col + 1) << c.text;
    }
}

TEST(DisplayCodes, SwallowedCodesAndPlainText) {
    const std::pair<const char*, const char*> cases[] = {
        {"~Q12", "12"},  // unknown letter: only it is consumed
        {"~|09", "09"},  // a code character inside a code is just consumed
        {"@0A@ZB@ C", "ABC"},
        {"a~", "a"},
        {"a@", "a"},
        {"@1x", "x"},                    // empty SET variable
        {"\x1B[0m", "\xE2\x86\x90[0m"},  // ESC shows its glyph
    };
    for (auto [text, shown] : cases) {
        Rig r;
        ASSERT_EQ(formrun::display_text(r.state, text), Error::None);
        const std::string row = r.row(1);
        EXPECT_EQ(row.substr(0, std::string_view(shown).size()), shown) << text;
        // The byte after the expected text must be blank, which catches a code character that was
        // printed instead of consumed. Lengths are in bytes because the row comes back as UTF-8,
        // where the ESC glyph takes three.
        EXPECT_EQ(row.substr(std::string_view(shown).size(), 1), " ") << text;
    }
}

TEST(DisplayCodes, ClearUsesTheCurrentBackground) {
    Rig r;
    // |20 sets background 4 before @C runs, so the cleared cells take it. Z then lands in the top
    // left corner, since clearing also homes the cursor.
    ASSERT_EQ(formrun::display_text(r.state, "abc|20@CZ"), Error::None);
    EXPECT_EQ(r.ch(1, 1), 'Z');
    EXPECT_EQ(r.ch(2, 1), ' ');
    EXPECT_EQ(r.attr(40, 12) >> 4, 4);
}

TEST(DisplayCodes, EraseCodeWalksBackOverARow) {
    Rig r;
    const std::string word = "Coded By:Vantholmere[VoRN]";
    std::string erase;
    // One @B for each of the 26 characters brings the cursor back to exactly column 1. One more
    // would be refused.
    for (size_t i = 0; i < word.size(); ++i) erase += "@B";
    ASSERT_EQ(formrun::display_text(r.state, word + erase), Error::None);
    EXPECT_EQ(con::cursor_row(r.screen), 1);
    EXPECT_EQ(con::cursor_col(r.screen), 1);
    EXPECT_EQ(r.row(1), std::string(80, ' '));
}

TEST(DisplayCodes, RefusedPositionsStopTheTextWithIllegalFunctionCall) {
    // Negative row remainders, and an erase in column 1.
    for (const char* text : {"~R-1after", "~R-9after", "@Bafter"}) {
        Rig r;
        EXPECT_EQ(formrun::display_text(r.state, text), Error::IllegalFunctionCall) << text;
        // A blank row shows that display stops at the refused code and the word after it is not
        // printed.
        EXPECT_EQ(r.row(1), std::string(80, ' ')) << text;
    }
    // A cursor past column 80 reads as column 1 of the next row.
    Rig r;
    EXPECT_EQ(formrun::display_text(r.state, std::string(80, '-') + "@B"), Error::IllegalFunctionCall);
}

TEST(DisplayCodes, SetVariablesShareTheColourState) {
    Rig r;
    r.state.fg = 7;
    // set[0] is shown by @1 and set[1] by @2. Printing @2 gives < in colour 7, then the nested |12
    // recolours the word and also what follows it, the > and the outer text, because nothing
    // restores the colour on return.
    r.state.set[0] = "|12word";
    r.state.set[1] = "<@1>";
    ASSERT_EQ(formrun::display_text(r.state, "@2 more"), Error::None);
    EXPECT_EQ(r.row(1).substr(0, 11), "<word> more");
    EXPECT_EQ(r.attr(1, 1), 0x07);
    for (int col = 2; col <= 11; ++col) EXPECT_EQ(r.attr(col, 1), 0x0C) << col;
    EXPECT_EQ(r.state.fg, 12);
}

TEST(DisplayCodes, SelfPrintingSetVariableStopsAtTheDepthLimit) {
    Rig r;
    r.state.set[0] = "x@1";
    ASSERT_EQ(formrun::display_text(r.state, "@1."), Error::None);
    const std::string row = r.row(1);
    // Each level prints one x before it calls itself. At the limit the inner @1 is skipped without
    // an error, every level returns, and the outer text goes on with its full stop.
    EXPECT_EQ(row.substr(0, formrun::kMaxSetDepth + 1), std::string(formrun::kMaxSetDepth, 'x') + ".");
    // The depth must be back at 0, or later texts would start with part of their allowance used
    // up.
    EXPECT_EQ(r.state.depth, 0);
}

TEST(DisplayCodes, SetVariableShownSeveralTimesInItselfStopsAtThePrintLimit) {
    // Nine self-references sixteen deep would never end; each print shows one "x".
    Rig r;
    r.state.set[0] = "x@1@1@1@1@1@1@1@1@1";
    for (int pass = 0; pass < 2; ++pass) {  // every outermost text has its own allowance
        ASSERT_EQ(formrun::display_text(r.state, "@C@1."), Error::None);
        // One x for each allowed print fills whole rows and scrolls, so the remainder after
        // dividing by the row width is what stands on the bottom row, with a full row above it.
        const int last = formrun::kMaxSetPrints % formrun::runtime::kColumns;
        EXPECT_EQ(r.row(24).substr(0, last + 2), std::string(last, 'x') + ". ") << pass;
        EXPECT_EQ(r.row(23), std::string(80, 'x')) << pass;
        EXPECT_EQ(r.state.depth, 0);
    }
}

struct DelayCase {
    const char* text;
    uint64_t min_us, max_us;
};

TEST(DisplayCodes, DelayWaitsOnTheTimeOfDay) {
    const DelayCase cases[] = {
        {"~D99", 990'000, 1'000'000}, {"~d05", 50'000, 60'000},
        {"~D.5", 5'000, 20'000},  // unrounded: half a hundredth
        {"~D00", 0, 1'000},           {"~D-5", 0, 1'000},
        {"~Dxx", 0, 1'000},
    };
    for (const DelayCase& c : cases) {
        Rig r;
        // A fixed starting hundredth keeps the measured wait the same from run to run.
        r.host.start_time.hundredths = 0;
        ASSERT_EQ(formrun::display_text(r.state, c.text), Error::None);
        EXPECT_GE(r.host.clock_us, c.min_us) << c.text;
        EXPECT_LE(r.host.clock_us, c.max_us) << c.text;
    }
}

// Starting at 23:59:59.50, a wait of 0.99 s ends at 00:00:00.49. Counted from midnight the target
// would be 86400.49 seconds, which the time of day never reaches because it falls back to 0, so
// the wait has to allow for the wrap.
TEST(DisplayCodes, DelayAcrossMidnightStillEnds) {
    Rig r;
    r.host.start_time.hour = 23;
    r.host.start_time.minute = 59;
    r.host.start_time.second = 59;
    r.host.start_time.hundredths = 50;
    ASSERT_EQ(formrun::display_text(r.state, "~D99"), Error::None);
    EXPECT_GE(r.host.clock_us, 990'000u);
    EXPECT_LE(r.host.clock_us, 1'000'000u);
}

}  // namespace
