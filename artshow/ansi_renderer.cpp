#include "artshow/ansi_renderer.h"

#include <array>
#include <cstdio>
#include <memory>

#include "artshow/console/text_console.h"
#include "pc/colour.h"
#include "pc/dos_file.h"
#include "pc/host.h"

namespace artshow::ansi {

namespace {

constexpr std::string_view kPrompt = "Press Any Key To Continue";
static_assert(kPrompt.size() <= 40);
constexpr uint8_t kStartAttr = 0x0C;
constexpr uint8_t kEndOfFile = 26;
constexpr uint32_t kPromptStepMs = 30;

// Attribute of each step of the prompt's colour cycle.
constexpr auto kPromptSteps = std::to_array<uint8_t>({
    // 1     2     3     4     5     6     7     8     9     10
    0x01, 0x09, 0x03, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x03, 0x09});
static_assert(kPromptSteps.size() == 10);

// One m parameter: attribute := (attribute AND and_mask) OR or_mask. The
// colour numbers are SGR's; fg() and bg() give their PC attribute bits.
struct SgrEntry {
    uint8_t value, and_mask, or_mask;
};
constexpr uint8_t fg(unsigned sgr) { return pc::sgr_to_pc(sgr); }
constexpr uint8_t bg(unsigned sgr) { return uint8_t(pc::sgr_to_pc(sgr) << 4); }
constexpr auto kSgr = std::to_array<SgrEntry>({
    // value  AND   OR
    {0, 0x00, 0x07},
    {1, 0xFF, 0x08},
    {30, 0xF8, fg(0)},
    {31, 0xF8, fg(1)},
    {32, 0xF8, fg(2)},
    {33, 0xF8, fg(3)},
    {34, 0xF8, fg(4)},
    {35, 0xF8, fg(5)},
    {36, 0xF8, fg(6)},
    {37, 0xF8, fg(7)},
    {40, 0x8F, bg(0)},
    {41, 0x8F, bg(1)},
    {42, 0x8F, bg(2)},
    {43, 0x8F, bg(3)},
    {44, 0x8F, bg(4)},
    {45, 0x8F, bg(5)},
    {46, 0x8F, bg(6)},
    {47, 0x8F, bg(7)},
});
static_assert(kSgr.size() == 18);

// The table spread over every 8-bit value; values not in it change nothing.
constexpr std::array<SgrEntry, 256> kSgrByValue = [] {
    std::array<SgrEntry, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = {uint8_t(i), 0xFF, 0x00};
    for (const SgrEntry& e : kSgr) t[e.value] = e;
    return t;
}();

// The names drawn are names from the file list: host files, whatever they are called.
constexpr pc::dos::Rules kListedFile{.files_over_devices = true};

constexpr size_t kBufferBytes = 64 * 1024;

// Bytes of the input, read a buffer at a time; peek() and next() give -1 at
// the end and after a failed read (`error` tells which).
struct Source {
    pc::dos::File file;
    console::TextConsole* keyboard = nullptr;  // standard input is the keyboard
    bool at_end = false;
    int error = 0;
    std::unique_ptr<uint8_t[]> buf = std::make_unique_for_overwrite<uint8_t[]>(kBufferBytes);
    size_t pos = 0, len = 0;

    ~Source() { pc::dos::close(file); }

    int peek() {
        if (pos == len && !fill()) return -1;
        return buf[pos];
    }
    int next() {
        int b = peek();
        if (b >= 0) ++pos;
        return b;
    }

    bool fill() {
        if (at_end) return false;
        pos = len = 0;
        if (keyboard) return read_line();
        pc::dos::Error e = pc::dos::read_some(file, buf.get(), kBufferBytes, len);
        if (e == pc::dos::Error::None && len > 0) return true;
        error = int(e);
        at_end = true;
        return false;
    }

    // A line typed at the keyboard with echo, as DOS reads the console:
    // Enter gives CR LF, Ctrl-Z ends the input, Backspace takes a character back.
    bool read_line() {
        console::TextConsole& c = *keyboard;
        const size_t room = kBufferBytes - 2;
        for (;;) {
            uint8_t ch = console::read_char(c);
            if (ch == 0) {
                console::read_char(c);  // an extended key types nothing
                continue;
            }
            if (ch == 13) {
                buf[len++] = 13;
                buf[len++] = 10;
                console::line_break(c);
                return true;
            }
            if (ch == kEndOfFile) {
                buf[len++] = kEndOfFile;
                at_end = true;
                return true;
            }
            if (ch == 8) {
                if (len > 0) {
                    --len;
                    console::write(c, "\b \b");
                }
                continue;
            }
            if (len < room) {
                buf[len++] = ch;
                console::write_char(c, ch);
            }
        }
    }
};

struct Param {
    uint32_t digits = 0;
    uint32_t value = 0;
};

struct State {
    video::Video& v;
    console::TextConsole& con;
    uint8_t attr = kStartAttr;
    uint8_t col = 1, row = 1;
    uint8_t saved_col = 1, saved_row = 1;
    std::array<Param, 3> params{};
    uint8_t index = 1;  // unbounded: digits past the third parameter are dropped
};

void read_sequence(State& s, Source& in) {
    if (in.next() < 0) return;  // the byte after ESC, "[" in ANSI files
    // Scanned in locals, which no store of a byte elsewhere can alias.
    uint8_t index = 1;
    std::array<Param, 3> params{};
    int b;
    for (;;) {
        b = in.next();
        if (b < 0) return;  // the file ended inside the sequence: it has no effect
        if (b >= '0' && b <= '9') {
            if (index >= 1 && index <= params.size()) {
                Param& p = params[index - 1];
                if (p.digits < 6) {
                    ++p.digits;
                    p.value = p.value * 10 + uint32_t(b - '0');
                }
            }
        } else if (b == ';') {
            ++index;
        } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            break;
        }
    }
    s.index = index;
    s.params = params;

    const bool has1 = s.params[0].digits > 0, has2 = s.params[1].digits > 0;
    const auto p1 = uint8_t(s.params[0].value), p2 = uint8_t(s.params[1].value);
    video::Video& v = s.v;
    switch (b) {
    case 'A': s.row = uint8_t(s.row - (has1 ? p1 : 1)); break;
    case 'B': s.row = uint8_t(s.row + (has1 ? p1 : 1)); break;
    case 'C':
        if (!has1) {
            ++s.col;
        } else {
            s.col = uint8_t(s.col + p1);
            if (s.col > v.m->columns) {
                s.col = uint8_t(s.col - v.m->columns);
                ++s.row;
            }
        }
        break;
    case 'D': s.col = uint8_t(s.col - (has1 ? p1 : 1)); break;
    case 'H':
    case 'f':
        s.row = has1 ? p1 : 1;
        s.col = has2 ? p2 : 1;
        break;
    case 'J':
        console::clear_window(s.con);
        s.row = s.col = 1;
        break;
    case 'j': video::scroll_window_up(v, 1, 1, v.m->columns, v.row_limit, v.row_limit); break;
    case 'K':
        for (int x = s.col; x <= v.m->columns; ++x) video::store_cell(v, uint8_t(x), s.row, 0, ' ');
        break;
    case 'm':
        for (int i = 1; i <= s.index && i <= int(s.params.size()); ++i) {
            const Param& p = s.params[i - 1];
            if (p.digits == 0) continue;
            const SgrEntry& e = kSgrByValue[uint8_t(p.value)];
            s.attr = uint8_t((s.attr & e.and_mask) | e.or_mask);
        }
        break;
    case 's': s.saved_col = s.col, s.saved_row = s.row; break;
    case 'u': s.col = s.saved_col, s.row = s.saved_row; break;
    default: break;
    }
}

std::string runtime_error(int code, std::string_view location) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Runtime error %03d at %.*s.\n", code, int(location.size()),
                  location.data());
    return buf;
}

// Mode, attribute, clear, start position: everything before the file opens.
State set_up(video::Video& v, uint8_t screen_mode) {
    video::set_mode(v, screen_mode);
    State s{v, *v.con};
    console::clear_window(s.con);
    s.col = 1;
    s.row = uint8_t(v.row_limit - 1);
    return s;
}

RenderResult draw(State& s, Source& in, uint8_t speed) {
    video::Video& v = s.v;
    console::TextConsole& con = s.con;
    bool stop = false;
    uint8_t remembered = 0;
    // Position and attribute in locals while a buffer's bytes are run through:
    // every store into video memory could otherwise alias them.
    uint8_t col = s.col, row = s.row;
    bool end_mark = false;
    while (!stop && !end_mark && (in.pos < in.len || in.fill())) {
        const uint8_t* const base = in.buf.get();
        const uint8_t* p = base + in.pos;
        const uint8_t* const end = base + in.len;
        const uint8_t attr = s.attr;
        bool sequence = false;
        while (p < end && !stop) {
            const uint8_t b = *p;
            if (b == kEndOfFile) {
                end_mark = true;
                break;
            }
            ++p;
            if (remembered == 27) stop = true;
            if (remembered == 'P') console::read_char(con);  // the pause
            remembered = 0;
            if (console::key_pressed(con)) {
                uint8_t k = console::read_char(con);
                if (k >= 'a' && k <= 'z') k = uint8_t(k - 32);
                remembered = k;
            }
            if (b == 27) {
                sequence = true;
                break;
            }
            if (b == 13) {
                col = 1;
            } else if (b == 10) {
                ++row;
            } else {
                video::write_cell(v, col, row, attr, b);
                if (speed != 0) console::delay(con, speed);
            }
        }
        in.pos = size_t(p - base);
        if (sequence) {
            s.col = col, s.row = row;
            read_sequence(s, in);
            col = s.col, row = s.row;
        }
    }
    s.col = col, s.row = row;
    if (in.error != 0) return {in.error, runtime_error(in.error, "0002:0002")};
    ++s.row;
    video::write_cell(v, s.col, s.row, 0, ' ');
    if (v.scrolled_off) return {};   // a picture of the drawing as it ends: no prompt
    const auto prompt_col = uint8_t(40 - kPrompt.size() / 2);
    s.col = prompt_col;
    s.row = uint8_t(v.row_limit - 1);
    auto write_prompt = [&] {
        for (char ch : kPrompt) video::write_cell(v, s.col, s.row, s.attr, uint8_t(ch));
    };
    write_prompt();
    do {
        for (uint8_t step : kPromptSteps) {
            s.col = prompt_col;
            s.attr = step;
            console::delay(con, kPromptStepMs);
            write_prompt();
        }
    } while (!console::key_pressed(con));
    console::read_char(con);
    return {};
}

}  // namespace

RenderResult render(video::Video& v, std::string_view name12, uint8_t screen_mode, uint8_t speed,
                    std::string_view dir) {
    State s = set_up(v, screen_mode);
    std::string_view name = name12.substr(0, name12.find('\0'));
    if (name.size() > 12) name = name.substr(0, 12);

    Source in;
    bool console_input = name.empty();
    if (!console_input) {
        const std::string path = std::string(dir) + std::string(name);
        pc::dos::Error e = pc::dos::open(path, pc::dos::Mode::Read, kListedFile, in.file);
        if (e != pc::dos::Error::None) return {int(e), runtime_error(int(e), "0002:0001")};
        console_input = in.file.device == "CON";  // other devices read as empty
    }
    if (console_input) {
        // Standard input read straight only when it really comes from elsewhere;
        // from the terminal it is the keyboard, typed lines echoed.
        const pc::Host* host = v.m->host;
        if (host && host->redirected() && !pc::dos::stdin_is_console()) in.file = pc::dos::standard_input();
        else in.keyboard = &s.con;
    }
    return draw(s, in, speed);
}

RenderResult render_fd(video::Video& v, int fd, uint8_t screen_mode, uint8_t speed) {
    State s = set_up(v, screen_mode);
    Source in;
    in.file.fd = fd;
    in.file.owns_fd = false;
    return draw(s, in, speed);
}

}  // namespace artshow::ansi
