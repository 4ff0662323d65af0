#include "formrun/runtime/console_device.h"

#include <algorithm>

#include "pc/ansi_sys.h"

namespace formrun::runtime {

namespace {

// DOS function 06h reads the keyboard instead of writing this byte.
constexpr char kReadsTheKeyboard = '\xFF';

}  // namespace

Error open_device(std::string_view name, Screen& s, ConsoleDevice& dev) {
    const size_t colon = name.find(':');
    if (colon != 4) return Error::BadFileName;
    std::string_view want = "CONS";
    for (size_t i = 0; i < 4; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != want[i]) return Error::BadFileName;
    }
    dev = ConsoleDevice{};
    dev.screen = &s;
    dev.open = true;
    pc::ansi_sys::drop_sequence(s.dos);
    // A cursor past the end of a row stands at the start of the next one.
    s.m->cursor_row = static_cast<uint8_t>((s.col > kColumns ? s.row + 1 : s.row) - 1);
    s.m->cursor_col = static_cast<uint8_t>((s.col > kColumns ? 1 : s.col) - 1);
    return Error::None;
}

void write(ConsoleDevice& dev, std::string_view bytes) {
    if (!dev.open) return;
    Screen& s = *dev.screen;
    while (!bytes.empty()) {
        const size_t run = std::min(bytes.find(kReadsTheKeyboard), bytes.size());
        pc::ansi_sys::write(*s.m, s.dos, bytes.substr(0, run));
        bytes.remove_prefix(std::min(run + 1, bytes.size()));
    }
}

void write_byte(ConsoleDevice& dev, uint8_t b) {
    write(dev, std::string_view(reinterpret_cast<const char*>(&b), 1));
}

void close(ConsoleDevice& dev) {
    if (!dev.open) return;
    Screen& s = *dev.screen;
    // DOS output uses all the rows; the screen console's window ends at row 24.
    s.row = std::min(pc::ansi_sys::cursor_row(*s.m), kRows);
    s.col = pc::ansi_sys::cursor_col(*s.m);
    sync_cursor(s);
    dev.open = false;
}

}  // namespace formrun::runtime
