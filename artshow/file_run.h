// `artshow FILE...`: each file drawn in turn as Enter draws the highlighted
// one, a key at its prompt going on to the next; `artshow DIR`: the viewer
// in DIR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "pc/machine.h"

namespace artshow::file_run {

inline constexpr uint32_t kMaxBaud = 1'000'000;

struct Request {
    std::string dir;                 // the one operand, a directory: work there
    std::vector<std::string> files;  // host paths; "-" is standard input
    uint8_t speed = 1;               // --speed L: the viewer's speed level, its start one
    uint32_t baud = 0;               // --baud N: every byte as over an N bps line
    uint8_t mode = 0;                // --mode N, as --png reads it
    bool mode_given = false;
    bool ice = false;  // --ice, --sauce, --ansi-sys as --png reads them
    bool sauce = false;
    bool ansi_sys = false;
};

// --speed L or --baud N, the pace of a drawing (a drawing of FILEs or a
// recording): `speed` a speed level, or `baud` with speed 0. "" or what is wrong.
std::string pace_options(const cli::command_line::Result& args, uint8_t& speed, uint32_t& baud);

// The operands as DIR or FILEs, --speed and --baud. "" or what is wrong.
// With `taken`, the operands are another option's (--png, --record) and left
// alone here.
std::string options(const cli::command_line::Result& args, bool taken, Request& r);

// Draws r.files one after another on `m`. Esc at a prompt ends the run (Esc
// while drawing stops that drawing, as in the viewer). A file that cannot be
// read is named in `report` (lines for standard error) and the run goes on.
// With `sauce`, each file's record sets the iCE colours, the letter width
// and (without --mode) the mode for its own drawing.
// Returns 0, or cli::exit_code::kNoInput when a file could not be read; the
// exit sequence runs in both cases.
int run(pc::Machine& m, const Request& r, std::string& report);

}  // namespace artshow::file_run
