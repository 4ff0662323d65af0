// Turns the visible page of video memory into terminal output: only the cells
// that differ from what the terminal already shows, colours as the PC shows
// them. Pure: returns bytes, writes nothing itself.
//
// Every byte produced is generated here from cell values; no byte of video
// memory reaches the terminal as is, so nothing a program stored (from an art
// file, a script) can act as a terminal control sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace host {

struct FrameRenderer {
    bool truecolor = false;       // 24-bit VGA palette instead of the 16 SGR colours
    bool bright_as_bold = false;  // 8 SGR colours, bright text as bold (the Linux console)
    // Blanks in their exact colours too. Otherwise a blank counts as shown when
    // its background is, whatever its foreground: it looks the same, for fewer bytes.
    bool exact = false;
    // The terminal's size, 0 when unknown. Erasing to the end of a row or of
    // the screen is used only where it reaches no cell beyond the machine's.
    int term_cols = 0, term_rows = 0;
    // The machine's iCE setting the shown attributes were drawn under: bit 7
    // a bright background (SGR 100-107; the Linux console's dark ones), no blink.
    bool ice = false;
    // The first row of the machine's screen that the terminal's top row
    // shows: a terminal a row or two short shows the screen through a viewport.
    int top = 0;

    // What the terminal shows now, as far as we know.
    bool valid = false;  // false: unknown, the next frame repaints everything
    int cols = 0, rows = 0;
    std::vector<char32_t> glyphs;
    std::vector<uint8_t> attrs;
    int pen = -1;                  // attribute of the current SGR state, -1 unknown
    int at_col = -1, at_row = -1;  // terminal cursor (0-based), -1 unknown
    int cursor_shown = -1;         // -1 unknown
    // Where drawing stopped when the cursor went to the machine's cursor, saved
    // in the terminal (with the pen, which restoring brings back); -1 none.
    int saved_col = -1, saved_row = -1, saved_pen = -1;
    std::string notice;                 // notice on screen instead of the machine, if any
    std::vector<char32_t> next_glyphs;  // the frame being made (kept to save allocations)
    std::vector<uint8_t> next_attrs;
};

// The colours the terminal named by $TERM and $COLORTERM shows. The Linux
// console has eight colours, bright text through bold, and no 24-bit colour
// whatever COLORTERM says (it may come along from elsewhere, through su or ssh).
void choose_colours(FrameRenderer& r, const char* term, const char* colorterm);

// Rows of the visible page, never reaching past the end of video memory.
int visible_rows(const pc::Machine& m);

// Code point shown for glyph `ch` under the machine's font; never a control
// character.
char32_t shown_glyph(const pc::Machine& m, uint8_t ch);

// Rows of the machine's screen the terminal shows: all of them, or as many as
// a shorter terminal has.
int shown_rows(const FrameRenderer& r, const pc::Machine& m);

// Appends what brings the terminal to the machine's screen and cursor (rows
// from r.top on). Returns false (appending nothing) when the terminal already
// shows it.
bool render_frame(FrameRenderer& r, const pc::Machine& m, std::string& out);

// Shows text on a cleared terminal instead of the machine (the terminal is
// too small), its lines ('\n') from the top row down. Returns false when that
// notice is already shown.
bool render_notice(FrameRenderer& r, std::string_view text, std::string& out);

// The terminal's content is unknown (after a stop, a resize): repaint fully.
inline void invalidate(FrameRenderer& r) {
    r.valid = false;
    r.saved_row = -1;
    r.notice.clear();
}

}  // namespace host
