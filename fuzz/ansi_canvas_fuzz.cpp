// ANSI art on the editors' canvas (--canvas), and the picture as --text
// writes it: any bytes at any width. The picture is as wide as asked and a
// whole number of rows, its 24-bit colours one a cell; its text is a line a
// row, each ending in SGR 0, with no control byte but ESC and the line end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "art/ansi_canvas.h"
#include "art/picture_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    if (size < 2) return 0;
    // The first two bytes: the width, 1 to 1024 (most often a narrow one, to fill rows).
    const int columns = 1 + (data[0] | (data[1] & 0x03) << 8);
    const std::span<const uint8_t> bytes(data + 2, size - 2);
    art::Picture p;
    const std::string error = art::read_ansi_canvas(bytes, columns, p);
    check(p.columns == columns);
    check(p.cells.size() % size_t(columns) == 0 && art::rows(p) >= 1 && art::rows(p) <= art::kMaxRows);
    check(!art::has_rgb(p) || (p.fg_rgb.size() == p.cells.size() && p.bg_rgb.size() == p.cells.size()));
    check(error.empty() || art::rows(p) > 1000);
    if (p.cells.size() > 200'000) return 0;  // the text of a huge picture says nothing new
    for (const bool truecolor : {false, true}) {
        const std::string text = art::picture_text(p, truecolor);
        check(size_t(std::count(text.begin(), text.end(), '\n')) == size_t(art::rows(p)));
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            check(end >= at + 4 && text.compare(end - 4, 4, "\x1b[0m") == 0);
        for (const char c : text) check(c == '\n' || c == '\x1b' || static_cast<unsigned char>(c) >= 0x20);
    }
    return 0;
}
