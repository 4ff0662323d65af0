// Arbitrary bytes to the console device, after the screen console has put its
// cursor somewhere. Bytes 0 and 1 are that row and column, byte 2 cuts the rest
// into two writes (a sequence may straddle them); the cursor must end on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formrun/console/console_device.h"
#include "formrun/console/screen_console.h"
#include "host/headless_host.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int row = 1 + data[0] % formrun::console::kRows;
    const int col = 1 + data[1] % (formrun::console::kColumns + 1);   // 81: past the row's end
    std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t cut = bytes.empty() ? 0 : (size_t(data[2]) * bytes.size()) / 256;

    pc::Machine m;
    pc::HeadlessHost host(m);
    namespace con = formrun::console;
    con::Screen s;
    con::init(s, m);
    s.row = row;
    s.col = col;
    con::ConsoleDevice dev;
    check(con::open_device("CONS:B", s, dev) == formrun::Error::None);
    con::write(dev, bytes.substr(0, cut));
    check(m.cursor_row < con::kDosRows && m.cursor_col < con::kColumns);
    con::write(dev, bytes.substr(cut));
    check(dev.row >= 1 && dev.row <= con::kDosRows && dev.col >= 1 && dev.col <= con::kColumns);
    check(m.cursor_row < con::kDosRows && m.cursor_col < con::kColumns);
    con::close(dev);
    check(s.row >= 1 && s.row <= con::kRows && s.col >= 1 && s.col <= con::kColumns + 1);
    // Opened again, the device carries on from the saved state.
    check(con::open_device("cons:", s, dev) == formrun::Error::None);
    con::write(dev, "\x1b[u*");
    check(m.cursor_row < con::kDosRows && m.cursor_col < con::kColumns);
    con::close(dev);
    return 0;
}
