#include "artshow/ansi_sys_drawing.h"

#include <array>
#include <string_view>

namespace artshow::ansi_sys_drawing {

namespace {

constexpr char kEndOfFile = 26;
constexpr size_t kBlockBytes = 4096;
constexpr uint8_t kEsc = 27;

// The drawing's keys, looked at between bytes: false when Esc stops it.
bool goes_on(pc::Machine& m) {
    if (!pc::key_waiting(m)) return true;
    const uint8_t ch = uint8_t(pc::read_key(m));
    if (ch == kEsc) return false;
    if (ch == 'p' || ch == 'P') pc::read_key(m);
    return true;
}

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
        const size_t end = bytes.find(kEndOfFile);
        bytes = bytes.substr(0, end);
        if (!per_byte) {
            if (pace.keys && !goes_on(m)) return 0;
            pc::ansi_sys::write(m, driver, bytes);
        } else {
            for (char c : bytes) {
                if ((pace.keys && !goes_on(m)) || driver.store_full) return 0;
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
