#include "host/terminal/frame_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/bios_video.h"
#include "pc/colour.h"
#include "pc/cp437.h"

#include <vterm.h>

namespace {

// A terminal emulator the output is played into, so tests check what a user
// would see rather than the exact bytes.
class Term {
public:
    Term(int cols, int rows) : vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = [](VTermProp p, VTermValue* v, void* self) {
            if (p == VTERM_PROP_CURSORVISIBLE) static_cast<Term*>(self)->cursor_visible = v->boolean;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Term() { vterm_free(vt_); }
    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    // Renders the next frame into the terminal; gives back the bytes sent.
    std::string show(host::FrameRenderer& r, const pc::Machine& m) {
        std::string out;
        host::render_frame(r, m, out);
        feed(out);
        return out;
    }
    VTermScreenCell cell(int col, int row) const {  // 1-based
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
    char32_t ch(int col, int row) const { return cell(col, row).chars[0]; }
    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    bool cursor_visible = true;

private:
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

int index_of(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }
uint32_t rgb_of(const VTermColor& c) {
    return VTERM_COLOR_IS_RGB(&c) ? uint32_t(c.rgb.red) << 16 | c.rgb.green << 8 | c.rgb.blue : ~0u;
}

void put(pc::Machine& m, int col, int row, uint8_t ch, uint8_t attr) {
    m.video[2u * ((row - 1u) * m.columns + (col - 1u))] = ch;
    m.video[2u * ((row - 1u) * m.columns + (col - 1u)) + 1] = attr;
}

int count_jumps(const std::string& out) {  // cursor-position sequences
    int n = 0;
    for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        size_t f = out.find_first_not_of("0123456789;?", i + 2);
        if (f != std::string::npos && out[f] == 'H') ++n;
    }
    return n;
}

// Every glyph byte, control bytes included, in a grid.
void fill_all_glyphs(pc::Machine& m) {
    for (int i = 0; i < m.columns * m.rows; ++i) {
        m.video[2 * i] = static_cast<uint8_t>(i);
        m.video[2 * i + 1] = 0x07;
    }
}

void expect_shows_machine(const Term& t, const pc::Machine& m) {
    for (int row = 1; row <= m.rows; ++row)
        for (int col = 1; col <= m.columns; ++col) {
            char32_t want = host::shown_glyph(m, pc::cell_char(m, col, row));
            char32_t got = t.ch(col, row);
            if (got == 0) got = U' ';
            ASSERT_EQ(got, want) << "cell " << col << "," << row;
        }
}

TEST(FrameRenderer, FirstFrameShowsEveryGlyphAndNoByteActsAsControl) {
    pc::Machine m;
    fill_all_glyphs(m);  // bytes 07h, 0Ah, 0Dh, 1Bh, 9Bh ... all shown as glyphs
    host::FrameRenderer r;
    std::string out;
    ASSERT_TRUE(host::render_frame(r, m, out));
    Term t(80, 25);
    t.feed(out);
    expect_shows_machine(t, m);
    EXPECT_EQ(t.ch(0x1B % 80 + 1, 1), U'\u2190');  // Esc's glyph, not an escape
}

TEST(FrameRenderer, ColoursAsTheSixteenSgrColoursOrTheVgaPalette) {
    struct Case {
        uint8_t attr;
        int fg_index, bg_index;   // 16-colour terminal
        uint32_t fg_rgb, bg_rgb;  // truecolor terminal
        bool blink;
    };
    const Case cases[] = {
        {0x07, 7, 0, 0xAAAAAA, 0x000000, false},   // light grey on black
        {0x1E, 11, 4, 0xFFFF55, 0x0000AA, false},  // yellow on blue
        {0x4F, 15, 1, 0xFFFFFF, 0xAA0000, false},  // white on red
        {0x61, 4, 3, 0x0000AA, 0xAA5500, false},   // blue on brown
        {0x3C, 9, 6, 0xFF5555, 0x00AAAA, false},   // light red on cyan
        {0x08, 8, 0, 0x555555, 0x000000, false},   // dark grey
        {0xC2, 2, 1, 0x00AA00, 0xAA0000, true},    // blink bit, red background
    };
    for (bool truecolor : {false, true}) {
        pc::Machine m;
        for (size_t i = 0; i < std::size(cases); ++i) put(m, int(i) + 1, 1, 'A', cases[i].attr);
        host::FrameRenderer r;
        r.truecolor = truecolor;
        Term t(80, 25);
        t.show(r, m);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            VTermScreenCell cell = t.cell(int(i) + 1, 1);
            SCOPED_TRACE(testing::Message()
                         << "attr " << std::hex << int(c.attr) << " truecolor " << truecolor);
            if (truecolor) {
                EXPECT_EQ(rgb_of(cell.fg), c.fg_rgb);
                EXPECT_EQ(rgb_of(cell.bg), c.bg_rgb);
            } else {
                EXPECT_EQ(index_of(cell.fg), c.fg_index);
                EXPECT_EQ(index_of(cell.bg), c.bg_index);
            }
            EXPECT_EQ(bool(cell.attrs.blink), c.blink);
            EXPECT_FALSE(cell.attrs.bold);
        }
    }
}

TEST(FrameRenderer, SendsOnlyWhatChanged) {
    pc::Machine m;
    fill_all_glyphs(m);
    m.cursor_start = 0x20, m.cursor_end = 0;  // hidden, so no cursor moves either
    host::FrameRenderer r;
    Term t(80, 25);
    t.show(r, m);

    std::string out;
    EXPECT_FALSE(host::render_frame(r, m, out));
    EXPECT_EQ(out, "") << "an unchanged screen sends nothing";

    put(m, 40, 12, 'Z', 0x1E);
    EXPECT_LT(t.show(r, m).size(), 30u) << "one cell: a jump, a colour, a glyph";
    expect_shows_machine(t, m);

    // two changes close together on a row: no second jump, the gap is rewritten
    put(m, 10, 3, 'a', 0x07);
    put(m, 13, 3, 'b', 0x07);
    out = t.show(r, m);
    EXPECT_EQ(count_jumps(out), 1) << out;
    expect_shows_machine(t, m);
}

// Between changed cells the cursor takes the shortest way; wherever it goes,
// the terminal ends up showing the machine.
TEST(FrameRenderer, CursorTakesTheShortestWay) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;  // changed cells, 1-based
        const char* move;                        // expected among the bytes
    };
    const Case cases[] = {
        {"the next row's start", {{79, 3}, {1, 4}}, "\r\n"},
        {"after the last column", {{80, 3}, {1, 4}}, "\r\n"},
        {"far along the same row", {{1, 5}, {40, 5}}, "\x1b[38C"},
        {"a gap of blanks is written through", {{1, 6}, {6, 6}}, "q    q"},
        {"a longer gap is stepped over", {{1, 6}, {7, 6}}, "\x1b[5C"},
        {"a row's start", {{1, 7}}, "\x1b[7H"},
        {"home", {{1, 1}}, "\x1b[H"},
        {"the last row's start, never by a line feed", {{80, 24}, {1, 25}}, "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Machine m;
        m.cursor_start = 0x20, m.cursor_end = 0;  // hidden, so no cursor moves either
        host::FrameRenderer r;
        Term t(80, 25);
        t.show(r, m);
        put(m, 50, 20, 'p', 0x07);  // the cursor starts elsewhere
        t.show(r, m);
        for (auto [col, row] : c.cells) put(m, col, row, 'q', 0x07);
        const std::string out = t.show(r, m);
        EXPECT_NE(out.find(c.move), std::string::npos) << out;
        expect_shows_machine(t, m);
    }
}

TEST(FrameRenderer, LastCellDoesNotScrollAndCursorFollowsTheMachine) {
    pc::Machine m;
    put(m, 1, 1, 'T', 0x07);
    put(m, 80, 25, 'X', 0x70);
    m.cursor_col = 9, m.cursor_row = 4;
    host::FrameRenderer r;
    Term t(80, 25);
    t.show(r, m);
    EXPECT_EQ(t.ch(1, 1), U'T') << "the screen scrolled";
    EXPECT_EQ(t.ch(80, 25), U'X');
    EXPECT_TRUE(t.cursor_visible);
    EXPECT_EQ(t.cursor().col, 9);
    EXPECT_EQ(t.cursor().row, 4);

    m.cursor_start = 7, m.cursor_end = 6;  // start past end: hidden
    t.show(r, m);
    EXPECT_FALSE(t.cursor_visible);
    m.cursor_start = 6;
    t.show(r, m);
    EXPECT_TRUE(t.cursor_visible);
}

TEST(FrameRenderer, LoadedFontShowsItsOwnGlyphsButNeverControlCharacters) {
    pc::Font font;
    for (int i = 0; i < 256; ++i) font.unicode[size_t(i)] = pc::kCp437[size_t(i)];
    font.unicode[24] = U'\u2191';
    font.unicode['A'] = U'\u263A';
    font.unicode['B'] = 0x1B;  // a table entry that would be an escape
    font.unicode['C'] = 0x9B;  // or a C1 CSI
    font.unicode['D'] = 0;
    pc::Machine m;
    m.font = &font;
    put(m, 1, 1, 24, 0x07);
    put(m, 2, 1, 'A', 0x07);
    put(m, 3, 1, 'B', 0x07);
    put(m, 4, 1, 'C', 0x07);
    put(m, 5, 1, 'D', 0x07);
    put(m, 6, 1, 'E', 0x07);
    host::FrameRenderer r;
    Term t(80, 25);
    t.show(r, m);
    EXPECT_EQ(t.ch(1, 1), U'\u2191');
    EXPECT_EQ(t.ch(2, 1), U'\u263A');
    EXPECT_EQ(t.ch(3, 1), U'?');
    EXPECT_EQ(t.ch(4, 1), U'?');
    EXPECT_EQ(t.ch(6, 1), U'E') << "a bad entry must not shift the row";
}

// Every cell's glyph and colours as the attribute says, the way the first
// frame's table above checks a few. A blank shows its background only.
void expect_shows_colours(const Term& t, const pc::Machine& m, bool truecolor) {
    for (int row = 1; row <= m.rows; ++row)
        for (int col = 1; col <= m.columns; ++col) {
            const uint8_t a = pc::cell_attr(m, col, row);
            const VTermScreenCell cell = t.cell(col, row);
            SCOPED_TRACE(testing::Message()
                         << "cell " << col << "," << row << " attr " << std::hex << int(a));
            char32_t got = cell.chars[0] ? cell.chars[0] : U' ';
            ASSERT_EQ(got, host::shown_glyph(m, pc::cell_char(m, col, row)));
            const int fg = pc::attr_fg(a), bg = m.ice ? a >> 4 : pc::attr_bg(a);
            const bool blank = got == U' ';
            if (truecolor) {
                if (!blank) {
                    ASSERT_EQ(rgb_of(cell.fg), pc::kVgaPalette[fg]);
                }
                ASSERT_EQ(rgb_of(cell.bg), pc::kVgaPalette[bg]);
            } else {
                if (!blank) {
                    ASSERT_EQ(index_of(cell.fg), (fg & 8) + pc::pc_to_sgr(fg));
                }
                ASSERT_EQ(index_of(cell.bg), (bg & 8) + pc::pc_to_sgr(bg & 7));
            }
            if (!blank) {
                ASSERT_EQ(bool(cell.attrs.blink), !m.ice && pc::attr_blinks(a));
            }
        }
}

// iCE colours: bit 7 is the background's bright bit and nothing blinks; the
// Linux console, which has no bright backgrounds, shows the dark one.
TEST(FrameRenderer, IceColoursShowBit7AsABrightBackground) {
    struct Case {
        uint8_t attr;
        int bg_index;     // 16-colour terminal
        uint32_t bg_rgb;  // truecolor terminal
        int linux_bg;     // the Linux console
    };
    const Case cases[] = {
        {0x07, 0, 0x000000, 0},  {0x8F, 8, 0x555555, 0},  // dark grey background
        {0xC2, 9, 0xFF5555, 1},                           // light red
        {0x9E, 12, 0x5555FF, 4},                          // light blue
        {0xE1, 11, 0xFFFF55, 3},                          // yellow
        {0xF0, 15, 0xFFFFFF, 7},                          // white
        {0x70, 7, 0xAAAAAA, 7},
    };
    enum Kind { sixteen, truecolor, linux_console };
    for (Kind kind : {sixteen, truecolor, linux_console}) {
        SCOPED_TRACE(testing::Message() << "terminal kind " << kind);
        pc::Machine m;
        m.ice = true;
        for (size_t i = 0; i < std::size(cases); ++i) put(m, int(i) + 1, 1, 'A', cases[i].attr);
        host::FrameRenderer r;
        host::choose_colours(r, kind == linux_console ? "linux" : "xterm",
                             kind == truecolor ? "truecolor" : "");
        Term t(80, 25);
        t.show(r, m);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const VTermScreenCell cell = t.cell(int(i) + 1, 1);
            SCOPED_TRACE(testing::Message() << "attr " << std::hex << int(c.attr));
            if (kind == truecolor) EXPECT_EQ(rgb_of(cell.bg), c.bg_rgb);
            else EXPECT_EQ(index_of(cell.bg), kind == sixteen ? c.bg_index : c.linux_bg);
            EXPECT_FALSE(cell.attrs.blink);
        }
    }
}

// With iCE colours the bright backgrounds survive the renderer's shortcuts:
// blanks that only differ in bit 7, erases of runs and rows, scrolls.
TEST(FrameRenderer, IceBackgroundsSurviveErasesAndScrolls) {
    for (bool truecolor : {false, true}) {
        SCOPED_TRACE(truecolor ? "truecolor" : "16 colours");
        pc::Machine m;
        m.ice = true;
        m.cursor_start = 0x20, m.cursor_end = 0;
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) put(m, col, row, ' ', 0x10);
        host::FrameRenderer r;
        r.truecolor = truecolor;
        Term t(80, 25);
        t.show(r, m);
        for (int col = 1; col <= 80; ++col) put(m, col, 3, ' ', 0x90);   // bright blue row: an erase
        for (int col = 20; col <= 60; ++col) put(m, col, 5, ' ', 0xC7);  // a run of light red
        put(m, 70, 5, 'x', 0x8F);
        t.show(r, m);
        expect_shows_colours(t, m, truecolor);
        // Everything up a row: sent as a scroll, the new bottom row bright.
        std::memmove(m.video.data(), m.video.data() + 160, 160 * 24);
        for (int col = 1; col <= 80; ++col) put(m, col, 25, ' ', 0xE0);
        t.show(r, m);
        expect_shows_colours(t, m, truecolor);
        // The same screen without iCE: bit 7 blinks again, everything redrawn.
        m.ice = false;
        t.show(r, m);
        expect_shows_colours(t, m, truecolor);
    }
}

// A colour change sends what changed only; blink goes off as well as on.
TEST(FrameRenderer, AttributeChangesSendOnlyWhatChanged) {
    const uint8_t attrs[] = {0x07, 0x0C, 0x1C, 0x9C, 0x94, 0x14, 0x4F, 0xCF, 0x0F, 0x00, 0x70, 0xF8, 0x07};
    for (bool truecolor : {false, true}) {
        SCOPED_TRACE(truecolor ? "truecolor" : "16 colours");
        pc::Machine m;
        host::FrameRenderer r;
        r.truecolor = truecolor;
        Term t(80, 25);
        t.show(r, m);
        for (size_t i = 0; i < std::size(attrs); ++i) {
            put(m, int(i) + 1, 5, 'x', attrs[i]);
            t.show(r, m);  // one cell a frame: the pen carries over
        }
        expect_shows_colours(t, m, truecolor);
        if (!truecolor) {
            put(m, 30, 5, 'y', 0x0F);  // after 07h: only the foreground changes
            EXPECT_NE(t.show(r, m).find("\x1b[97my"), std::string::npos);
            put(m, 31, 5, 'y', 0x8F);
            EXPECT_NE(t.show(r, m).find("\x1b[5my"), std::string::npos);
            put(m, 32, 5, 'y', 0x2F);
            EXPECT_NE(t.show(r, m).find("\x1b[25;42my"), std::string::npos);
        }
    }
}

// Blanks whose foreground or blink changed look the same: nothing is sent.
// Blanks on a new background are, and written without changing the pen's foreground.
TEST(FrameRenderer, BlanksShowOnlyTheirBackground) {
    pc::Machine m;
    m.cursor_start = 0x20, m.cursor_end = 0;
    for (int col = 1; col <= 80; ++col) put(m, col, 3, ' ', 0x17);
    put(m, 1, 4, 'x', 0x1E);
    host::FrameRenderer r;
    Term t(80, 25);
    t.show(r, m);
    for (int col = 1; col <= 80; ++col) put(m, col, 3, ' ', uint8_t(0x90 + col % 16));
    EXPECT_EQ(t.show(r, m), "");
    put(m, 2, 4, ' ', 0x07);
    put(m, 3, 4, 'y', 0x1E);
    const std::string out = t.show(r, m);
    EXPECT_EQ(out.find("\x1b[0"), std::string::npos) << out;
    expect_shows_colours(t, m, false);

    r.exact = true;  // the last frame: blanks in their own colours too
    t.show(r, m);
    EXPECT_EQ(index_of(t.cell(2, 4).fg), 7);
    EXPECT_EQ(index_of(t.cell(80, 3).fg), pc::pc_to_sgr(0));
    EXPECT_TRUE(t.cell(80, 3).attrs.blink);
}

// Art that scrolls: the screen moved up by k rows goes out as a terminal
// scroll and the rows that came in, wherever that is shorter.
TEST(FrameRenderer, ContentMovedUpIsSentAsAScroll) {
    struct Case {
        const char* name;
        int by;       // rows the content moves up
        int changed;  // rows changed besides, counted from the top
        bool scrolls;
        int text_in = 0;  // columns of text on the rows that come in, then coloured blanks
    };
    const Case cases[] = {
        {"one row, as a line feed on the last row does", 1, 0, true},
        {"several rows at once", 3, 0, true},
        {"moved and then drawn over", 2, 4, true},
        {"rows with text come in", 2, 0, true, 80},
        {"rows with text and blanks come in", 2, 0, true, 40},
        {"nothing moved, one row changed", 0, 1, false},
        {"nothing moved, all rows changed", 0, 25, false},
    };
    for (bool truecolor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (truecolor ? " truecolor" : ""));
            pc::Machine m;
            host::FrameRenderer r;
            r.truecolor = truecolor;
            Term t(80, 25);
            const auto row_of = [](int n, int col) {  // the same content for the same n
                return std::pair<uint8_t, uint8_t>(uint8_t('A' + (n * 7 + col) % 26),
                                                   uint8_t(0x11 * (n % 7 + 1) + (col % 3)));
            };
            for (int row = 1; row <= 25; ++row)
                for (int col = 1; col <= 80; ++col)
                    put(m, col, row, row_of(row, col).first, row_of(row, col).second);
            t.show(r, m);
            for (int row = 1; row <= 25; ++row)
                for (int col = 1; col <= 80; ++col) {
                    int n = row + c.by;
                    if (row <= c.changed) n += 100;
                    if (n > 25 && row > 25 - c.by) {
                        if (col > c.text_in) put(m, col, row, ' ', 0x40);  // a coloured blank row comes in
                        else put(m, col, row, uint8_t('a' + col % 26), 0x4E);
                    } else {
                        put(m, col, row, row_of(n, col).first, row_of(n, col).second);
                    }
                }
            const std::string out = t.show(r, m);
            const std::string scroll = c.by == 1 ? "\x1b[S" : "\x1b[" + std::to_string(c.by) + "S";
            const bool scrolled = out.find(scroll) != std::string::npos;
            EXPECT_EQ(scrolled, c.scrolls) << out.size();
            if (c.scrolls && c.text_in == 0 && c.changed == 0) {
                EXPECT_LT(out.size(), 1000u) << "the blanks come with the scroll";
            }
            expect_shows_colours(t, m, truecolor);
        }
    }
}

// Cells that become blanks go out as erases where that is shorter: the
// whole screen, the end of a row, a run inside one. Erased cells take the
// pen's background, in every colour scheme.
TEST(FrameRenderer, BlanksGoOutAsErasesInTheirBackground) {
    struct Case {
        const char* name;
        int from_col, to_col, from_row, to_row;  // 1-based, the cells that become blanks
        uint8_t blank;
        const char* erase;
    };
    const Case cases[] = {
        {"the screen", 1, 80, 1, 25, 0x00, "\x1b[2J"},
        {"the screen, on blue", 1, 80, 1, 25, 0x17, "\x1b[2J"},
        {"the end of a row", 30, 80, 7, 7, 0x40, "\x1b[K"},
        {"a run inside a row", 10, 60, 7, 7, 0x20, "\x1b[51X"},
    };
    struct Scheme {
        const char* name;
        bool truecolor, linux_console;
    };
    for (const Scheme sc : {Scheme{"16 colours", false, false}, Scheme{"truecolor", true, false},
                            Scheme{"linux", false, true}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << sc.name);
            pc::Machine m;
            for (int row = 1; row <= 25; ++row)
                for (int col = 1; col <= 80; ++col)
                    put(m, col, row, uint8_t('a' + (col + row) % 26), uint8_t(0x1E + (col % 5) * 0x10));
            host::FrameRenderer r;
            r.truecolor = sc.truecolor;
            r.bright_as_bold = sc.linux_console;
            Term t(80, 25);
            t.show(r, m);
            for (int row = c.from_row; row <= c.to_row; ++row)
                for (int col = c.from_col; col <= c.to_col; ++col) put(m, col, row, ' ', c.blank);
            const std::string out = t.show(r, m);
            EXPECT_NE(out.find(c.erase), std::string::npos) << out;
            EXPECT_LT(out.size(), 40u);
            for (int row = 1; row <= 25; ++row)
                for (int col = 1; col <= 80; ++col) {
                    const VTermScreenCell cell = t.cell(col, row);
                    const uint8_t a = pc::cell_attr(m, col, row);
                    ASSERT_EQ(cell.chars[0] ? cell.chars[0] : U' ',
                              host::shown_glyph(m, pc::cell_char(m, col, row)))
                        << col << "," << row;
                    if (sc.truecolor) {
                        ASSERT_EQ(rgb_of(cell.bg), pc::kVgaPalette[pc::attr_bg(a)]) << col << "," << row;
                    } else {
                        ASSERT_EQ(index_of(cell.bg), pc::pc_to_sgr(pc::attr_bg(a))) << col << "," << row;
                    }
                }
        }
    }
}

// On a terminal larger than the screen nothing reaches past the screen's
// cells: no erase to the end of a row or of the screen, no scroll.
TEST(FrameRenderer, LargerTerminalKeepsItsOtherCells) {
    pc::Machine m;
    host::FrameRenderer r;
    r.term_cols = 100, r.term_rows = 30;
    Term t(100, 30);
    t.feed("\x1b[H\x1b[2J");
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) put(m, col, row, uint8_t('A' + row), 0x1E);
    t.show(r, m);
    for (int row = 1; row <= 25; ++row)  // moved up a row, blanks coming in
        for (int col = 1; col <= 80; ++col) put(m, col, row, row < 25 ? uint8_t('A' + row + 1) : ' ', 0x10);
    t.show(r, m);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; col += 79) put(m, col, row, ' ', 0x40);
    const std::string out = t.show(r, m);
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << out;
    expect_shows_colours(t, m, false);
    for (int row = 1; row <= 30; ++row)
        for (int col = row > 25 ? 1 : 81; col <= 100; ++col)
            ASSERT_EQ(index_of(t.cell(col, row).bg), -1) << "cell " << col << "," << row << " coloured";
}

// A terminal a row or two short shows rows top.. of the screen; moving the
// viewport goes out as a scroll, in either direction.
TEST(FrameRenderer, ViewportShowsTheRowsFromItsTop) {
    struct Case {
        int rows, term_rows;
    };
    for (const Case c : {Case{25, 24}, Case{25, 23}, Case{40, 38}, Case{60, 59}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows on " << c.term_rows);
        pc::Machine m;
        pc::bios::set_mode(m, 0x03);
        m.rows = uint8_t(c.rows);
        for (int row = 1; row <= c.rows; ++row)
            for (int col = 1; col <= 80; ++col)
                put(m, col, row, uint8_t('A' + row % 26), uint8_t(row % 7 + 1));
        host::FrameRenderer r;
        r.term_cols = 80, r.term_rows = c.term_rows;
        Term t(80, c.term_rows);
        const auto expect_rows_from = [&](int top) {
            for (int row = 1; row <= c.term_rows; ++row)
                for (int col = 1; col <= 80; ++col)
                    ASSERT_EQ(t.ch(col, row), host::shown_glyph(m, pc::cell_char(m, col, row + top)))
                        << col << "," << row;
        };
        t.show(r, m);
        expect_rows_from(0);
        for (int top : {c.rows - c.term_rows, 0, 1}) {
            r.top = top;
            const std::string out = t.show(r, m);
            expect_rows_from(top);
            EXPECT_LT(out.size(), 300u) << "a scroll and one or two rows";
        }
        m.cursor_col = 5, m.cursor_row = uint8_t(c.rows - 1);
        r.top = c.rows - c.term_rows;
        t.show(r, m);
        EXPECT_EQ(t.cursor().row, c.term_rows - 1) << "the cursor on the terminal's last row";
        EXPECT_EQ(t.cursor().col, 5);
    }
}

TEST(FrameRenderer, ModeChangeAndNoticeRepaintEverything) {
    pc::Machine m;
    put(m, 1, 1, 'a', 0x07);
    host::FrameRenderer r;
    Term t(132, 60);
    t.show(r, m);

    std::string out;
    EXPECT_TRUE(host::render_notice(r, "Terminal too small: 80x25 needed, have 70x20", out));
    t.feed(out);
    EXPECT_EQ(t.ch(1, 1), U'T');
    out.clear();
    EXPECT_FALSE(host::render_notice(r, "Terminal too small: 80x25 needed, have 70x20", out));

    out.clear();
    EXPECT_TRUE(host::render_notice(r, "Terminal too small:\n80x25 needed", out));
    t.feed(out);
    EXPECT_EQ(t.ch(1, 1), U'T');
    EXPECT_EQ(t.ch(1, 2), U'8') << "each line from the first column of its row";
    EXPECT_EQ(t.ch(19, 1), U':');
    EXPECT_EQ(t.ch(20, 1), 0u) << "the rest of the row is cleared";

    pc::bios::set_mode(m, 0x23);
    m.rows = 43;
    put(m, 132, 43, 'q', 0x07);
    t.show(r, m);
    expect_shows_machine(t, m);
    EXPECT_EQ(t.ch(132, 43), U'q');
}

}  // namespace
