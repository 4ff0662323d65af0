// XBIN (.XB): BinaryText with its size, palette and font in a header, and
// a run-length compression of its cells.
#include <array>

#include "art/reading.h"

namespace art {
namespace {

constexpr std::string_view kId = "XBIN\x1a";
constexpr size_t kHeaderBytes = 11;
constexpr size_t kPaletteBytes = 48;

// Header flag bits.
constexpr uint8_t kHasPalette = 0x01;
constexpr uint8_t kHasFont = 0x02;
constexpr uint8_t kCompressed = 0x04;
constexpr uint8_t kNonBlink = 0x08;  // bit 7 a bright background
constexpr uint8_t kFont512 = 0x10;

// A compressed run: its type in the top two bits, its length less one in the rest.
enum Run : uint8_t { kPlain = 0, kSameChar = 1, kSameAttr = 2, kSameCell = 3 };

}  // namespace

Reading read_xbin(std::span<const uint8_t> b, Picture& p) {
    Reading r;
    if (b.size() < kHeaderBytes ||
        std::string_view(reinterpret_cast<const char*>(b.data()), kId.size()) != kId) {
        r.error = "no XBIN header";
        return r;
    }
    const int width = reading::word_at(b, 5), height = reading::word_at(b, 7);
    const int font_height = b[9] == 0 ? 16 : b[9];
    const uint8_t flags = b[10];
    if (width == 0 || height == 0) {
        r.error = "its header gives a size of " + std::to_string(width) + "x" + std::to_string(height);
        return r;
    }
    if (width > kMaxColumns) {
        r.error = std::to_string(width) + " columns, wider than " + std::to_string(kMaxColumns);
        return r;
    }
    p.columns = width;
    if (height > row_limit(width)) {
        r.error = reading::too_tall(width);
        return r;
    }
    size_t at = kHeaderBytes;
    if (flags & kHasPalette) {
        if (b.size() - at < kPaletteBytes) {
            r.error = "cut short in its palette";
            return r;
        }
        for (size_t i = 0; i < p.palette.size(); ++i) p.palette[i] = reading::rgb_of_dac(&b[at + 3 * i]);
        at += kPaletteBytes;
    }
    if (flags & kHasFont) {
        if (font_height > kMaxFontHeight) {
            r.error = "a font of " + std::to_string(font_height) + " lines (the most is " +
                      std::to_string(kMaxFontHeight) + ")";
            return r;
        }
        const int count = flags & kFont512 ? 512 : 256;
        const size_t bytes = size_t(font_height) * count;
        if (b.size() - at < bytes) {
            r.error = "cut short in its font";
            return r;
        }
        p.font = reading::font_of(b.subspan(at, bytes), font_height, count);
        at += bytes;
    }
    p.ice = (flags & kNonBlink) != 0;

    const size_t cells = size_t(width) * size_t(height);
    reading::Filler fill{p};
    if (!(flags & kCompressed)) {
        for (; fill.at < cells && b.size() - at >= 2; at += 2) fill.put({b[at], b[at + 1]});
    } else {
        while (fill.at < cells && at < b.size()) {
            const uint8_t type = b[at] >> 6;
            const size_t count = (b[at] & 0x3F) + 1u;
            ++at;
            // A run is bound to its row; one past the row's end is damage,
            // not art to wrap.
            const size_t left_in_row = size_t(width) - fill.at % size_t(width);
            if (count > left_in_row) {
                r.error = "a compressed run crosses the end of row " + std::to_string(fill.at / width + 1);
                return r;
            }
            const size_t shared = type == kPlain ? 0 : type == kSameCell ? 2 : 1;
            const size_t each = type == kSameCell ? 0 : type == kPlain ? 2 : 1;
            if (b.size() - at < shared + count * each) break;  // cut short: drawn as far as it goes
            const uint8_t* s = &b[at];
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* e = s + shared + i * each;
                switch (type) {
                case kPlain: fill.put({e[0], e[1]}); break;
                case kSameChar: fill.put({s[0], e[0]}); break;
                case kSameAttr: fill.put({e[0], s[0]}); break;
                default: fill.put({s[0], s[1]}); break;
                }
            }
            at += shared + count * each;
        }
    }
    if (fill.at < cells)
        r.notes.push_back("its art ends after " + std::to_string(fill.at / width) + " of the " +
                          std::to_string(height) + " rows its header gives");
    return r;
}

}  // namespace art
