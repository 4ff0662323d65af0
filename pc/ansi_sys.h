// The DOS ANSI console driver: what DOS console output goes through once the
// driver is installed. Its escape sequences move the cursor, erase and change
// colours; everything else lands at the machine's cursor, which it shares with
// the BIOS, over the whole page of the current mode. At the bottom DOS scrolls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace pc::ansi_sys {

// Light grey on black, as DOS starts.
inline constexpr uint8_t kStartAttr = 0x07;

struct State {
    // Kept by the driver from one write to the next: its colours and the
    // position saved by ESC[s, rows and columns from 1.
    uint8_t attr = kStartAttr;
    int saved_row = 1, saved_col = 1;
    // ESC[=7l turns it off: then characters past the last column overwrite it.
    bool wrap = true;

    // Escape sequence in progress.
    enum class Parse : uint8_t { Text, Escape, Params } parse = Parse::Text;
    static constexpr int kMaxParams = 16;
    std::array<int, kMaxParams> params{};
    int count = 0;  // parameters begun so far

    // Pictures of a drawing: the top row's cells, as it scrolls off the
    // page, are appended here while it holds fewer than that many rows; a
    // row that finds it full sets store_full.
    std::vector<uint8_t>* scrolled_off = nullptr;
    size_t scrolled_off_rows = 0;
    bool store_full = false;
};

// One byte of console output. Every byte counts: 0 and 1Ah show their glyphs.
void write_byte(Machine& m, State& s, uint8_t b);
void write(Machine& m, State& s, std::string_view bytes);

// A sequence cut short is dropped, and the next byte starts afresh.
inline void drop_sequence(State& s) { s.parse = State::Parse::Text; }

// The cursor, from 1, as the driver reads it.
inline int cursor_row(const Machine& m) { return m.cursor_row + 1; }
inline int cursor_col(const Machine& m) { return m.cursor_col + 1; }

}  // namespace pc::ansi_sys
