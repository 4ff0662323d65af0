// The bytes of a drawing's input, read a buffer at a time: a file, the
// keyboard read as DOS reads the console, or either paced as a serial line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "artshow/runtime/text_console.h"
#include "pc/dos_file.h"
#include "pc/machine.h"

namespace artshow::ansi {

inline constexpr size_t kBufferBytes = 64 * 1024;
inline constexpr uint8_t kGuard = 27;  // ends a run of drawn bytes, and a number
inline constexpr size_t kGuardBytes = 8;

// Bytes of the input, read a buffer at a time into buf[pos, len); fill()
// is false at the end and after a failed read (`error` tells which). ESCs
// stand guard from buf[len] on, so scans of runs and numbers need no bounds
// test, and a scan may read a word at a time.
struct Source {
    pc::dos::File file;
    runtime::TextConsole* keyboard = nullptr;  // standard input is the keyboard
    bool at_end = false;
    int error = 0;
    std::unique_ptr<uint8_t[]> buf = std::make_unique_for_overwrite<uint8_t[]>(kBufferBytes + kGuardBytes);
    size_t pos = 0, len = 0;
    // A serial line (baud != 0): the bytes read wait in `line` and are handed
    // out one at a time, each once the clock says it has come down the line.
    pc::Machine* line_clock = nullptr;
    uint32_t baud = 0;
    std::unique_ptr<uint8_t[]> line;
    size_t got = 0, taken = 0;                // bytes of `line` read from the file, handed out
    uint64_t line_start_us = 0, arrived = 0;  // when the line began; bytes handed out so far

    ~Source() { pc::dos::close(file); }

    void serial_line(pc::Machine& m, uint32_t bps) {
        baud = bps;
        line_clock = &m;
        line_start_us = pc::now_us(m);
    }

    // The next buffer's worth; false at the end or on a failed read.
    bool fill();
    void guard() { std::fill_n(buf.get() + len, kGuardBytes, kGuard); }

private:
    bool arrive();
    bool read_line();
};

}  // namespace artshow::ansi
