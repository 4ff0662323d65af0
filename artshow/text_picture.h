// `artshow --text OUT FILE`: the whole drawing of FILE as UTF-8 text with SGR
// colours (art/picture_text), drawn as --png draws it: through the
// renderer, the DOS ANSI console driver (--ansi-sys) or on the editors'
// canvas (--canvas).
#pragma once

#include <string>

#include "artshow/request.h"

namespace artshow::text_picture {

// Whether OUT may take the text, before anything is drawn: never the FILE,
// and never a file that holds something else (OUT is -, a device, pipe or
// socket, a new name ending in .txt or .ans, or a file that holds what
// --text writes). "" or what is wrong, a usage error.
std::string out_error(const request::Request& r);

// Draws the request's FILE and writes its text to OUT. Returns the exit
// code: 0, or cli::exit_code::kNoPicture with the reason in `error` (OUT is
// then left as it was). `notes`: what was odd but drawn, lines for the user.
int run(const request::Request& r, std::string& error, std::string* notes);

}  // namespace artshow::text_picture
