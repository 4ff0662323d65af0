// Arbitrary bytes through the DOS ANSI console driver from any cursor, on a
// page of one of a few geometries. Bytes 0 and 1 give the row and column (and
// byte 1 the geometry), byte 2 cuts the rest into two writes (a sequence may
// straddle them); the cursor must stay on the page, and nothing past the page
// may change but as a mode set clears it. A mode the bytes set (ESC[=Nh)
// makes a page of its own: the cursor stays on that one.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pc/ansi_sys.h"
#include "pc/bios_video.h"

namespace {

void check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: check failed at line %d\n", line);
    std::abort();
}

struct Geometry {
    uint8_t mode, columns, rows;
};
constexpr auto kGeometries =
    std::to_array<Geometry>({{0x03, 80, 25}, {0x03, 80, 50}, {0x54, 132, 43}, {0x01, 40, 25}});
static_assert(kGeometries.size() == 4);

constexpr uint8_t kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const Geometry g = kGeometries[data[1] / 80 % kGeometries.size()];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t cut = bytes.empty() ? 0 : (size_t(data[2]) * bytes.size()) / 256;

    pc::Machine m;                // no host: the bell rings nowhere, and nothing else waits
    pc::bios::set_mode(m, 0x03);  // then the geometry asked for, in the table or not
    m.mode = g.mode, m.columns = g.columns, m.rows = g.rows;
    const size_t page = 2 * size_t(g.columns) * g.rows;
    std::fill(m.video.begin() + page, m.video.end(), kUntouched);
    m.cursor_row = uint8_t(data[0] % g.rows);
    m.cursor_col = uint8_t(data[1] % g.columns);
    // Past a mode set, the mode's own page.
    bool mode_set = false;
    auto on_page = [&] {
        mode_set = mode_set || m.mode != g.mode || m.columns != g.columns || m.rows != g.rows;
        return mode_set ? m.cursor_row < m.rows && m.cursor_col < m.columns
                        : m.cursor_row < g.rows && m.cursor_col < g.columns;
    };

    pc::ansi_sys::State s;
    pc::ansi_sys::write(m, s, bytes.substr(0, cut));
    check(on_page());
    pc::ansi_sys::write(m, s, bytes.substr(cut));
    check(on_page());
    // Later output carries on from the saved position and colours.
    pc::ansi_sys::write(m, s, "\x1b[u*");
    check(on_page());
    // Past the page (the mode's own, after a mode set): untouched, or blank as
    // a mode set (even of the same mode) leaves it.
    const size_t end = std::max(page, 2 * size_t(m.columns) * m.rows);
    const bool blank = m.video[end] == ' ';
    for (size_t i = end; i < m.video.size(); ++i)
        check(blank ? m.video[i] == (i % 2 ? 0x07 : ' ') : m.video[i] == kUntouched);
    return 0;
}
