// `artshow --png OUT.png FILE`: FILE drawn by the viewer's renderer at speed 0
// on the headless host, written as a PNG in the window's pixels;
// `artshow --png DIR FILE...`: DIR/NAME.png for each FILE.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "artshow/ansi_renderer.h"
#include "artshow/ansi_sys_drawing.h"
#include "artshow/runtime/text_console.h"
#include "artshow/video.h"
#include "cli/command_line.h"
#include "host/headless_host.h"
#include "host/window/png.h"
#include "pc/ansi_sys.h"
#include "pc/dos_file.h"

namespace artshow::picture {

struct Request {
    bool asked = false;  // --png was given
    std::string out;
    std::string file;                // the art file to draw ("-": standard input)
    std::vector<std::string> files;  // all FILEs given; `file` is the first
    bool into_dir = false;           // OUT is a directory: OUT/NAME.png for each
    bool screen = false;             // --screen: the last screen only
    uint8_t mode = 0;                // --mode N: mode table entry
    bool mode_given = false;
    bool ice = false;       // --ice: bit 7 a bright background
    bool sauce = false;     // --sauce: the file's SAUCE record's hints
    bool ansi_sys = false;  // --ansi-sys: through the PC's DOS ANSI console driver
};

// What --sauce takes from FILE's SAUCE record: its iCE flag (sets `ice`), its
// width (sets `mode` unless `mode_given`), its letter spacing and the PNG
// text. `notes`: what could not be followed, lines for the user. A file
// without a record, or one that cannot be read, changes nothing.
struct Hints {
    int dots = 0;  // 8 or 9; 0: the mode's own
    std::vector<pc::png::Text> text;
};
Hints follow_sauce(const std::string& file, bool mode_given, uint8_t& mode, bool& ice, std::string* notes);

// The request that --png OUT, the FILE operands, --screen and --mode N on
// the command line make. "" or what is wrong.
std::string options(const pc::command_line::Result& args, Request& r);

// What a drawing on the headless host leaves: the viewer's console and video
// state, and the rows the cell writer scrolled off the top.
struct Drawing {
    runtime::TextConsole con;
    video::Video v;
    // False: no rows kept (the last screen alone, a recording), and no end
    // for a drawing taller than a picture may be.
    bool keep_rows = true;
    std::vector<uint8_t> scrolled_off;
    pc::ansi_sys::State driver;  // --ansi-sys: the DOS ANSI console driver's
};

// Draws the open file `fd` on `host` as the pictures do: no keys, key tests
// that cost no time, and no closing prompt. `speed` and `baud` as
// ansi::render_fd takes them.
ansi::RenderResult draw(pc::HeadlessHost& host, pc::Machine& m, int fd, uint8_t mode, uint8_t speed,
                        uint32_t baud, Drawing& d);

// The same through the DOS ANSI console driver instead of the renderer
// (--ansi-sys): mode table entry `mode` set, then FILE from the top left,
// paced by `pace`. Returns 0 or the DOS error of a failed read.
int draw_ansi_sys(pc::HeadlessHost& host, pc::Machine& m, pc::dos::File& in, uint8_t mode,
                  const ansi_sys_drawing::Pace& pace, Drawing& d);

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
