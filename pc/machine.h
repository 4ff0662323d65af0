// The emulated PC both programs run on: the memory they touch and the BIOS
// services they call. Programs store into `video` directly, as they would into
// segment B800h; everything that waits goes through the host.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>

namespace pc {

class Host;

// An 8x16 font as the adapter holds it, plus what each glyph looks like, so a
// host can show the loaded font's characters on a Unicode terminal.
struct Font {
    std::array<uint8_t, 4096> glyphs{};   // glyph g at 16 * g, bit 7 leftmost
    std::array<char32_t, 256> unicode{};  // glyph -> code point to show
};

struct LocalTime {
    int year = 1994, month = 1, day = 1;           // DOS INT 21h/2Ah
    int hour = 0, minute = 0, second = 0, hundredths = 0;  // INT 21h/2Ch
};

// BIOS data area offsets (segment 40h) that the programs use.
inline constexpr uint16_t kBdaKeyboardFlags = 0x17;   // bit 6 Caps, 5 Num, 4 Scroll
inline constexpr uint16_t kBdaKeyboardFlags2 = 0x18;
inline constexpr uint8_t kCapsLockBit = 0x40;
inline constexpr uint8_t kNumLockBit = 0x20;
inline constexpr uint8_t kScrollLockBit = 0x10;

struct Machine {
    static constexpr uint32_t kVideoBytes = 0x10000;

    // Page-aligned, so a host can write-protect it to learn of stores (see
    // pc/store_watch.h) without touching the other members.
    alignas(4096) std::array<uint8_t, kVideoBytes> video{};  // segment B800h, 64 KiB
    std::array<uint8_t, 0x400> ivt{};          // 0000:0000, interrupt vectors (INT 33h at 00CCh)
    std::array<uint8_t, 0x100> bda{};          // 0040:0000, BIOS data area

    // Video adapter state. columns x rows is the visible page, from byte 0.
    uint8_t mode = 0x03;
    uint8_t columns = 80;
    uint8_t rows = 25;
    const Font* font = nullptr;   // null: the adapter's own code page 437 font
    uint8_t cursor_start = 6;     // scan lines; start > end hides the cursor
    uint8_t cursor_end = 7;
    uint8_t cursor_col = 0;       // hardware cursor, 0-based as the BIOS keeps it
    uint8_t cursor_row = 0;
    uint8_t page = 0;

    // BIOS keyboard buffer: key words, scan code in the high byte, character low.
    std::deque<uint16_t> keys;
    // Empty key tests the host has waived: that many more may answer "no key"
    // without asking it, which keeps a key test per drawn byte cheap. A host
    // that grants them accounts for them on its next call.
    uint32_t poll_skip = 0;
    // Raised by a host, from its own thread or a signal handler, when its key
    // test has work: input arrived, a tick passed. While it is clear a key test
    // only reads memory, as on the PC, where the keyboard and the timer came
    // by interrupt. Null: every key test asks the host.
    const std::atomic<bool>* attention = nullptr;

    Host* host = nullptr;
};

// --- video -------------------------------------------------------------------

// What INT 10h set-mode does to the adapter: geometry, BIOS font, cursor home;
// video memory is blanked to 0720h cells unless keep_memory.
void set_video_mode(Machine& m, uint8_t mode, uint8_t columns, uint8_t rows,
                    bool keep_memory = false);

inline uint8_t cell_char(const Machine& m, int col, int row) {  // 1-based, visible page
    return m.video[2u * ((row - 1u) * m.columns + (col - 1u))];
}
inline uint8_t cell_attr(const Machine& m, int col, int row) {
    return m.video[2u * ((row - 1u) * m.columns + (col - 1u)) + 1];
}

// --- keyboard (INT 16h) ------------------------------------------------------

// Function 01h: is a key waiting? Lets the host take in input and show a frame.
bool key_waiting_slow(Machine& m);
inline bool key_waiting(Machine& m) {
    if (!m.keys.empty()) return true;
    if (m.poll_skip != 0) {
        --m.poll_skip;
        return false;
    }
    if (m.attention && !m.attention->load(std::memory_order_relaxed)) return false;
    return key_waiting_slow(m);
}
// Function 00h: waits for a key and takes it out of the buffer.
uint16_t read_key(Machine& m);
// Hosts call this for every key they decode. Applies Caps Lock to letters as
// the BIOS does.
void push_key(Machine& m, uint8_t ch, uint8_t scan);

inline uint8_t& keyboard_flags(Machine& m) { return m.bda[kBdaKeyboardFlags]; }

// --- time ---------------------------------------------------------------------

uint64_t now_us(Machine& m);                 // monotonic microseconds
void sleep_until_us(Machine& m, uint64_t t);  // returns at once if t has passed
void sleep_ms(Machine& m, uint32_t ms);
LocalTime local_time(Machine& m);            // wall-clock date and time of day
void bell(Machine& m);

}  // namespace pc
