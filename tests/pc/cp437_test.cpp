#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Cp437, RoundTripsEveryGlyph) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x20) continue;
        EXPECT_EQ(pc::unicode_to_cp437(pc::cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
    }
    EXPECT_EQ(pc::cp437_from_utf8("┘└─Æ·"), "\xD9\xC0\xC4\x92\xFA");
    EXPECT_EQ(pc::cp437_to_utf8("\xB0\xB1\xB2"), "░▒▓");
}

}  // namespace
