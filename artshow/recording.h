// `artshow --record OUT FILE`: FILE drawn by the viewer's renderer (or the DOS
// ANSI console driver, --ansi-sys) on the
// headless host as it played, in virtual time, and written as an animated
// GIF (OUT.gif, the window's pixels) or an asciicast (OUT.cast, the terminal
// host's output); "-" is a GIF on standard output.
#pragma once

#include <cstdint>
#include <string>

#include "artshow/png_picture.h"
#include "cli/command_line.h"
#include "host/window/gif.h"
#include "pc/machine.h"

namespace artshow::recording {

enum class Format : uint8_t { gif, cast };

// The most a recording writes: one that would grow larger is refused as soon
// as it does, and OUT is left as it was.
inline constexpr uint64_t kMaxBytes = uint64_t{256} << 20;

struct Request {
    bool asked = false;  // --record was given
    std::string out;
    std::string file;  // the art file to draw
    Format format = Format::gif;
    uint8_t mode = 0;              // --mode N: mode table entry
    uint8_t speed = 1;             // --speed L: ms of delay per cell
    uint32_t baud = 0;             // --baud N: bytes paced as an N bps line
    uint64_t hold_us = 3'000'000;  // --hold S: the final screen kept this long
    bool mode_given = false;       // --mode was given: --sauce leaves it
    bool ice = false;              // --ice, --sauce, --ansi-sys as --png takes them
    bool sauce = false;
    bool ansi_sys = false;
    uint64_t max_bytes = kMaxBytes;  // tests make it smaller
};

// The request that --record OUT FILE, --speed, --baud and --hold make, with
// what `png` read of the options they share (--mode, --ice, --sauce,
// --ansi-sys). "" or what is wrong.
std::string options(const pc::command_line::Result& args, const picture::Request& png, Request& r);

// Draws and writes the recording. Returns the exit code: 0, or
// pc::exit_code::kNoPicture with the reason in `error` (OUT is then left as
// it was). `notes`: what --sauce could not follow, lines for the user.
int run(const Request& r, std::string& error, std::string* notes = nullptr);

// The window's frames (the VGA's 70 a second, cursor not drawn) of `m`'s
// screen standing still from `from_us` until `to_us`: one when it changed,
// and one at each turn of the blink phase while text blinks.
void gif_still(pc::gif::Animation& a, const pc::Machine& m, uint64_t from_us, uint64_t to_us);

// The final screen from `end_us` on, held `hold_us`. Blinking text is held on
// to the end of a phase where it shows (up to about half a second more), so
// the last frame is the screen as --png --screen draws it. Returns when the
// animation ends.
uint64_t gif_hold(pc::gif::Animation& a, const pc::Machine& m, uint64_t end_us, uint64_t hold_us);

}  // namespace artshow::recording
