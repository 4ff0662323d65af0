#include "pc/bios_keys.h"

#include <array>

namespace pc {
namespace {

// Letters follow Caps Lock, keypad digits Num Lock; Off is off the main
// block (function keys, keypad, grey keys), which types no ASCII byte here.
enum class Group : uint8_t { Main, Letter, KpDigit, Off };

struct KeyRow {
    PcKey key;
    uint8_t scan;  // make code the keyboard sends
    Group group;
    uint16_t normal, shift, ctrl, alt;  // 0: the BIOS queues nothing
};

constexpr Group M = Group::Main, L = Group::Letter, K = Group::KpDigit, X = Group::Off;

// clang-format off
constexpr auto kKeys = std::to_array<KeyRow>({
//   key                   scan  group normal  shift   ctrl    alt
    {PcKey::Esc,           0x01, M,    0x011B, 0x011B, 0x011B, 0x0100},
    {PcKey::D1,            0x02, M,    0x0231, 0x0221, 0,      0x7800},
    {PcKey::D2,            0x03, M,    0x0332, 0x0340, 0x0300, 0x7900},
    {PcKey::D3,            0x04, M,    0x0433, 0x0423, 0,      0x7A00},
    {PcKey::D4,            0x05, M,    0x0534, 0x0524, 0,      0x7B00},
    {PcKey::D5,            0x06, M,    0x0635, 0x0625, 0,      0x7C00},
    {PcKey::D6,            0x07, M,    0x0736, 0x075E, 0x071E, 0x7D00},
    {PcKey::D7,            0x08, M,    0x0837, 0x0826, 0,      0x7E00},
    {PcKey::D8,            0x09, M,    0x0938, 0x092A, 0,      0x7F00},
    {PcKey::D9,            0x0A, M,    0x0A39, 0x0A28, 0,      0x8000},
    {PcKey::D0,            0x0B, M,    0x0B30, 0x0B29, 0,      0x8100},
    {PcKey::Minus,         0x0C, M,    0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {PcKey::Equals,        0x0D, M,    0x0D3D, 0x0D2B, 0,      0x8300},
    {PcKey::Backspace,     0x0E, M,    0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {PcKey::Tab,           0x0F, M,    0x0F09, 0x0F00, 0x9400, 0xA500},
    {PcKey::Q,             0x10, L,    0x1071, 0x1051, 0x1011, 0x1000},
    {PcKey::W,             0x11, L,    0x1177, 0x1157, 0x1117, 0x1100},
    {PcKey::E,             0x12, L,    0x1265, 0x1245, 0x1205, 0x1200},
    {PcKey::R,             0x13, L,    0x1372, 0x1352, 0x1312, 0x1300},
    {PcKey::T,             0x14, L,    0x1474, 0x1454, 0x1414, 0x1400},
    {PcKey::Y,             0x15, L,    0x1579, 0x1559, 0x1519, 0x1500},
    {PcKey::U,             0x16, L,    0x1675, 0x1655, 0x1615, 0x1600},
    {PcKey::I,             0x17, L,    0x1769, 0x1749, 0x1709, 0x1700},
    {PcKey::O,             0x18, L,    0x186F, 0x184F, 0x180F, 0x1800},
    {PcKey::P,             0x19, L,    0x1970, 0x1950, 0x1910, 0x1900},
    {PcKey::LeftBracket,   0x1A, M,    0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {PcKey::RightBracket,  0x1B, M,    0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {PcKey::Enter,         0x1C, M,    0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {PcKey::A,             0x1E, L,    0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {PcKey::S,             0x1F, L,    0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {PcKey::D,             0x20, L,    0x2064, 0x2044, 0x2004, 0x2000},
    {PcKey::F,             0x21, L,    0x2166, 0x2146, 0x2106, 0x2100},
    {PcKey::G,             0x22, L,    0x2267, 0x2247, 0x2207, 0x2200},
    {PcKey::H,             0x23, L,    0x2368, 0x2348, 0x2308, 0x2300},
    {PcKey::J,             0x24, L,    0x246A, 0x244A, 0x240A, 0x2400},
    {PcKey::K,             0x25, L,    0x256B, 0x254B, 0x250B, 0x2500},
    {PcKey::L,             0x26, L,    0x266C, 0x264C, 0x260C, 0x2600},
    {PcKey::Semicolon,     0x27, M,    0x273B, 0x273A, 0,      0x2700},
    {PcKey::Apostrophe,    0x28, M,    0x2827, 0x2822, 0,      0x2800},
    {PcKey::Grave,         0x29, M,    0x2960, 0x297E, 0,      0x2900},
    {PcKey::Backslash,     0x2B, M,    0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {PcKey::Z,             0x2C, L,    0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {PcKey::X,             0x2D, L,    0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {PcKey::C,             0x2E, L,    0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {PcKey::V,             0x2F, L,    0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {PcKey::B,             0x30, L,    0x3062, 0x3042, 0x3002, 0x3000},
    {PcKey::N,             0x31, L,    0x316E, 0x314E, 0x310E, 0x3100},
    {PcKey::M,             0x32, L,    0x326D, 0x324D, 0x320D, 0x3200},
    {PcKey::Comma,         0x33, M,    0x332C, 0x333C, 0,      0x3300},
    {PcKey::Period,        0x34, M,    0x342E, 0x343E, 0,      0x3400},
    {PcKey::Slash,         0x35, M,    0x352F, 0x353F, 0,      0x3500},
    {PcKey::KpStar,        0x37, X,    0x372A, 0x372A, 0x9600, 0x3700},
    {PcKey::Space,         0x39, M,    0x3920, 0x3920, 0x3920, 0x3920},
    {PcKey::F1,            0x3B, X,    0x3B00, 0x5400, 0x5E00, 0x6800},
    {PcKey::F2,            0x3C, X,    0x3C00, 0x5500, 0x5F00, 0x6900},
    {PcKey::F3,            0x3D, X,    0x3D00, 0x5600, 0x6000, 0x6A00},
    {PcKey::F4,            0x3E, X,    0x3E00, 0x5700, 0x6100, 0x6B00},
    {PcKey::F5,            0x3F, X,    0x3F00, 0x5800, 0x6200, 0x6C00},
    {PcKey::F6,            0x40, X,    0x4000, 0x5900, 0x6300, 0x6D00},
    {PcKey::F7,            0x41, X,    0x4100, 0x5A00, 0x6400, 0x6E00},
    {PcKey::F8,            0x42, X,    0x4200, 0x5B00, 0x6500, 0x6F00},
    {PcKey::F9,            0x43, X,    0x4300, 0x5C00, 0x6600, 0x7000},
    {PcKey::F10,           0x44, X,    0x4400, 0x5D00, 0x6700, 0x7100},
    // keypad: "shift" is the digit, which Num Lock also gives
    {PcKey::Kp7,           0x47, K,    0x4700, 0x4737, 0x7700, 0},
    {PcKey::Kp8,           0x48, K,    0x4800, 0x4838, 0x8D00, 0},
    {PcKey::Kp9,           0x49, K,    0x4900, 0x4939, 0x8400, 0},
    {PcKey::KpMinus,       0x4A, X,    0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {PcKey::Kp4,           0x4B, K,    0x4B00, 0x4B34, 0x7300, 0},
    {PcKey::Kp5,           0x4C, K,    0x4C00, 0x4C35, 0x8F00, 0},
    {PcKey::Kp6,           0x4D, K,    0x4D00, 0x4D36, 0x7400, 0},
    {PcKey::KpPlus,        0x4E, X,    0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {PcKey::Kp1,           0x4F, K,    0x4F00, 0x4F31, 0x7500, 0},
    {PcKey::Kp2,           0x50, K,    0x5000, 0x5032, 0x9100, 0},
    {PcKey::Kp3,           0x51, K,    0x5100, 0x5133, 0x7600, 0},
    {PcKey::Kp0,           0x52, K,    0x5200, 0x5230, 0x9200, 0},
    {PcKey::KpPeriod,      0x53, K,    0x5300, 0x532E, 0x9300, 0},
    {PcKey::F11,           0x57, X,    0x8500, 0x8700, 0x8900, 0x8B00},
    {PcKey::F12,           0x58, X,    0x8600, 0x8800, 0x8A00, 0x8C00},
    // grey keys (E0h prefix): no digits, and Alt forms of their own
    {PcKey::Home,          0x47, X,    0x4700, 0x4700, 0x7700, 0x9700},
    {PcKey::Up,            0x48, X,    0x4800, 0x4800, 0x8D00, 0x9800},
    {PcKey::PgUp,          0x49, X,    0x4900, 0x4900, 0x8400, 0x9900},
    {PcKey::Left,          0x4B, X,    0x4B00, 0x4B00, 0x7300, 0x9B00},
    {PcKey::Right,         0x4D, X,    0x4D00, 0x4D00, 0x7400, 0x9D00},
    {PcKey::End,           0x4F, X,    0x4F00, 0x4F00, 0x7500, 0x9F00},
    {PcKey::Down,          0x50, X,    0x5000, 0x5000, 0x9100, 0xA000},
    {PcKey::PgDn,          0x51, X,    0x5100, 0x5100, 0x7600, 0xA100},
    {PcKey::Ins,           0x52, X,    0x5200, 0x5200, 0x9200, 0xA200},
    {PcKey::Del,           0x53, X,    0x5300, 0x5300, 0x9300, 0xA300},
    {PcKey::KpSlash,       0x35, X,    0x352F, 0x352F, 0x9500, 0xA400},
    {PcKey::KpEnter,       0x1C, X,    0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
});
// clang-format on
static_assert(kKeys.size() == kPcKeyCount);

constexpr bool rows_in_key_order() {
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (static_cast<size_t>(kKeys[i].key) != i) return false;
    return true;
}
static_assert(rows_in_key_order(), "a row of kKeys is out of place");

const KeyRow& row_of(PcKey key) { return kKeys[static_cast<size_t>(key)]; }

// Which key types each ASCII byte, found once from the table: the plain
// column first, then Shift, then Ctrl with a letter, then Ctrl with any key
// of the main block.
struct CharKey {
    bool found = false;
    KeyPress press{};
};

constexpr std::array<CharKey, 0x7F> make_char_keys() {
    std::array<CharKey, 0x7F> out{};
    const auto fill = [&out](uint8_t mods, bool letters_only) {
        for (const KeyRow& r : kKeys) {
            if (r.group == Group::KpDigit || r.group == Group::Off) continue;
            if (letters_only && r.group != Group::Letter) continue;
            const uint16_t w = mods == kModShift ? r.shift : mods == kModCtrl ? r.ctrl : r.normal;
            const uint8_t ch = static_cast<uint8_t>(w & 0xFF);
            if (w == 0 || ch >= out.size() || out[ch].found) continue;
            if (ch == 0 && mods != kModCtrl) continue;  // only Ctrl-2 types NUL
            out[ch] = CharKey{true, KeyPress{r.key, mods}};
        }
    };
    fill(0, false);
    fill(kModShift, false);
    fill(kModCtrl, true);
    fill(kModCtrl, false);
    return out;
}
constexpr auto kCharKeys = make_char_keys();

constexpr bool all_ascii_typed() {
    for (const CharKey& c : kCharKeys)
        if (!c.found) return false;
    return true;
}
static_assert(all_ascii_typed(), "an ASCII byte has no key in kKeys");

}  // namespace

uint16_t key_word(PcKey key, uint8_t mods) {
    if (static_cast<size_t>(key) >= kKeys.size()) return 0;
    const KeyRow& r = row_of(key);
    if (mods & kModAlt) return r.alt;
    if (mods & kModCtrl) return r.ctrl;
    bool shift = (mods & kModShift) != 0;
    if (r.group == Group::KpDigit && (mods & kModNumLock)) shift = !shift;
    return shift ? r.shift : r.normal;
}

uint8_t scan_code(PcKey key) { return static_cast<size_t>(key) < kKeys.size() ? row_of(key).scan : 0; }

std::optional<KeyPress> key_of_char(uint8_t ch) {
    if (ch >= kCharKeys.size() || !kCharKeys[ch].found) return std::nullopt;
    return kCharKeys[ch].press;
}

}  // namespace pc
