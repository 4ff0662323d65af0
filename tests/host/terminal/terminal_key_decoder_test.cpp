#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<uint16_t>;

// Everything at once, then quiet long enough to settle a trailing Esc.
Keys decode_all(const std::string& bytes) {
    pc::KeyDecoder d;
    Keys out;
    pc::decode_keys(d, bytes, 1000, out);
    pc::decode_idle(d, 1000 + pc::kEscQuietUs, out);
    EXPECT_FALSE(pc::decoder_pending(d)) << "left pending after quiet";
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
};

class Decode : public testing::TestWithParam<Case> {};

TEST_P(Decode, BytesGiveKeyWords) {
    const Case& c = GetParam();
    EXPECT_EQ(decode_all(c.bytes), c.keys) << c.name;
}

const Case kCases[] = {
    // plain characters carry the scan code of their US key
    {"letters", "aZq", {0x1E61, 0x2C5A, 0x1071}},
    {"digits and punctuation", "1!0-=/?", {0x0231, 0x0221, 0x0B30, 0x0C2D, 0x0D3D, 0x352F, 0x353F}},
    {"space and tilde", " ~", {0x3920, 0x297E}},
    // raw mode gives Enter as CR; LF is Ctrl-J, a key of its own
    {"enter and ctrl-J", "\r\n", {0x1C0D, 0x240A}},
    {"alt-enter, then esc and ctrl-J", "\x1b\r\x1b\n", {0x1C00, 0x011B, 0x240A}},
    {"backspace as BS and DEL", "\x08\x7f", {0x0E08, 0x0E08}},
    {"tab", "\t", {0x0F09}},
    {"ctrl letters", "\x03\x01\x1a", {0x2E03, 0x1E01, 0x2C1A}},
    {"ctrl-@", std::string(1, '\0'), {0x0300}},
    // cursor block, both CSI and SS3 (application mode) forms
    {"arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"arrows ss3", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"home end",
     "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    // function keys in every form terminals use
    {"F1-F4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F1-F5 vt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"F6-F12",
     "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
    // the Linux console (TERM=linux): its own F1-F5, Shift-F1..F8 as F13-F20,
    // Shift-Tab as Esc Tab, keypad 5; the rest as in the vt forms above
    {"F1-F5 linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"shifted F1-F8 linux console",
     "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
     {0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00}},
    {"F6-F12 home end linux console",
     "\x1b[17~\x1b[21~\x1b[23~\x1b[24~\x1b[1~\x1b[4~",
     {0x4000, 0x4400, 0x8500, 0x8600, 0x4700, 0x4F00}},
    {"shift-tab and keypad 5 linux console", "\x1b\t\x1b[G\x1b[E", {0x0F00, 0x4C00, 0x4C00}},
    {"F-key numbers between are no keys", "\x1b[22~\x1b[27~\x1b[30~\x1b[35~x", {0x2D78}},
    // modifiers
    {"shift-tab", "\x1b[Z", {0x0F00}},
    {"ctrl arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", {0x7300, 0x7400, 0x8D00, 0x9100}},
    {"alt and shift arrows", "\x1b[1;3A\x1b[1;2A", {0x9800, 0x4800}},
    {"ctrl home end pgup pgdn", "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", {0x7700, 0x7500, 0x8400, 0x7600}},
    {"modified function keys", "\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[23;2~", {0x5400, 0x6200, 0x8C00, 0x8700}},
    {"alt letters either case", "\x1bx\x1bq\x1bX", {0x2D00, 0x1000, 0x2D00}},
    {"alt digits",
     "\x1b"
     "1\x1b"
     "9\x1b"
     "0",
     {0x7800, 0x8000, 0x8100}},
    {"alt enter backspace", "\x1b\r\x1b\x7f", {0x1C00, 0x0E00}},
    // Esc alone, doubled, and before things that are no Alt key
    {"lone esc", "\x1b", {0x011B}},
    {"two escs", "\x1b\x1b", {0x011B, 0x011B}},
    {"esc then ctrl key", "\x1b\x03", {0x011B, 0x2E03}},
    {"alt-[ and alt-O alone", "\x1b[", {0x1A00}},
    {"alt-O alone", "\x1bO", {0x1800}},
    // what no key stands for is dropped, the rest stays intact
    {"unknown sequences dropped", "\x1b[99~a\x1b[?1;2cb\x1b[200~c", {0x1E61, 0x3062, 0x2E63}},
    {"sequence broken by a control byte", "\x1b[1\x03", {0x2E03}},
    {"incomplete sequence at quiet", "\x1b[1;", {0x011B, 0x1A5B, 0x0231, 0x273B}},
    // UTF-8 input maps to the code page 437 byte, scan 0
    {"utf8 to cp437", "\xc3\xa9\xe2\x96\x91\xc3\x87", {0x0082, 0x00B0, 0x0080}},
    {"utf8 without a cp437 glyph dropped",
     "\xe2\x82\xac"
     "a",
     {0x1E61}},
    {"broken utf8 dropped",
     "\xc3"
     "a\xff"
     "b",
     {0x1E61, 0x3062}},
    {"overlong and surrogate utf8 dropped",
     "\xe0\x80\xa0"
     "a\xed\xa0\x80"
     "b",
     {0x1E61, 0x3062}},
};

INSTANTIATE_TEST_SUITE_P(Table, Decode, testing::ValuesIn(kCases));

TEST(KeyDecoder, LoneEscWaitsForQuiet) {
    pc::KeyDecoder d;
    Keys out;
    pc::decode_keys(d, "\x1b", 0, out);
    pc::decode_idle(d, pc::kEscQuietUs - 1, out);
    EXPECT_TRUE(out.empty()) << "Esc resolved before the quiet time";
    pc::decode_idle(d, pc::kEscQuietUs, out);
    EXPECT_EQ(out, Keys{0x011B});
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
    pc::KeyDecoder d;
    Keys out;
    pc::decode_keys(d, "\x1b", 0, out);
    pc::decode_keys(d, "[1", 10'000, out);
    pc::decode_idle(d, 30'000, out);  // quiet counts from the last byte, not the first
    EXPECT_TRUE(out.empty());
    pc::decode_keys(d, "5~", 31'000, out);
    EXPECT_EQ(out, Keys{0x3F00});
    EXPECT_FALSE(pc::decoder_pending(d));

    pc::decode_keys(d, "\xe2\x96", 40'000, out);  // half a UTF-8 character
    pc::decode_keys(d, "\x91", 41'000, out);
    EXPECT_EQ(out, (Keys{0x3F00, 0x00B0}));
}

}  // namespace
