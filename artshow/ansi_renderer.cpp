#include "artshow/ansi_renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "artshow/ansi_input.h"
#include "artshow/key_reader.h"
#include "artshow/runtime/text_console.h"
#include "pc/colour.h"
#include "pc/dos_file.h"
#include "pc/host.h"

namespace artshow::ansi {

namespace {

constexpr std::string_view kPrompt = "Press Any Key To Continue";
static_assert(kPrompt.size() <= 40);
constexpr uint8_t kStartAttr = 0x0C;
constexpr uint32_t kPromptStepMs = 30;

// Attribute of each step of the prompt's colour cycle.
// clang-format off
constexpr auto kPromptSteps = std::to_array<uint8_t>({
//  1     2     3     4     5     6     7     8     9     10
    0x01, 0x09, 0x03, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x03, 0x09});
// clang-format on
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

struct Param {
    uint32_t digits = 0;
    uint32_t value = 0;
};

// An escape sequence as its bytes come, from the one after ESC; a scan can
// stop at the end of a buffer and go on in the next. The index is unbounded
// (8 bits): digits past the third parameter are dropped.
struct SequenceScan {
    bool started = false;  // the byte after ESC ("[" in ANSI files) is dropped
    uint8_t index = 1;
    // Named rather than in an array, so that reading one takes no index.
    Param first{}, second{}, third{};
    Param current{};  // the parameter at the index, kept apart while its digits come

    // Where the sequence ends (after its final letter, stored in `final`), or
    // null when it goes on past `end`.
    const uint8_t* scan(const uint8_t* p, const uint8_t* end, uint8_t& final) {
        if (!started) {
            if (p == end) return nullptr;
            started = true;
            ++p;
        }
        while (p < end) {
            const uint8_t b = *p++;
            if (const uint32_t digit = uint32_t(b) - '0'; digit <= 9) {
                if (current.digits < 6) {
                    ++current.digits;
                    current.value = current.value * 10 + digit;
                }
            } else if (b == ';') {
                put();
                ++index;
                current = at(index);
            } else if (uint8_t((b | 0x20) - 'a') < 26) {
                put();
                final = b;
                return p;
            }  // anything else is skipped
        }
        return nullptr;
    }
    // The usual form at once, on a fresh scan: the byte after ESC, up to three
    // parameters of up to six digits split by ";", a letter. Null for any
    // other form, which scan() then takes from the start.
    const uint8_t* scan_usual(const uint8_t* p, const uint8_t* end, uint8_t& final) {
        if (p == end) return nullptr;
        index = 1;
        second = third = {};
        const uint8_t* q = p + 1;
        // Up to three digits without a branch on their count, which art
        // changes at random; the guard keeps the reads in the buffer.
        auto number = [&q](Param& out) {
            const uint32_t a = uint32_t(q[0]) - '0', b = uint32_t(q[1]) - '0', c = uint32_t(q[2]) - '0';
            const uint32_t da = a <= 9, db = da & (b <= 9), dc = db & (c <= 9);
            const uint32_t two = a * 10 + b, three = two * 10 + c;
            uint32_t value = dc ? three : db ? two : da ? a : 0;
            uint32_t digits = da + db + dc;
            q += digits;
            if (dc) {
                for (uint32_t d; (d = uint32_t(*q) - '0') <= 9; ++q, ++digits) value = value * 10 + d;
            }
            out = {digits, value};
            return digits <= 6;
        };
        if (!number(first)) return nullptr;
        uint8_t b = *q++;
        if (b == ';') {
            index = 2;
            if (!number(second)) return nullptr;
            b = *q++;
            if (b == ';') {
                index = 3;
                if (!number(third)) return nullptr;
                b = *q++;
            }
        }
        if (uint8_t((b | 0x20) - 'a') >= 26) return nullptr;  // the guard is no letter
        final = b;
        return q;
    }
    // Parameter i, from 1; empty past the third.
    Param at(uint8_t i) const { return i == 1 ? first : i == 2 ? second : i == 3 ? third : Param{}; }
    void put() {
        if (index == 1) first = current;
        else if (index == 2) second = current;
        else if (index == 3) third = current;
    }
};

struct State {
    video::Video& v;
    runtime::TextConsole& con;
    uint8_t attr = kStartAttr;
    uint8_t col = 1, row = 1;
    uint8_t saved_col = 1, saved_row = 1;
};

// Inlined into both callers: the fast loop keeps the state in registers.
[[gnu::always_inline]] inline void act(State& s, const SequenceScan& sc, uint8_t final) {
    const bool has1 = sc.first.digits > 0, has2 = sc.second.digits > 0;
    const auto p1 = uint8_t(sc.first.value), p2 = uint8_t(sc.second.value);
    video::Video& v = s.v;
    switch (final) {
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
        runtime::clear_window(s.con);
        s.row = s.col = 1;
        break;
    case 'j':
        pc::scroll_up(*v.m, v.row_limit, 0, 0, 0, uint8_t(v.row_limit - 1), uint8_t(v.m->columns - 1));
        break;
    case 'K':
        for (int x = s.col; x <= v.m->columns; ++x) pc::put_cell(*v.m, x, s.row, ' ', 0);
        break;
    case 'm': {
        auto apply = [&s](const Param& p) {
            if (p.digits == 0) return;
            const SgrEntry& e = kSgrByValue[uint8_t(p.value)];
            s.attr = uint8_t((s.attr & e.and_mask) | e.or_mask);
        };
        // Parameters 1 to the index in order; there are none past the third.
        if (sc.index >= 1) apply(sc.first);
        if (sc.index >= 2) apply(sc.second);
        if (sc.index >= 3) apply(sc.third);
        break;
    }
    case 's': s.saved_col = s.col, s.saved_row = s.row; break;
    case 'u': s.col = s.saved_col, s.row = s.saved_row; break;
    default: break;
    }
}

// What the drawing loop does with a byte; every other byte is drawn.
enum ByteClass : uint8_t { kDrawn, kReturn, kLineFeed, kEscape, kEndMark };
constexpr std::array<ByteClass, 256> kByteClass = [] {
    std::array<ByteClass, 256> t{};
    t[13] = kReturn;
    t[10] = kLineFeed;
    t[27] = kEscape;
    t[pc::dos::kEndOfFile] = kEndMark;
    return t;
}();
static_assert(kByteClass.size() == 256 && kByteClass['A'] == kDrawn);

// The first byte from p on that is not drawn; the guard stops the scan. A
// word at a time, while none of its bytes is below 28 (CR, LF, ESC and the
// end mark all are): the end of a short run costs one test, not one a byte.
const uint8_t* run_end(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
        for (;;) {
            uint64_t w;
            std::memcpy(&w, p, sizeof w);
            // The lowest byte below 28 has its high bit set here, and none under it.
            const uint64_t below = (w - kOnes * 28) & ~w & kHigh;
            if (below == 0) {
                p += sizeof w;
                continue;
            }
            p += std::countr_zero(below) / 8;
            if (kByteClass[*p] != kDrawn) return p;
            ++p;
        }
    }
    while (kByteClass[*p] == kDrawn) ++p;
    return p;
}

// Draws the bytes from p on, up to `lim` or the first one that is not drawn,
// through the cell writer; returns where it stopped. The cells of a row are
// stored in one go: only the wrap after column 80 and the scroll need a test.
const uint8_t* draw_run(video::Video& v, const uint8_t* p, const uint8_t* lim, uint8_t& col, uint8_t& row,
                        uint8_t attr) {
    const uint8_t* end = std::min(run_end(p), lim);
    uint8_t* const mem = pc::video_to_store(*v.m);
    const uint8_t row_limit = v.row_limit;
    while (p < end) {
        if (col > 80 || row >= row_limit) {
            video::write_cell(v, col, row, *p++, video::Attr{attr});
            continue;
        }
        const uint32_t at = video::cell_offset(v, col, row);
        // Up to column 80, and no further than the end of video memory.
        const size_t n =
            std::min({size_t(81 - col), size_t(end - p), size_t(pc::Machine::kVideoBytes - at) / 2});
        uint8_t* d = mem + at;
        for (size_t i = 0; i < n; ++i) {
            d[2 * i] = p[i];
            d[2 * i + 1] = attr;
        }
        p += n;
        col = uint8_t(col + n);
        if (col > 80) {
            col = 1;
            ++row;
            if (row >= row_limit) row = video::scroll_at_row_limit(v);
        }
    }
    return end;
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
    runtime::clear_window(s.con);
    s.col = 1;
    s.row = uint8_t(v.row_limit - 1);
    return s;
}

// `s` by value: while it is the loop's own, no store into video memory can
// alias the position and the attribute.
RenderResult draw(State s, Source& in, uint8_t speed) {
    video::Video& v = s.v;
    runtime::TextConsole& con = s.con;
    bool stop = false, end_mark = false, interrupted = false;
    uint8_t remembered = 0;
    SequenceScan sequence;
    // After an ESC, until the sequence's final letter; the pass that sets the
    // stop flag still acts on its sequence.
    bool in_sequence = false;
    // Key tests known to find nothing (pc::quiet_key_tests), looked up at
    // most every kCreditTests tests; those made are accounted for in one go
    // before the next look and before anything that reaches the host.
    constexpr uint32_t kCreditTests = 4096;
    uint32_t credit = 0, used = 0;
    auto account = [&] {
        runtime::skip_key_tests(con, used);
        used = credit = 0;
    };
    // Handles bytes from p on, outside a sequence: a run at once when it can,
    // else one byte; returns where it stopped, after an ESC when one began.
    auto step = [&](const uint8_t* p, const uint8_t* const end) -> const uint8_t* {
        // At speed 0, while no key is remembered and the next key tests
        // surely find nothing, a run of drawn bytes and the byte that ends
        // it need no look at the keyboard.
        if (speed == 0 && remembered == 0) {
            if (credit == 0) {
                account();
                credit = std::min(runtime::quiet_key_tests(con), kCreditTests);
            }
        }
        if (credit != 0) {
            // Runs and the usual sequences between them, one after another
            // while the credit lasts: dense art changes colour every few bytes.
            uint32_t left = credit;
            const uint8_t* q = p;
            for (;;) {
                const uint8_t* const lim = p + std::min<size_t>(left, size_t(end - p));
                q = draw_run(v, p, lim, s.col, s.row, s.attr);
                if (q >= lim) {
                    left -= uint32_t(q - p);
                    break;
                }
                const ByteClass c = kByteClass[*q];
                if (c == kEndMark) {
                    left -= uint32_t(q - p);
                    end_mark = true;
                    break;
                }
                ++q;
                left -= uint32_t(q - p);
                if (c == kReturn) {
                    s.col = 1;
                } else if (c == kLineFeed) {
                    ++s.row;
                } else {
                    SequenceScan usual;
                    uint8_t final = 0;
                    const uint8_t* const after = usual.scan_usual(q, end, final);
                    if (!after) {  // the generic scan takes it
                        sequence.started = false;
                        in_sequence = true;
                        break;
                    }
                    act(s, usual, final);
                    q = after;
                }
                p = q;
                if (left == 0 || p == end) break;
            }
            used += credit - left;
            credit = left;
            return q;
        }
        account();
        const uint8_t b = *p;
        if (b == pc::dos::kEndOfFile) {
            end_mark = true;
            return p;
        }
        ++p;
        if (remembered == 27) stop = true;
        if (remembered == 'P') remembered = runtime::read_char(con);  // the pause, and the key that ends it
        if (remembered == keys::kCtrlC && v.ctrl_c_ends) stop = interrupted = true;
        remembered = 0;
        if (runtime::key_pressed(con)) {
            uint8_t k = runtime::read_char(con);
            if (k >= 'a' && k <= 'z') k = uint8_t(k - 32);
            remembered = k;
        }
        if (b == 27) {
            sequence.started = false;
            in_sequence = true;
        } else if (b == 13) {
            s.col = 1;
        } else if (b == 10) {
            ++s.row;
        } else {
            video::write_cell(v, s.col, s.row, b, video::Attr{s.attr});
            if (speed != 0) runtime::delay(con, speed);
        }
        return p;
    };
    while ((in_sequence || !stop) && !end_mark && !v.too_tall && (in.pos < in.len || in.fill())) {
        const uint8_t* const base = in.buf.get();
        const uint8_t* p = base + in.pos;
        const uint8_t* const end = base + in.len;
        while (p < end && (in_sequence || !stop) && !v.too_tall) {
            if (!in_sequence) {
                p = step(p, end);
                if (end_mark) break;
                if (!in_sequence) continue;
            }
            // One place acts on every sequence, so that the scan stays in registers.
            uint8_t final = 0;
            const uint8_t* after = sequence.started ? nullptr : sequence.scan_usual(p, end, final);
            if (!after) {
                if (!sequence.started) sequence = {};
                after = sequence.scan(p, end, final);
            }
            if (!after) {  // goes on in the next buffer
                p = end;
                break;
            }
            p = after;
            in_sequence = false;
            act(s, sequence, final);
        }
        in.pos = size_t(p - base);
        account();  // a read from the keyboard may come next
    }
    account();
    // A file that ends inside a sequence: the sequence has no effect.
    if (in.error != 0) return {in.error, runtime_error(in.error, "0002:0002")};
    if (interrupted) return {0, "", keys::kCtrlC};
    ++s.row;
    video::write_cell(v, s.col, s.row, ' ', video::Attr{0});
    if (v.scrolled_off) return {};  // a picture of the drawing as it ends: no prompt
    return closing_prompt(v, s.attr);
}

}  // namespace

RenderResult closing_prompt(video::Video& v, uint8_t attr) {
    runtime::TextConsole& con = *v.con;
    const auto prompt_col = uint8_t(40 - kPrompt.size() / 2);
    uint8_t col = prompt_col;
    auto row = uint8_t(v.row_limit - 1);
    auto write_prompt = [&] {
        for (char ch : kPrompt) video::write_cell(v, col, row, uint8_t(ch), video::Attr{attr});
    };
    write_prompt();
    do {
        for (uint8_t step : kPromptSteps) {
            col = prompt_col;
            attr = step;
            runtime::delay(con, kPromptStepMs);
            write_prompt();
        }
        // No key can come: the read below ends the program.
    } while (!runtime::key_pressed(con) && !pc::no_more_keys(*v.m));
    RenderResult done;
    done.key = runtime::read_char(con);
    return done;
}

RenderResult render(video::Video& v, std::string_view name12, uint8_t screen_mode, uint8_t speed,
                    std::string_view dir, uint32_t baud) {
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
    if (baud != 0) in.serial_line(*v.m, baud);
    return draw(s, in, speed);
}

RenderResult render_fd(video::Video& v, int fd, uint8_t screen_mode, uint8_t speed, uint32_t baud) {
    State s = set_up(v, screen_mode);
    Source in;
    in.file.fd = fd;
    in.file.owns_fd = false;
    if (baud != 0) in.serial_line(*v.m, baud);
    return draw(s, in, speed);
}

}  // namespace artshow::ansi
