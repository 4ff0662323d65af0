#include "artshow/ansi_sys_drawing.h"

#include <array>
#include <string_view>

namespace artshow::ansi_sys_drawing {

namespace {

constexpr char kEndOfFile = 26;
constexpr size_t kBlockBytes = 4096;

}  // namespace

int draw(pc::Machine& m, pc::ansi_sys::State& driver, pc::dos::File& in, uint32_t delay_ms) {
    std::array<char, kBlockBytes> block;
    for (;;) {
        size_t got = 0;
        if (pc::dos::Error e = pc::dos::read_some(in, block.data(), block.size(), got); e != pc::dos::Error::None)
            return int(e);
        if (got == 0) return 0;
        std::string_view bytes(block.data(), got);
        const size_t end = bytes.find(kEndOfFile);
        bytes = bytes.substr(0, end);
        if (delay_ms == 0) {
            pc::ansi_sys::write(m, driver, bytes);
        } else {
            for (char c : bytes) {
                pc::ansi_sys::write_byte(m, driver, uint8_t(c));
                pc::sleep_ms(m, delay_ms);
            }
        }
        if (end != std::string_view::npos) return 0;
    }
}

}  // namespace artshow::ansi_sys_drawing
