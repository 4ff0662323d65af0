#include "pc/bios_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/headless_host.h"
#include "pc/machine.h"

namespace {

using pc::PcKey;
constexpr uint8_t S = pc::kModShift, C = pc::kModCtrl, A = pc::kModAlt, Num = pc::kModNumLock;

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

TEST(BiosKeys, KeyWordsUnderModifiers) {
    struct Case {
        PcKey key;
        uint8_t mods;
        uint16_t word;
    };
    const Case cases[] = {
        // letters: Ctrl and Alt ignore Shift
        {PcKey::A, 0, 0x1E61},
        {PcKey::A, S, 0x1E41},
        {PcKey::A, C, 0x1E01},
        {PcKey::A, A, 0x1E00},
        {PcKey::J, C, 0x240A},
        {PcKey::X, A | S, 0x2D00},
        // Alt wins over Ctrl, Ctrl over Shift
        {PcKey::C, C | A, 0x2E00},
        {PcKey::C, C | S, 0x2E03},
        // digits and punctuation: few Ctrl forms
        {PcKey::D1, 0, 0x0231},
        {PcKey::D1, S, 0x0221},
        {PcKey::D1, C, 0},
        {PcKey::D2, C, 0x0300},
        {PcKey::D6, C, 0x071E},
        {PcKey::Minus, C, 0x0C1F},
        {PcKey::D0, A, 0x8100},
        {PcKey::Equals, A, 0x8300},
        {PcKey::Grave, S, 0x297E},
        {PcKey::Backslash, C, 0x2B1C},
        {PcKey::Semicolon, C, 0},
        // the keys that type control bytes of their own
        {PcKey::Enter, 0, 0x1C0D},
        {PcKey::Enter, C, 0x1C0A},
        {PcKey::Enter, A, 0x1C00},
        {PcKey::Tab, S, 0x0F00},
        {PcKey::Tab, C, 0x9400},
        {PcKey::Tab, A, 0xA500},
        {PcKey::Backspace, C, 0x0E7F},
        {PcKey::Esc, A, 0x0100},
        {PcKey::Space, A, 0x3920},
        // function keys
        {PcKey::F1, 0, 0x3B00},
        {PcKey::F1, S, 0x5400},
        {PcKey::F10, C, 0x6700},
        {PcKey::F10, A, 0x7100},
        {PcKey::F11, 0, 0x8500},
        {PcKey::F11, S, 0x8700},
        {PcKey::F12, C, 0x8A00},
        {PcKey::F12, A, 0x8C00},
        // keypad: Num Lock or Shift give the digit, both the cursor key again
        {PcKey::Kp8, 0, 0x4800},
        {PcKey::Kp8, Num, 0x4838},
        {PcKey::Kp8, S, 0x4838},
        {PcKey::Kp8, S | Num, 0x4800},
        {PcKey::Kp8, C, 0x8D00},
        {PcKey::Kp8, A, 0},
        {PcKey::Kp5, 0, 0x4C00},
        {PcKey::KpPeriod, Num, 0x532E},
        {PcKey::KpStar, C, 0x9600},
        {PcKey::KpMinus, Num, 0x4A2D},
        {PcKey::KpPlus, A, 0x4E00},
        {PcKey::KpSlash, 0, 0x352F},
        {PcKey::KpEnter, A, 0xA600},
        // grey keys: Num Lock does nothing, Alt has forms of its own
        {PcKey::Up, Num, 0x4800},
        {PcKey::Up, A, 0x9800},
        {PcKey::Home, C, 0x7700},
        {PcKey::PgDn, C, 0x7600},
        {PcKey::Del, A, 0xA300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(int(c.key)) + " mods " + std::to_string(c.mods));
        EXPECT_EQ(hex(pc::key_word(c.key, c.mods)), hex(c.word));
    }
}

// Caps Lock applies as a key arrives (push_key), from the keyboard flags:
// it swaps Shift for letters only, and leaves Ctrl and Alt forms alone.
TEST(BiosKeys, CapsLockSwapsShiftForLettersAsKeysArrive) {
    struct Case {
        PcKey key;
        uint8_t mods;
        uint16_t word;
    };
    const Case cases[] = {
        {PcKey::A, 0, 0x1E41},  {PcKey::A, S, 0x1E61},           {PcKey::Z, 0, 0x2C5A},
        {PcKey::A, C, 0x1E01},  {PcKey::A, A, 0x1E00},           {PcKey::D1, 0, 0x0231},
        {PcKey::D1, S, 0x0221}, {PcKey::LeftBracket, 0, 0x1A5B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(int(c.key)) + " mods " + std::to_string(c.mods));
        pc::Machine m;
        pc::keyboard_flags(m) |= pc::kCapsLockBit;
        const uint16_t w = pc::key_word(c.key, c.mods);
        pc::push_key(m, uint8_t(w & 0xFF), uint8_t(w >> 8));
        EXPECT_EQ(hex(pc::read_key(m)), hex(c.word));
    }
}

TEST(BiosKeys, EveryAsciiByteHasTheKeyThatTypesIt) {
    struct Case {
        uint8_t ch;
        PcKey key;
        uint8_t mods;
    };
    const Case cases[] = {
        {'a', PcKey::A, 0},          {'A', PcKey::A, S},     {'\n', PcKey::J, C},     {'\r', PcKey::Enter, 0},
        {'\b', PcKey::Backspace, 0}, {'\t', PcKey::Tab, 0},  {0x1B, PcKey::Esc, 0},   {0x00, PcKey::D2, C},
        {0x1F, PcKey::Minus, C},     {'*', PcKey::D8, S},    {'+', PcKey::Equals, S}, {'/', PcKey::Slash, 0},
        {'7', PcKey::D7, 0},         {'~', PcKey::Grave, S}, {' ', PcKey::Space, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ch));
        auto k = pc::key_of_char(c.ch);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->key, c.key);
        EXPECT_EQ(k->mods, c.mods);
    }
    for (int ch = 0; ch < 0x7F; ++ch) {  // and the key gives that byte back
        SCOPED_TRACE(ch);
        auto k = pc::key_of_char(uint8_t(ch));
        ASSERT_TRUE(k);
        EXPECT_EQ(pc::key_word(k->key, k->mods) & 0xFF, ch);
    }
    EXPECT_FALSE(pc::key_of_char(0x7F));
    EXPECT_FALSE(pc::key_of_char(0x80));
}

TEST(BiosKeys, WordsCarryTheirKeysScanCode) {
    // The BIOS puts the key's own scan code in the word wherever a character
    // comes with it; a wrong row in the table shows here.
    for (int i = 0; i < pc::kPcKeyCount; ++i) {
        const auto key = PcKey(i);
        SCOPED_TRACE(i);
        for (uint8_t mods : {uint8_t(0), S}) {
            const uint16_t w = pc::key_word(key, mods);
            if ((w & 0xFF) != 0) {
                EXPECT_EQ(w >> 8, pc::scan_code(key));
            }
        }
    }
    EXPECT_EQ(pc::scan_code(PcKey::F11), 0x57);
    EXPECT_EQ(pc::key_word(PcKey(pc::kPcKeyCount)), 0);
}

// The keyboard buffer holds 15 keys, as the BIOS's did: the 16th is dropped
// with a beep, and a key read makes room for the next.
TEST(BiosKeys, BufferHoldsFifteenKeysAndDropsTheSixteenthWithABeep) {
    pc::Machine m;
    host::HeadlessHost host{m};
    for (char c = 'a'; c <= 'p'; ++c) pc::push_key(m, uint8_t(c), 0);
    EXPECT_EQ(host.bells, 1) << "the 16th key";
    EXPECT_EQ(pc::read_key(m), 'a');
    pc::push_key(m, 'q', 0);
    pc::push_key(m, 'r', 0);
    EXPECT_EQ(host.bells, 2) << "full again after one read";
    std::string got;
    while (!m.keys.empty()) got += char(pc::read_key(m));
    EXPECT_EQ(got, "bcdefghijklmnoq");
}

}  // namespace
