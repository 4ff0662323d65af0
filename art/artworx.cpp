// ArtWorx (.ADF): a version byte, the EGA's 64-colour palette, an 8x16 font,
// then 80 columns of cells in iCE colours.
#include <array>

#include "art/reading.h"

namespace art {
namespace {

constexpr size_t kPaletteBytes = 64 * 3;
constexpr size_t kFontBytes = 256 * 16;
constexpr size_t kHeaderBytes = 1 + kPaletteBytes + kFontBytes;
constexpr int kColumns = 80;

// The palette registers' default EGA colours: the 64-entry palette entry
// each of the sixteen text colours shows.
constexpr auto kTextColourEntries =
    std::to_array<uint8_t>({0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63});
static_assert(kTextColourEntries.size() == 16);

}  // namespace

Reading read_artworx(std::span<const uint8_t> b, Picture& p) {
    Reading r;
    if (b.size() < kHeaderBytes) {
        r.error = "cut short in its header (" + std::to_string(b.size()) + " of " +
                  std::to_string(kHeaderBytes) + " bytes)";
        return r;
    }
    for (size_t i = 0; i < p.palette.size(); ++i)
        p.palette[i] = reading::rgb_of_dac(&b[1 + 3 * size_t(kTextColourEntries[i])]);
    p.font = reading::font_of(b.subspan(1 + kPaletteBytes, kFontBytes), 16, 256);
    p.columns = kColumns;
    p.ice = true;
    reading::Filler fill{p};
    for (size_t at = kHeaderBytes; at + 1 < b.size(); at += 2)
        if (!fill.put({b[at], b[at + 1]})) {
            r.error = reading::too_tall(kColumns);
            return r;
        }
    if ((b.size() - kHeaderBytes) % 2 != 0) r.notes.push_back("its last byte is half a cell, left out");
    return r;
}

}  // namespace art
