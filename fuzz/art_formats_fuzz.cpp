// The art format readers: any bytes as a file of each format, and detected
// as the program detects them; PCBoard's and Avatar's codes turned into ANSI. A reading gives a sound picture
// or a reason, never both; the picture's cells fill whole rows within the limits, its font is as large as it
// says.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "art/formats.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr auto kReaders =
    std::to_array<art::Format>({art::Format::binary_text, art::Format::xbin, art::Format::artworx,
                                art::Format::ice_draw, art::Format::tundra});

void check_reading(art::Format f, std::span<const uint8_t> bytes, const art::sauce::Record* rec) {
    using fuzz::check;
    art::Picture p;
    const art::Reading r = art::read(f, bytes, rec, p);
    if (!r.error.empty()) return;
    check(p.columns >= 1 && p.columns <= art::kMaxColumns);
    check(!p.cells.empty() && p.cells.size() % size_t(p.columns) == 0);
    check(art::rows(p) <= art::row_limit(p.columns));
    check(p.fg_rgb.empty() || p.fg_rgb.size() == p.cells.size());
    check(p.bg_rgb.size() == p.fg_rgb.size());
    check(p.dots == 0 || p.dots == 8 || p.dots == 9);
    if (p.font) {
        check(p.font->height >= 1 && p.font->height <= art::kMaxFontHeight);
        check(p.font->count == 256 || p.font->count == 512);
        check(p.font->glyphs.size() == size_t(p.font->height) * size_t(p.font->count));
    }
    for (const art::Cell c : p.cells) check(art::glyph_of(p, c) < unsigned(p.font ? p.font->count : 256));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const art::sauce::Result s = art::sauce::parse(bytes);
    const art::sauce::Record* rec = s.record ? &*s.record : nullptr;
    const art::Detected d = art::detect(bytes, rec, ".bin");
    fuzz::check((d.format == art::Format::refused) == !d.why.empty());
    for (const art::Format f : kReaders) check_reading(f, bytes, rec);
    // The translations touch only their codes: text without them passes as it is.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string pcb = art::pcboard_to_ansi(bytes), avt = art::avatar_to_ansi(bytes);
    if (text.find('@') == std::string_view::npos) fuzz::check(pcb == text);
    if (text.find_first_of(std::string_view("\x0c\x16\x19", 3)) == std::string_view::npos)
        fuzz::check(avt == text);
    return 0;
}
