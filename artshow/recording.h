// `artshow --record OUT FILE`: FILE drawn by the viewer's renderer (or the DOS
// ANSI console driver, --ansi-sys) on the
// headless host as it played, in virtual time, and written as an animated
// GIF (OUT.gif, the window's pixels) or an asciicast (OUT.cast, the terminal
// host's output); "-" is a GIF on standard output.
#pragma once

#include <cstdint>
#include <string>

#include "artshow/request.h"
#include "host/window/gif.h"
#include "pc/machine.h"

namespace artshow::recording {

// The most a recording writes: one that would grow larger is refused as soon
// as it does, and OUT is left as it was.
inline constexpr uint64_t kMaxBytes = uint64_t{256} << 20;

// Draws and writes the recording, at most `max_bytes` of it (tests make it
// smaller). Returns the exit code: 0, or cli::exit_code::kNoPicture with the
// reason in `error` (OUT is then left as it was). `notes`: what --sauce
// could not follow, lines for the user.
int run(const request::Request& r, std::string& error, std::string* notes = nullptr,
        uint64_t max_bytes = kMaxBytes);

// The window's frames (the VGA's 70 a second, cursor not drawn) of `m`'s
// screen standing still from `from_us` until `to_us`: one when it changed,
// and one at each turn of the blink phase while text blinks.
void gif_still(host::gif::Animation& a, const pc::Machine& m, uint64_t from_us, uint64_t to_us);

// The final screen from `end_us` on, held `hold_us`. Blinking text is held on
// to the end of a phase where it shows (up to about half a second more), so
// the last frame is the screen as --png --screen draws it. Returns when the
// animation ends.
uint64_t gif_hold(host::gif::Animation& a, const pc::Machine& m, uint64_t end_us, uint64_t hold_us);

}  // namespace artshow::recording
