#include "artshow/ansi_input.h"

namespace artshow::ansi {

bool Source::fill() {
    if (baud != 0 && taken < got) return arrive();
    if (at_end) return false;
    pos = len = 0;
    bool ok = false;
    if (keyboard) {
        ok = read_line();
    } else {
        if (baud != 0 && !line) line = std::make_unique_for_overwrite<uint8_t[]>(kBufferBytes);
        size_t n = 0;
        pc::dos::Error e = pc::dos::read_some(file, baud != 0 ? line.get() : buf.get(), kBufferBytes, n);
        ok = e == pc::dos::Error::None && n > 0;
        if (!ok) {
            error = int(e);
            at_end = true;
        } else if (baud != 0) {
            got = n;
            taken = 0;
            return arrive();
        } else {
            len = n;
        }
    }
    guard();
    return ok;
}

// Ten bits a byte: byte n (from 1) is there at n * 10 / baud seconds.
bool Source::arrive() {
    ++arrived;
    pc::sleep_until_us(*line_clock, line_start_us + arrived * 10'000'000 / baud);
    buf[len++] = line[taken++];
    guard();
    return true;
}

// A line typed at the keyboard with echo, as DOS reads the console:
// Enter gives CR LF, Ctrl-Z ends the input, Backspace takes a character back.
bool Source::read_line() {
    runtime::TextConsole& c = *keyboard;
    const size_t room = kBufferBytes - 2;
    for (;;) {
        uint8_t ch = runtime::read_char(c);
        if (ch == 0) {
            runtime::read_char(c);  // an extended key types nothing
            continue;
        }
        if (ch == 13) {
            buf[len++] = 13;
            buf[len++] = 10;
            runtime::line_break(c);
            return true;
        }
        if (ch == pc::dos::kEndOfFile) {
            buf[len++] = pc::dos::kEndOfFile;
            at_end = true;
            return true;
        }
        if (ch == 8) {
            if (len > 0) {
                --len;
                runtime::write(c, "\b \b");
            }
            continue;
        }
        if (len < room) {
            buf[len++] = ch;
            runtime::write_char(c, ch);
        }
    }
}

}  // namespace artshow::ansi
