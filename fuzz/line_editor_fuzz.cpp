// The line editor under any key words. Byte 0 is the field length (-5 to 84),
// bytes 1 and 2 the cursor's row and column, byte 3 the colours; then key
// words, character and scan code, ended by an Enter if they have none.
// The answer and the ending key must be what the keys make of them; row 25 is
// never written; a field that fits in its row above the last touches nothing
// but its own places, which end up holding the answer and blanks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formrun/line_editor.h"
#include "formrun/runtime/screen_console.h"
#include "fuzz/fuzz_support.h"
#include "host/headless_host.h"

namespace {

namespace con = formrun::runtime;
using fuzz::check;

constexpr size_t kMaxKeys = 512;

struct Expected {
    std::string answer;
    int ending_key = formrun::kEndedByEnter;
};

// What a person typing these keys gets: characters from 32 up fill the field,
// Backspace takes one back, Enter and Esc end it, every other key is ignored.
Expected typed(const uint8_t* keys, size_t n, int length) {
    Expected e;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t ch = keys[2 * i];
        if (ch == 13) return e;
        if (ch == 27) {
            e.ending_key = formrun::kEndedByEsc;
            return e;
        }
        if (ch == 8 && !e.answer.empty()) e.answer.pop_back();
        if (ch >= 32 && e.answer.size() < static_cast<size_t>(length)) e.answer.push_back(char(ch));
    }
    return e;
}

uint8_t pattern_char(size_t cell) { return uint8_t(cell * 31 + 7); }
uint8_t pattern_attr(size_t cell) { return uint8_t(cell * 13 + 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int length = data[0] % 90 - 5;
    const uint8_t* keys = data + 4;
    const size_t n = std::min((size - 4) / 2, kMaxKeys);

    pc::Machine m;
    host::HeadlessHost host(m);
    host.poll_cost_us = 1000;
    host.exhaust_after_us = 1000;
    con::Screen s;
    con::init(s, m);
    for (size_t c = 0; c < 80u * 25u; ++c) {
        m.video[2 * c] = pattern_char(c);
        m.video[2 * c + 1] = pattern_attr(c);
    }
    s.row = 1 + data[1] % con::kRows;
    s.col = 1 + data[2] % (con::kColumns + 1);  // 81: past the row's end
    con::set_colors(s, data[3] & 0x0F, (data[3] >> 4) & 0x07);
    const int row = con::cursor_row(s), col = con::cursor_col(s);
    const uint8_t attr = con::attribute(s);

    bool ended = false;
    for (size_t i = 0; i < n; ++i) {
        host.key(keys[2 * i], keys[2 * i + 1]);
        ended = ended || keys[2 * i] == 13 || keys[2 * i] == 27;
    }
    if (!ended) host.key(13, 0x1C);

    std::string answer;
    int ending_key = -1;
    const formrun::Error err = formrun::edit_line(s, answer, length, ending_key);
    if (length < 0) {
        check(err == formrun::Error::IllegalFunctionCall && answer.empty() && host.polls == 0);
        return 0;
    }
    check(err == formrun::Error::None);
    const Expected e = typed(keys, n, length);
    check(answer == e.answer && ending_key == e.ending_key);
    check(s.row >= 1 && s.row <= con::kRows && s.col >= 1 && s.col <= con::kColumns + 1);
    for (size_t c = 80u * 24u; c < 80u * 25u; ++c)
        check(m.video[2 * c] == pattern_char(c) && m.video[2 * c + 1] == pattern_attr(c));

    if (row == con::kRows || col + length - 1 > con::kColumns) return 0;
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const size_t cell = size_t(r - 1) * 80 + size_t(c - 1);
            const int place = c - col;
            if (r == row && place >= 0 && place < length) {
                const size_t p = size_t(place);
                check(m.video[2 * cell] == (p < answer.size() ? uint8_t(answer[p]) : ' '));
                check(m.video[2 * cell + 1] == attr);
            } else {
                check(m.video[2 * cell] == pattern_char(cell) && m.video[2 * cell + 1] == pattern_attr(cell));
            }
        }
    }
    return 0;
}
