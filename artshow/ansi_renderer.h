// Draws an ANSI art file straight into video memory through the cell writer,
// with a delay after each character, then cycles the closing prompt until a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "artshow/video.h"

namespace artshow::ansi {

struct RenderResult {
    int dos_error = 0;   // DOS error of a file that could not be opened or read
    std::string report;  // "Runtime error NNN at LOC.\n" when dos_error != 0
    uint8_t key = 0;     // the key byte that left the prompt (0: an extended key's first)
};

// `name12`: the current file; the characters before the first 0 are the
// name, found in the directory `dir` names ("SUB\\", empty for the current
// one). An empty name reads standard input. `speed`: ms of delay per cell.
// `baud` != 0: the bytes come as over a serial line of that speed, ten bits
// a byte, the machine's clock waiting for each (give speed 0 then).
RenderResult render(video::Video& v, std::string_view name12, uint8_t screen_mode, uint8_t speed,
                    std::string_view dir = {}, uint32_t baud = 0);

// The same drawing from an open descriptor, which stays open (fuzzing,
// benchmarks, pictures, files named on the command line).
RenderResult render_fd(video::Video& v, int fd, uint8_t screen_mode, uint8_t speed, uint32_t baud = 0);

// "Press Any Key To Continue" on the bottom row of the drawing, first in
// `attr`, then its colours cycling until a key comes; returns that key.
RenderResult closing_prompt(video::Video& v, uint8_t attr);

}  // namespace artshow::ansi
