// The one UTF-8 decoder, and what its readers make of text it refuses.
#include "pc/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/cp437.h"

namespace {

using pc::Utf8Status;

// The first character of `bytes` and what the decoder must say of it; "A!" and the two-byte case
// carry a further byte that must not count.
struct Case {
    const char* name;
    std::string bytes;
    Utf8Status status;
    char32_t code;  // when Ok
    // 1 for each refusal, however many bytes looked right, so that a reader steps over one byte
    // and tries again at the next.
    int length;
};

// clang-format off
const Case kCases[] = {
    {"ascii",                    "A!",               Utf8Status::Ok,         U'A',      1},
    {"two bytes",                "\xC3\xA9x",        Utf8Status::Ok,         U'é',      2},
    {"three bytes",              "\xE2\x96\x91",     Utf8Status::Ok,         U'░',      3},
    {"four bytes",               "\xF0\x9F\x98\x80", Utf8Status::Ok,         0x1F600,   4},
    {"last before surrogates",   "\xED\x9F\xBF",     Utf8Status::Ok,         0xD7FF,    3},
    {"last code point",          "\xF4\x8F\xBF\xBF", Utf8Status::Ok,         0x10FFFF,  4},
    {"stray continuation",       "\x80",             Utf8Status::Malformed,  0,         1},
    {"byte never in UTF-8",      "\xFF",             Utf8Status::Malformed,  0,         1},
    {"overlong two bytes",       "\xC0\x80",         Utf8Status::Malformed,  0,         1},
    {"overlong three bytes",     "\xE0\x80\xA0",     Utf8Status::Malformed,  0,         1},
    {"overlong four bytes",      "\xF0\x80\x80\x80", Utf8Status::Malformed,  0,         1},
    {"surrogate",                "\xED\xA0\x80",     Utf8Status::Malformed,  0,         1},
    {"past U+10FFFF",            "\xF4\x90\x80\x80", Utf8Status::Malformed,  0,         1},
    {"lead past F4",             "\xF5\x80\x80\x80", Utf8Status::Malformed,  0,         1},
    {"continuation missing",     "\xE2\x41\x91",     Utf8Status::Malformed,  0,         1},
    {"third byte not one",       "\xE2\x96\x41",     Utf8Status::Malformed,  0,         1},
    {"cut short",                "\xE2\x96",         Utf8Status::Incomplete, 0,         1},
    {"four bytes cut short",     "\xF0\x9F\x98",     Utf8Status::Incomplete, 0,         1},
};
// clang-format on

TEST(Utf8, DecodesOneCharacterOrSaysWhyNot) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const pc::Utf8Char got = pc::decode_utf8(c.bytes);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.length, c.length);
        // The 0 in the refused rows only fills the column; no code point is promised there.
        if (c.status == Utf8Status::Ok) {
            EXPECT_EQ(got.code, c.code);
        }
    }
}

TEST(Utf8, CodePointsOfAWholeTextOrNothing) {
    // Holds only if there is a result, so the empty text below must give an empty string and not
    // the "nothing" of a refused one.
    EXPECT_EQ(pc::utf8_code_points("|←a|"), U"|←a|");
    EXPECT_EQ(pc::utf8_code_points(""), U"");
    // The good "ab" in front does not save the text: there is no partial result.
    EXPECT_FALSE(pc::utf8_code_points("ab\xC0\x80"));
    EXPECT_FALSE(pc::utf8_code_points("ab\xE2\x96"));
}

TEST(Cp437FromUtf8, EachByteThatIsNotUtf8IsOneQuestionMark) {
    // The byte after a bad one is read anew: a good character is not swallowed.
    EXPECT_EQ(pc::cp437_from_utf8("\xC0\x80"
                                  "a"),
              "??a");
    // E2h wants two more bytes and "a" is not one of them, so only E2h turns into "?"; the full
    // sequence after it gives B0h.
    EXPECT_EQ(pc::cp437_from_utf8("\xE2"
                                  "a\xE2\x96\x91"),
              "?a\xB0");
    EXPECT_EQ(pc::cp437_from_utf8("\xED\xA0\x80"), "???");
    // E2h is cut short and counts as one byte; 96h is then a stray continuation, which makes the
    // second mark.
    EXPECT_EQ(pc::cp437_from_utf8("a\xE2\x96"), "a??");
    // The three bytes decode as one character, U+20AC, so they give one mark and not three.
    EXPECT_EQ(pc::cp437_from_utf8("\xE2\x82\xAC"), "?");  // UTF-8, but no glyph
}

}  // namespace
