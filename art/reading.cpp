#include "art/reading.h"

namespace art::reading {

std::string too_tall(int columns) {
    return "the picture is taller than " + std::to_string(row_limit(columns)) + " rows of " +
           std::to_string(columns) + " columns";
}

uint32_t rgb_of_dac(const uint8_t* rgb) {
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t six = rgb[i] & 0x3F;
        v = v << 8 | (six << 2 | six >> 4);
    }
    return v;
}

Font font_of(std::span<const uint8_t> bytes, int height, int count) {
    Font f;
    f.height = height;
    f.count = count;
    f.glyphs.assign(bytes.begin(), bytes.end());
    return f;
}

}  // namespace art::reading
