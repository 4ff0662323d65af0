// `artshow --png OUT.png FILE`: FILE drawn by the viewer's renderer at speed 0
// on the headless host, written as a PNG in the window's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/command_line.h"

namespace artshow::picture {

struct Request {
    bool asked = false;               // --png was given
    std::string out;
    std::string file;                 // the art file to draw
    bool screen = false;              // --screen: the last screen only
    uint8_t mode = 0;                 // --mode N: mode table entry
    bool mode_given = false;
    bool ice = false;                 // --ice: bit 7 a bright background
    bool sauce = false;               // --sauce: the file's SAUCE record's hints
};

// The request that --png OUT FILE, --screen and --mode N on the command line
// make. "" or what is wrong.
std::string options(const pc::command_line::Result& args, Request& r);

// Draws and writes the picture. Returns the exit code: 0, or
// pc::exit_code::kNoPicture with the reason in `error` (OUT is then left as
// it was). `notes`: what --sauce could
// not follow, lines for the user.
int run(const Request& r, std::string& error, std::string* notes = nullptr);

}  // namespace artshow::picture
