#include "artshow/ansi_sys_drawing.h"

#include <array>
#include <string_view>

namespace artshow::ansi_sys_drawing {

namespace {

constexpr size_t kBlockBytes = 4096;
constexpr uint8_t kEsc = 27;

constexpr uint8_t kCtrlC = 3;

enum class Next : uint8_t { go_on, stop, interrupted };

// The drawing's keys, looked at between bytes.
Next next(pc::Machine& m, const Pace& pace) {
    if (!pace.keys || !pc::key_waiting(m)) return Next::go_on;
    uint8_t ch = uint8_t(pc::read_key(m));
    if (ch == kEsc) return Next::stop;
    if (ch == 'p' || ch == 'P') ch = uint8_t(pc::read_key(m));  // the pause, and the key that ends it
    return ch == kCtrlC && pace.ctrl_c_ends ? Next::interrupted : Next::go_on;
}

int ended(Next n) { return n == Next::interrupted ? kInterrupted : 0; }

}  // namespace

int draw(pc::Machine& m, pc::ansi_sys::State& driver, pc::dos::File& in, const Pace& pace) {
    std::array<char, kBlockBytes> block;
    // A line's bytes arrive at fixed times from the start, so waits never drift.
    const uint64_t start_us = pace.baud != 0 ? pc::now_us(m) : 0;
    uint64_t sent = 0;
    const bool per_byte = pace.delay_ms != 0 || pace.baud != 0;
    for (;;) {
        size_t got = 0;
        if (pc::dos::Error e = pc::dos::read_some(in, block.data(), block.size(), got);
            e != pc::dos::Error::None)
            return int(e);
        if (got == 0) return 0;
        std::string_view bytes(block.data(), got);
        const size_t end = bytes.find(char(pc::dos::kEndOfFile));
        bytes = bytes.substr(0, end);
        if (!per_byte) {
            if (const Next n = next(m, pace); n != Next::go_on) return ended(n);
            pc::ansi_sys::write(m, driver, bytes);
        } else {
            for (char c : bytes) {
                if (const Next n = next(m, pace); n != Next::go_on) return ended(n);
                if (pace.baud != 0) pc::sleep_until_us(m, start_us + ++sent * 10'000'000 / pace.baud);
                pc::ansi_sys::write_byte(m, driver, uint8_t(c));
                if (pace.delay_ms != 0) pc::sleep_ms(m, pace.delay_ms);
            }
        }
        // A picture already too tall ends here, however much would follow.
        if (end != std::string_view::npos || driver.store_full) return 0;
    }
}

}  // namespace artshow::ansi_sys_drawing
