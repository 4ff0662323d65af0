// The emulated PC both programs run on: the memory they touch and the BIOS
// services they call. Programs store into `video` as they would into segment
// B800h, through the cell functions below, which note that they did;
// everything that waits goes through the host.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "pc/key_buffer.h"
#include "pc/mouse.h"

namespace pc {

class Host;

// A font as the adapter holds it, glyphs up to 16 rows high, plus what each
// glyph looks like, so a host can show the loaded font's characters on a
// Unicode terminal.
struct Font {
    std::array<uint8_t, 4096> glyphs{};   // glyph g at 16 * g, bit 7 leftmost
    std::array<char32_t, 256> unicode{};  // glyph -> code point to show
    uint8_t height = 16;                  // rows of each glyph drawn
};

struct LocalTime {
    int year = 1994, month = 1, day = 1;                   // DOS INT 21h/2Ah
    int hour = 0, minute = 0, second = 0, hundredths = 0;  // INT 21h/2Ch
};

// BIOS data area offsets (segment 40h) that the programs use.
inline constexpr uint16_t kBdaKeyboardFlags = 0x17;  // bit 6 Caps, 5 Num, 4 Scroll
inline constexpr uint16_t kBdaKeyboardFlags2 = 0x18;
inline constexpr uint8_t kCapsLockBit = 0x40;
inline constexpr uint8_t kNumLockBit = 0x20;
inline constexpr uint8_t kScrollLockBit = 0x10;

// The key-test gate: whether a key test (INT 16h 01h) that finds the buffer
// empty asks the host, or answers "no key" from memory alone, as a PC's did
// between keyboard and timer interrupts. The one place that decision lives;
// every host sets it, the key services and the renderer's runs read it.
//   open (0)             every such test asks the host;
//   shut for n tests     the next n answer "no key" without it, each counting
//                        one down: a host that knows they would find nothing
//                        and accounts for them at its next call;
//   shut till opened     all answer "no key" until the host opens it from its
//                        own thread or a signal handler (input came, a tick or
//                        a due frame passed).
// Only the program's thread shuts it and counts it down, and only in a host's
// answer to a key test; another thread or a handler may only open it, and
// only a gate shut till opened (so no count is lost to a race).
struct KeyGate {
    static constexpr uint32_t kTillOpened = UINT32_MAX;
    std::atomic<uint32_t> shut{0};
    // Every key test asks the host whatever the host says: the reference
    // against which tests hold the hosts' gates.
    bool held_open = false;

    KeyGate() = default;
    KeyGate(const KeyGate& g) : shut(g.shut.load(std::memory_order_relaxed)), held_open(g.held_open) {}
    KeyGate& operator=(const KeyGate& g) {
        shut.store(g.shut.load(std::memory_order_relaxed), std::memory_order_relaxed);
        held_open = g.held_open;
        return *this;
    }
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "opened from signal handlers");

struct Machine {
    static constexpr uint32_t kVideoBytes = 0x10000;

    std::array<uint8_t, kVideoBytes> video{};  // segment B800h, 64 KiB
    std::array<uint8_t, 0x400> ivt{};          // 0000:0000, interrupt vectors (INT 33h at 00CCh)
    std::array<uint8_t, 0x100> bda{};          // 0040:0000, BIOS data area

    // Video adapter state. columns x rows is the visible page, from byte 0.
    uint8_t mode = 0x03;
    uint8_t columns = 80;
    uint8_t rows = 25;
    const Font* font = nullptr;  // null: the adapter's own code page 437 face for char_height
    uint8_t char_height = 16;    // scan lines a character row (40:85h)
    uint8_t cursor_start = 6;    // scan lines; start > end hides the cursor
    uint8_t cursor_end = 7;
    uint8_t cursor_col = 0;  // hardware cursor, 0-based as the BIOS keeps it
    uint8_t cursor_row = 0;
    uint8_t page = 0;
    // INT 10h AX=1003h BL=0: attribute bit 7 selects backgrounds 8-15 and
    // nothing blinks. Mode sets leave it: it stands for the user's --ice.
    bool ice = false;
    // Letter width in dots, 8 or 9, as a SAUCE record asks; 0: the mode's
    // own. Mode sets leave it too.
    uint8_t dots = 0;
    // Pictures and the window stretched to the 4:3 screen the art was drawn
    // for (--aspect, SAUCE's legacy aspect ratio); the terminal has no
    // pixels to stretch. Mode sets leave it.
    bool aspect = false;
    // Raised by every store through the cell functions, even one that changes
    // nothing visible (a drawing onto the same cell): a host lowers it when it
    // takes note, to tell a program still drawing from one waiting idle.
    bool stored = false;

    // BIOS keyboard buffer: key words, scan code in the high byte, character low.
    KeyBuffer keys;
    // Whether a key test that finds no key asks the host (see KeyGate below).
    KeyGate key_gate;

    // The INT 33h driver, when a host with a mouse has installed it.
    pc::mouse::State mouse;

    Host* host = nullptr;
};

// --- video -------------------------------------------------------------------
// Mode sets, cursor shape, display page and font loads: bios_video.h.

// Cell (col, row), both from 1, on a page `columns` wide, counted in cells
// from the start of video memory.
inline constexpr uint32_t cell_index(unsigned columns, unsigned col, unsigned row) {
    return (row - 1u) * columns + (col - 1u);
}
// Its byte offset as a real-mode program computes it, in 16 bits: a column of
// 0 lands on the row above, a row of 0 wraps to the end of the segment, and
// every offset lies inside video memory, so stores need no bounds test.
inline constexpr uint16_t cell_offset(unsigned columns, unsigned col, unsigned row) {
    static_assert(Machine::kVideoBytes == 0x10000);
    return static_cast<uint16_t>(2u * cell_index(columns, col, row));
}
// Whether (col, row) lies inside video memory without that wrap.
inline constexpr bool cell_in_memory(unsigned columns, unsigned col, unsigned row) {
    return col >= 1 && row >= 1 && cell_index(columns, col, row) < Machine::kVideoBytes / 2;
}

// Video memory for a program's own stores of many cells in one go (a row
// piece, a whole screen), noted as stored.
inline uint8_t* video_to_store(Machine& m) {
    m.stored = true;
    return m.video.data();
}

inline void store_cell(Machine& m, uint16_t at, uint8_t ch, uint8_t attr) {
    m.stored = true;
    m.video[at] = ch;
    m.video[at + 1u] = attr;
}
// The same at (col, row) of the current mode's page.
inline void put_cell(Machine& m, int col, int row, uint8_t ch, uint8_t attr) {
    store_cell(m, cell_offset(m.columns, col, row), ch, attr);
}
inline uint8_t cell_char(const Machine& m, int col, int row) {
    return m.video[cell_offset(m.columns, col, row)];
}
inline uint8_t cell_attr(const Machine& m, int col, int row) {
    return m.video[cell_offset(m.columns, col, row) + 1u];
}

// `count` cells of ch on attr from byte offset `at` on, in reading order;
// cells past the end of video memory are dropped.
void fill_cells(Machine& m, uint32_t at, uint32_t count, uint8_t ch, uint8_t attr);

// Cells from (col, row) to (last_col, last_row), inclusive, in reading order.
inline void fill_range(Machine& m, int col, int row, int last_col, int last_row, uint8_t ch, uint8_t attr) {
    const uint32_t first = cell_index(m.columns, col, row);
    const uint32_t last = cell_index(m.columns, last_col, last_row);
    if (last >= first) fill_cells(m, 2 * first, last - first + 1, ch, attr);
}

// INT 10h function 06h: scrolls the rectangle (left, top)-(right, bottom),
// BIOS coordinates from 0, up `lines` rows, the new rows blank in `attr`;
// 0 lines or its height or more blanks it all. Rows are bounded by video
// memory, not by the visible page.
void scroll_up(Machine& m, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
               uint8_t right);
// Function 07h: the same downwards.
void scroll_down(Machine& m, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                 uint8_t right);

// --- keyboard (INT 16h) ------------------------------------------------------

// Function 01h: is a key waiting? Asks the host only while the gate is open.
bool key_waiting_slow(Machine& m);
inline bool key_waiting(Machine& m) {
    if (!m.keys.empty()) return true;
    const uint32_t shut = m.key_gate.shut.load(std::memory_order_relaxed);
    if (shut == 0) return key_waiting_slow(m);
    if (shut != KeyGate::kTillOpened) m.key_gate.shut.store(shut - 1, std::memory_order_relaxed);
    return false;
}
// A host shuts the gate for `n` key tests (KeyGate::kTillOpened: till it opens
// it); gives what it granted: 0 while the gate is held open.
inline uint32_t shut_key_gate(Machine& m, uint32_t n) {
    if (m.key_gate.held_open) n = 0;
    m.key_gate.shut.store(n, std::memory_order_relaxed);
    return n;
}
// Opens it: the next key test asks the host. Safe in a signal handler and
// from any thread.
inline void open_key_gate(KeyGate& g) { g.shut.store(0, std::memory_order_release); }
// The gate's count as it stands: how many of the granted tests are left.
inline uint32_t key_gate_count(const Machine& m) { return m.key_gate.shut.load(std::memory_order_relaxed); }
// How many key tests from now on surely answer "no key" without asking the
// host (KeyGate::kTillOpened: all until it is opened), so that a caller can
// make a run of them at once and account for them with skip_key_tests.
inline uint32_t quiet_key_tests(const Machine& m) { return m.keys.empty() ? key_gate_count(m) : 0; }
// `n` key tests made without asking, n <= quiet_key_tests(m): as n calls of
// key_waiting that answered false.
inline void skip_key_tests(Machine& m, uint32_t n) {
    const uint32_t shut = key_gate_count(m);
    if (shut != KeyGate::kTillOpened)
        m.key_gate.shut.store(shut - (n < shut ? n : shut), std::memory_order_relaxed);
}
// Function 00h: waits for a key and takes it out of the buffer.
uint16_t read_key(Machine& m);
// Hosts call this for every key they decode. Applies Caps Lock to letters as
// the BIOS does. A full buffer drops the key and rings the bell, as the
// keyboard interrupt did; a host that can hold input back waits for
// keys.room() instead.
void push_key(Machine& m, uint8_t ch, uint8_t scan);

inline uint8_t& keyboard_flags(Machine& m) { return m.bda[kBdaKeyboardFlags]; }

// --- time ---------------------------------------------------------------------

uint64_t now_us(Machine& m);                  // monotonic microseconds
void sleep_until_us(Machine& m, uint64_t t);  // returns at once if t has passed
void sleep_ms(Machine& m, uint32_t ms);
LocalTime local_time(Machine& m);  // wall-clock date and time of day
void bell(Machine& m);
// Whether the host can deliver no more keys (see Host::input_ended).
bool no_more_keys(const Machine& m);

}  // namespace pc
