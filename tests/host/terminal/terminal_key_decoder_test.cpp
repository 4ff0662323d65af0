#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Keys = std::vector<uint16_t>;

// Everything at once, then 50 ms of quiet: a trailing Esc is a key by then.
Keys decode_all(const std::string& bytes) {
    host::KeyDecoder d;
    Keys out;
    host::decode_keys(d, bytes, 1000, out);
    host::decode_idle(d, 51'000, out);
    EXPECT_FALSE(host::decoder_pending(d)) << "left pending after quiet";
    return out;
}

// Bytes as a C string literal would write them, for failure messages.
std::string escaped(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        }
    }
    return s;
}

// Key words in hexadecimal, as the BIOS tables write them: "011B 4800".
std::string words(const Keys& keys) {
    std::string s;
    for (uint16_t w : keys) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", w);
        s += buf;
    }
    return s;
}

// The rows' names name the tests: letters, digits and "_" only.
template <class Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
};
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << escaped(c.bytes) << '"'; }

class Decode : public testing::TestWithParam<Case> {};

TEST_P(Decode, BytesGiveKeyWords) {
    const Case& c = GetParam();
    EXPECT_EQ(words(decode_all(c.bytes)), words(c.keys)) << escaped(c.bytes);
}

// Key words are written out as the PC's BIOS gives them: scan code << 8 | character.
// clang-format off
const Case kCases[] = {
    // plain characters carry the scan code of their US key
    {"letters",                      "aZq",                {0x1E61, 0x2C5A, 0x1071}},
    {"digits_and_punctuation",       "1!0-=/?",            {0x0231, 0x0221, 0x0B30, 0x0C2D, 0x0D3D, 0x352F, 0x353F}},
    {"space_and_tilde",              " ~",                 {0x3920, 0x297E}},
    // raw mode gives Enter as CR; LF is Ctrl-J, a key of its own
    {"enter_cr_and_ctrl_J_lf",       "\r\n",               {0x1C0D, 0x240A}},
    {"alt_enter_then_esc_and_ctrl_J", "\x1b\r\x1b\n",      {0x1C00, 0x011B, 0x240A}},
    {"backspace_as_bs_and_del",      "\x08\x7f",           {0x0E08, 0x0E08}},
    {"tab",                          "\t",                 {0x0F09}},
    {"ctrl_letters",                 "\x03\x01\x1a",       {0x2E03, 0x1E01, 0x2C1A}},
    {"ctrl_at",                      std::string(1, '\0'), {0x0300}},
    // the cursor block, in the CSI form and the SS3 one of application mode
    {"Up_csi_A",                     "\x1b[A",             {0x4800}},
    {"Down_csi_B",                   "\x1b[B",             {0x5000}},
    {"Right_csi_C",                  "\x1b[C",             {0x4D00}},
    {"Left_csi_D",                   "\x1b[D",             {0x4B00}},
    {"Up_ss3_A",                     "\x1bOA",             {0x4800}},
    {"Down_ss3_B",                   "\x1bOB",             {0x5000}},
    {"Right_ss3_C",                  "\x1bOC",             {0x4D00}},
    {"Left_ss3_D",                   "\x1bOD",             {0x4B00}},
    {"Home_csi_H",                   "\x1b[H",             {0x4700}},
    {"Home_ss3_H",                   "\x1bOH",             {0x4700}},
    {"Home_csi_1_tilde",             "\x1b[1~",            {0x4700}},
    {"Home_rxvt_csi_7_tilde",        "\x1b[7~",            {0x4700}},
    {"End_csi_F",                    "\x1b[F",             {0x4F00}},
    {"End_ss3_F",                    "\x1bOF",             {0x4F00}},
    {"End_csi_4_tilde",              "\x1b[4~",            {0x4F00}},
    {"End_rxvt_csi_8_tilde",         "\x1b[8~",            {0x4F00}},
    {"Ins_csi_2_tilde",              "\x1b[2~",            {0x5200}},
    {"Del_csi_3_tilde",              "\x1b[3~",            {0x5300}},
    {"PgUp_csi_5_tilde",             "\x1b[5~",            {0x4900}},
    {"PgDn_csi_6_tilde",             "\x1b[6~",            {0x5100}},
    {"Kp5_xterm_csi_E",              "\x1b[E",             {0x4C00}},
    {"Kp5_linux_csi_G",              "\x1b[G",             {0x4C00}},
    {"KpEnter_ss3_M",                "\x1bOM",             {0x1C0D}},
    // function keys in every form terminals send: F1..F10 are scan codes
    // 3Bh..44h, F11 85h, F12 86h, all with character 0
    {"F1_ss3_P",                     "\x1bOP",             {0x3B00}},
    {"F2_ss3_Q",                     "\x1bOQ",             {0x3C00}},
    {"F3_ss3_R",                     "\x1bOR",             {0x3D00}},
    {"F4_ss3_S",                     "\x1bOS",             {0x3E00}},
    {"F1_csi_P",                     "\x1b[P",             {0x3B00}},
    {"F2_csi_Q",                     "\x1b[Q",             {0x3C00}},
    {"F3_csi_R",                     "\x1b[R",             {0x3D00}},
    {"F4_csi_S",                     "\x1b[S",             {0x3E00}},
    {"F1_csi_11_tilde",              "\x1b[11~",           {0x3B00}},
    {"F2_csi_12_tilde",              "\x1b[12~",           {0x3C00}},
    {"F3_csi_13_tilde",              "\x1b[13~",           {0x3D00}},
    {"F4_csi_14_tilde",              "\x1b[14~",           {0x3E00}},
    {"F5_csi_15_tilde",              "\x1b[15~",           {0x3F00}},
    {"F6_csi_17_tilde",              "\x1b[17~",           {0x4000}},
    {"F7_csi_18_tilde",              "\x1b[18~",           {0x4100}},
    {"F8_csi_19_tilde",              "\x1b[19~",           {0x4200}},
    {"F9_csi_20_tilde",              "\x1b[20~",           {0x4300}},
    {"F10_csi_21_tilde",             "\x1b[21~",           {0x4400}},
    {"F11_csi_23_tilde",             "\x1b[23~",           {0x8500}},
    {"F12_csi_24_tilde",             "\x1b[24~",           {0x8600}},
    // the Linux console (TERM=linux): its own F1-F5, and F13-F20, which its
    // keymaps put on Shift-F1 .. Shift-F8 (Shift-F1..F10 are 54h..5Dh); its
    // F6-F12 and cursor keys are the forms above
    {"F1_linux_csi_bracket_A",       "\x1b[[A",            {0x3B00}},
    {"F2_linux_csi_bracket_B",       "\x1b[[B",            {0x3C00}},
    {"F3_linux_csi_bracket_C",       "\x1b[[C",            {0x3D00}},
    {"F4_linux_csi_bracket_D",       "\x1b[[D",            {0x3E00}},
    {"F5_linux_csi_bracket_E",       "\x1b[[E",            {0x3F00}},
    {"ShiftF1_linux_csi_25_tilde",   "\x1b[25~",           {0x5400}},
    {"ShiftF2_linux_csi_26_tilde",   "\x1b[26~",           {0x5500}},
    {"ShiftF3_linux_csi_28_tilde",   "\x1b[28~",           {0x5600}},
    {"ShiftF4_linux_csi_29_tilde",   "\x1b[29~",           {0x5700}},
    {"ShiftF5_linux_csi_31_tilde",   "\x1b[31~",           {0x5800}},
    {"ShiftF6_linux_csi_32_tilde",   "\x1b[32~",           {0x5900}},
    {"ShiftF7_linux_csi_33_tilde",   "\x1b[33~",           {0x5A00}},
    {"ShiftF8_linux_csi_34_tilde",   "\x1b[34~",           {0x5B00}},
    {"shift_tab_linux_esc_tab",      "\x1b\t",             {0x0F00}},
    {"F_key_numbers_between_are_no_keys", "\x1b[22~\x1b[27~\x1b[30~\x1b[35~x", {0x2D78}},
    // F1-F12 with a modifier (xterm's "CSI 1;m P" and "CSI n;m ~"):
    // Shift 54h..5Dh, 87h, 88h; Ctrl 5Eh..67h, 89h, 8Ah; Alt 68h..71h, 8Bh, 8Ch
    {"shift_F1_F12_csi",
     "\x1b[1;2P\x1b[1;2Q\x1b[1;2R\x1b[1;2S\x1b[15;2~\x1b[17;2~\x1b[18;2~\x1b[19;2~\x1b[20;2~\x1b[21;2~"
     "\x1b[23;2~\x1b[24;2~",
     {0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00, 0x5C00, 0x5D00, 0x8700, 0x8800}},
    {"ctrl_F1_F12_csi",
     "\x1b[11;5~\x1b[12;5~\x1b[13;5~\x1b[14;5~\x1b[15;5~\x1b[17;5~\x1b[18;5~\x1b[19;5~\x1b[20;5~\x1b[21;5~"
     "\x1b[23;5~\x1b[24;5~",
     {0x5E00, 0x5F00, 0x6000, 0x6100, 0x6200, 0x6300, 0x6400, 0x6500, 0x6600, 0x6700, 0x8900, 0x8A00}},
    {"alt_F1_F12_csi",
     "\x1b[1;3P\x1b[1;3Q\x1b[1;3R\x1b[1;3S\x1b[15;3~\x1b[17;3~\x1b[18;3~\x1b[19;3~\x1b[20;3~\x1b[21;3~"
     "\x1b[23;3~\x1b[24;3~",
     {0x6800, 0x6900, 0x6A00, 0x6B00, 0x6C00, 0x6D00, 0x6E00, 0x6F00, 0x7000, 0x7100, 0x8B00, 0x8C00}},
    // other modified keys
    {"shift_tab_csi_Z",              "\x1b[Z",             {0x0F00}},
    {"ctrl_arrows",                  "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", {0x7300, 0x7400, 0x8D00, 0x9100}},
    {"alt_and_shift_arrows",         "\x1b[1;3A\x1b[1;2A", {0x9800, 0x4800}},
    {"ctrl_home_end_pgup_pgdn",      "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", {0x7700, 0x7500, 0x8400, 0x7600}},
    {"alt_letters_either_case",      "\x1bx\x1bq\x1bX",    {0x2D00, 0x1000, 0x2D00}},
    {"alt_digits",                   "\x1b" "1\x1b" "9\x1b" "0", {0x7800, 0x8000, 0x8100}},
    {"alt_enter_backspace",          "\x1b\r\x1b\x7f",     {0x1C00, 0x0E00}},
    // Esc alone, doubled, and before things that are no Alt key
    {"lone_esc",                     "\x1b",               {0x011B}},
    {"two_escs",                     "\x1b\x1b",           {0x011B, 0x011B}},
    {"esc_then_ctrl_key",            "\x1b\x03",           {0x011B, 0x2E03}},
    {"alt_left_bracket_alone",       "\x1b[",              {0x1A00}},
    {"alt_O_alone",                  "\x1bO",              {0x1800}},
    // what no key stands for is dropped, the rest stays intact
    {"unknown_sequences_dropped",    "\x1b[99~a\x1b[?1;2cb\x1b[200~c", {0x1E61, 0x3062, 0x2E63}},
    {"sequence_broken_by_a_control_byte", "\x1b[1\x03",    {0x2E03}},
    {"incomplete_sequence_at_quiet", "\x1b[1;",            {0x011B, 0x1A5B, 0x0231, 0x273B}},
    // UTF-8 input maps to the code page 437 byte, scan 0
    {"utf8_to_cp437",                "\xc3\xa9\xe2\x96\x91\xc3\x87", {0x0082, 0x00B0, 0x0080}},
    {"utf8_without_a_cp437_glyph_dropped", "\xe2\x82\xac" "a", {0x1E61}},
    // ←, ♪ and ☺ are the glyphs of Esc, CR and ^A: pasted, they are no such key
    {"utf8_of_a_control_glyph_dropped", "\xe2\x86\x90\xe2\x99\xaa\xe2\x98\xba" "a", {0x1E61}},
    {"broken_utf8_dropped",          "\xc3" "a\xff" "b",   {0x1E61, 0x3062}},
    {"overlong_and_surrogate_utf8_dropped", "\xe0\x80\xa0" "a\xed\xa0\x80" "b", {0x1E61, 0x3062}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Decode, testing::ValuesIn(kCases), row_name<Case>);

// When bytes come and when the host looks for keys, on the decoder's clock in
// microseconds. A user's lone Esc is a key within 50 ms and not before 10 ms;
// a terminal's sequence that comes in pieces a few ms apart stays one key.
struct Event {
    uint64_t at_us;
    const char* bytes;  // nullptr: nothing came, the host looks
};
struct Timing {
    const char* name;
    std::vector<Event> events;
    Keys keys;
    bool pending;  // bytes still wait after the last event
};
void PrintTo(const Timing& t, std::ostream* os) {
    const char* sep = "";
    for (const Event& e : t.events) {
        *os << sep << e.at_us << " us " << (e.bytes ? '"' + escaped(e.bytes) + '"' : std::string("look"));
        sep = ", ";
    }
}

class Quiet : public testing::TestWithParam<Timing> {};

TEST_P(Quiet, LoneEscIsAKeyOnlyAfterItsQuietTime) {
    const Timing& t = GetParam();
    host::KeyDecoder d;
    Keys out;
    for (const Event& e : t.events) {
        if (e.bytes) host::decode_keys(d, e.bytes, e.at_us, out);
        else host::decode_idle(d, e.at_us, out);
    }
    EXPECT_EQ(words(out), words(t.keys));
    EXPECT_EQ(host::decoder_pending(d), t.pending);
}

// clang-format off
const Timing kTimings[] = {
    {"esc_not_yet_a_key_10ms_later",  {{0, "\x1b"}, {10'000, nullptr}},                    {},       true},
    {"esc_is_the_key_50ms_later",     {{0, "\x1b"}, {10'000, nullptr}, {50'000, nullptr}}, {0x011B}, false},
    {"esc_then_bracket_A_3ms_later_is_Up",
     {{0, "\x1b"}, {2'000, nullptr}, {3'000, "[A"}, {60'000, nullptr}},                     {0x4800}, false},
    {"esc_then_x_5ms_later_is_alt_x", {{0, "\x1b"}, {4'000, nullptr}, {5'000, "x"}},       {0x2D00}, false},
    {"esc_then_x_after_the_quiet_time_is_two_keys",
     {{0, "\x1b"}, {50'000, nullptr}, {60'000, "x"}},                                       {0x011B, 0x2D78}, false},
    // quiet counts from the last byte, not the first
    {"sequence_in_three_pieces_is_F5",
     {{0, "\x1b"}, {10'000, "[1"}, {30'000, nullptr}, {31'000, "5~"}},                      {0x3F00}, false},
    {"half_a_utf8_character_waits_for_the_rest",
     {{40'000, "\xe2\x96"}, {45'000, nullptr}, {46'000, "\x91"}},                           {0x00B0}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Quiet, testing::ValuesIn(kTimings), row_name<Timing>);

}  // namespace
