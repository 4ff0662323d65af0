/*
 * Feeds scripted keystrokes to the line editor on a headless machine and checks the text it
 * returns, the ending code and what its redraws leave on the screen. Each case gets a fresh Rig,
 * queues its keys on the host and then calls edit_line, which takes them in order. The drawing
 * tests queue no Enter or Esc, so the editor runs out of input and InputEnded stops it with its
 * last redraw still on the screen.
 */
#include "formrun/line_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "formapp_fixture.h"

namespace {

using formapp_test::Rig;
using formrun::Error;
namespace con = formrun::runtime;

// Character and scan code as passed to the host. The extended keys below have character 0 and
// differ only in the scan code.
struct K {
    uint8_t ch, scan;
};
constexpr K kEnter{13, 0x1C}, kEsc{27, 0x01}, kBack{8, 0x0E}, kUp{0, 72}, kF1{0, 59}, kLeft{0, 75};

struct EditCase {
    const char* name;
    int length;
    std::vector<K> keys;
    std::string answer;
    int ending;
};

// Gives the characters scan code 0, so an answer must depend on the character alone. The cast is
// needed because a braced char would narrow to uint8_t.
std::vector<K> typed(std::string_view s) {
    std::vector<K> out;
    for (char c : s) out.push_back({static_cast<uint8_t>(c), 0});
    return out;
}

std::vector<K> operator+(std::vector<K> a, const std::vector<K>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LineEditor, KeysToAnswers) {
    const EditCase cases[] = {
        {"enter", 5, typed("abc") + std::vector{kEnter}, "abc", formrun::kEndedByEnter},
        {"esc keeps the text", 5, typed("abc") + std::vector{kEsc}, "abc", formrun::kEndedByEsc},
        {"full field", 5, typed("abcdefg") + std::vector{kEnter}, "abcde", 0},
        {"backspace", 5, typed("abc") + std::vector{kBack, kBack} + typed("x") + std::vector{kEnter}, "ax",
         0},
        {"backspace on empty", 5, std::vector{kBack, kBack} + typed("q") + std::vector{kEnter}, "q", 0},
        {"extended keys ignored", 5, std::vector{kUp, kF1, kLeft} + typed("a") + std::vector{kEnter}, "a", 0},
        {"control codes ignored", 5, std::vector<K>{{1, 0}, {9, 0x0F}, {26, 0}} + std::vector{kEnter}, "", 0},
        {"high bytes accepted", 5, std::vector<K>{{0x82, 0}, {0xFF, 0}} + std::vector{kEnter}, "\x82\xFF", 0},
        {"blanks stay", 5, typed(" a ") + std::vector{kEnter}, " a ", 0},
        {"zero length", 0, typed("abc") + std::vector{kEnter}, "", 0},
        {"zero length esc", 0, std::vector{kEsc}, "", 1},
    };
    for (const EditCase& c : cases) {
        Rig r;
        for (K k : c.keys) r.host.key(k.ch, k.scan);
        std::string answer;
        // Starts at a value that is neither 0 nor 1, so a call that leaves the ending unset fails.
        int ending = -1;
        ASSERT_EQ(formrun::edit_line(r.screen, answer, c.length, ending), Error::None) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(ending, c.ending) << c.name;
        // Keys the editor drops, such as "fg" in the full field, must still be consumed, or they
        // would answer the next question.
        EXPECT_TRUE(r.host.script_done()) << c.name;
    }
}

TEST(LineEditor, NegativeLengthIsRefusedBeforeAnyKey) {
    Rig r;
    r.host.text("a");
    r.host.key(13, 0x1C);
    std::string answer;
    int ending = 0;
    EXPECT_EQ(formrun::edit_line(r.screen, answer, -1, ending), Error::IllegalFunctionCall);
    // The keys are still queued, which shows that the length is checked before the first read.
    EXPECT_FALSE(r.host.script_done());
}

TEST(LineEditor, EachRedrawEndsWithALineBreak) {
    Rig r;
    ASSERT_EQ(con::locate(r.screen, 5, 30), Error::None);
    con::set_colors(r.screen, 14, 1);
    r.host.text("ab");
    std::string answer;
    int ending = 0;
    // Stop the editor while it waits after the second key.
    EXPECT_THROW(formrun::edit_line(r.screen, answer, 5, ending), pc::InputEnded);
    // Column 30 is index 29 in the row. Six characters cover the five field cells and the one
    // after them.
    EXPECT_EQ(r.row(5).substr(29, 6), "ab    ");
    for (int col = 30; col <= 34; ++col) EXPECT_EQ(r.attr(col, 5), 0x1E) << col;
    EXPECT_EQ(r.attr(35, 5), 0x07);
    EXPECT_EQ(con::cursor_row(r.screen), 6);
    EXPECT_EQ(con::cursor_col(r.screen), 1);
}

// The text stays empty, so only the cursor's move from (5, 30) to (6, 1) shows that a redraw took
// place.
TEST(LineEditor, BackspaceOnEmptyZeroFieldStillRedraws) {
    Rig r;
    ASSERT_EQ(con::locate(r.screen, 5, 30), Error::None);
    r.host.key(8, 0x0E);
    std::string answer;
    int ending = 0;
    EXPECT_THROW(formrun::edit_line(r.screen, answer, 0, ending), pc::InputEnded);
    EXPECT_EQ(con::cursor_row(r.screen), 6);
    EXPECT_EQ(con::cursor_col(r.screen), 1);
}

// Drawing happens on row 24 and its line break scrolls the window: "a" has moved up twice and "ab"
// once.
TEST(LineEditor, FieldOnTheLastWindowRowScrollsOnEveryRedraw) {
    Rig r;
    ASSERT_EQ(con::locate(r.screen, 24, 10), Error::None);
    r.host.text("ab");
    std::string answer;
    int ending = 0;
    EXPECT_THROW(formrun::edit_line(r.screen, answer, 4, ending), pc::InputEnded);
    EXPECT_EQ(r.row(22).substr(9, 4), "a   ");
    EXPECT_EQ(r.row(23).substr(9, 4), "ab  ");
    EXPECT_EQ(r.row(24), std::string(80, ' '));
    EXPECT_EQ(con::cursor_row(r.screen), 24);
}

TEST(LineEditor, FieldPastColumn80StartsItsBlanksOnTheNextRow) {
    Rig r;
    con::set_colors(r.screen, 0, 7);
    ASSERT_EQ(con::locate(r.screen, 5, 78), Error::None);
    r.host.text("abcd");
    std::string answer;
    int ending = 0;
    EXPECT_THROW(formrun::edit_line(r.screen, answer, 5, ending), pc::InputEnded);
    // Blanks do not fit after column 78: they go to row 6 from column 1.
    for (int col = 1; col <= 5; ++col) EXPECT_EQ(r.attr(col, 6), 0x70) << col;
    // "abc" fitted at the field start; "abcd" no longer does.
    EXPECT_EQ(r.row(5).substr(77, 3), "abc");
    // The longer text is drawn wholly on row 6, so "abc" on row 5 is left from the earlier redraw.
    EXPECT_EQ(r.row(6).substr(0, 5), "abcd ");
}

}  // namespace
