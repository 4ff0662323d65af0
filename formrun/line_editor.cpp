/*
 * Runs a fixed-width input field by polling the keyboard and repainting the whole field after each
 * change. The starting position is captured once and every repaint returns to it, so the cursor's
 * place between keys does not matter.
 */
#include "formrun/line_editor.h"

namespace formrun {

namespace {

struct Field {
    int row, col;
    std::string blanks;
};

Error redraw(runtime::Screen& scr, const Field& f, const std::string& answer) {
    if (Error e = runtime::locate(scr, f.row, f.col); e != Error::None) return e;
    // Blanking the full width first wipes the character a backspace removed, which the shorter
    // answer would not cover.
    runtime::print(scr, f.blanks, false);
    if (Error e = runtime::locate(scr, f.row, f.col); e != Error::None) return e;
    // The line break leaves the cursor below the answer, not after it.
    runtime::print(scr, answer, true);
    return Error::None;
}

}  // namespace

Error edit_line(runtime::Screen& scr, std::string& answer, int length, int& ending_key) {
    // Must come before the cast below, where a negative length would turn into a huge size.
    if (length < 0) return Error::IllegalFunctionCall;
    const Field f{runtime::cursor_row(scr), runtime::cursor_col(scr),
                  std::string(static_cast<size_t>(length), ' ')};
    if (Error e = runtime::locate(scr, f.row, f.col); e != Error::None) return e;
    runtime::print(scr, f.blanks, false);
    if (Error e = runtime::locate(scr, f.row, f.col); e != Error::None) return e;
    ending_key = kEndedByEnter;

    for (;;) {
        runtime::Key k;
        if (!runtime::poll_key(scr, k)) continue;
        if (k.ch == 0) continue;  // extended keys
        if (k.ch == 8) {
            if (!answer.empty()) answer.pop_back();
            if (Error e = redraw(scr, f, answer); e != Error::None) return e;
        } else if (k.ch >= 32) {
            // A full field ignores further characters and is not redrawn.
            if (answer.size() < static_cast<size_t>(length)) {
                answer.push_back(static_cast<char>(k.ch));
                if (Error e = redraw(scr, f, answer); e != Error::None) return e;
            }
        }
        if (k.ch == 13) {
            ending_key = kEndedByEnter;
            return Error::None;
        }
        // Esc leaves the typed text in `answer`; only `ending_key` tells it from Enter.
        if (k.ch == 27) {
            ending_key = kEndedByEsc;
            return Error::None;
        }
    }
}

}  // namespace formrun
