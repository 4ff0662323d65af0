// `artshow --png OUT.png FILE`: FILE drawn by the viewer's renderer at speed 0
// on the headless host, written as a PNG in the window's pixels;
// `artshow --png DIR FILE...`: DIR/NAME.png for each FILE.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/command_line.h"

namespace artshow::picture {

struct Request {
    bool asked = false;               // --png was given
    std::string out;
    std::string file;                 // the art file to draw ("-": standard input)
    std::vector<std::string> files;   // all FILEs given; `file` is the first
    bool into_dir = false;            // OUT is a directory: OUT/NAME.png for each
    bool screen = false;              // --screen: the last screen only
    uint8_t mode = 0;                 // --mode N: mode table entry
    bool mode_given = false;
    bool ice = false;                 // --ice: bit 7 a bright background
    bool sauce = false;               // --sauce: the file's SAUCE record's hints
};

// The request that --png OUT, the FILE operands, --screen and --mode N on
// the command line make. "" or what is wrong.
std::string options(const pc::command_line::Result& args, Request& r);

// Where --png DIR writes FILE's picture: DIR/NAME.png, NAME the file's name
// without its extension (NB-NIGHT.VOR gives DIR/NB-NIGHT.png); "" for a FILE
// without a name.
std::string picture_path(const std::string& dir, const std::string& file);

// Draws and writes the picture. Returns the exit code: 0, or
// pc::exit_code::kNoPicture with the reason in `error` (OUT is then left as
// it was). `notes`: what --sauce could
// not follow, lines for the user.
int run(const Request& r, std::string& error, std::string* notes = nullptr);

// Every FILE of the request, going on past one that fails; what went wrong
// goes to `err`. Returns 0, or pc::exit_code::kNoPicture if any failed.
int run_all(const Request& r, std::FILE* err);

}  // namespace artshow::picture
