// `artshow --png OUT.png FILE`: FILE drawn by the viewer's renderer at speed 0
// on the headless host, written as a PNG in the window's pixels;
// `artshow --png DIR FILE...`: DIR/NAME.png for each FILE.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "art/picture.h"
#include "artshow/ansi_renderer.h"
#include "artshow/art_file.h"
#include "artshow/request.h"
#include "artshow/runtime/text_console.h"
#include "artshow/video.h"
#include "host/headless_host.h"
#include "host/window/png.h"
#include "host/window/rasterizer.h"
#include "pc/dos_file.h"

namespace artshow::picture {

// What a drawing on the headless host leaves: the viewer's console and video
// state, and the rows the cell writer scrolled off the top.
struct Drawing {
    runtime::TextConsole con;
    video::Video v;
    // False: no rows kept (the last screen alone, a recording), and no end
    // for a drawing taller than a picture may be.
    bool keep_rows = true;
    std::vector<uint8_t> scrolled_off;
};

// Sets `d` up on `host` as pictures and recordings draw: no keys come, and
// key tests cost no time.
void set_up(host::HeadlessHost& host, pc::Machine& m, Drawing& d);

// Draws the open file `in` on `host` as pictures and recordings do, as `dr`
// says: no keys, key tests that cost no time, and no closing prompt.
ansi::RenderResult draw(host::HeadlessHost& host, pc::Machine& m, pc::dos::File& in,
                        const request::Drawing& dr, Drawing& d);

// How messages name OUT: quoted, "-" as standard output (FILEs: request::shown).
std::string shown_out(const std::string& out);

// Opens FILE to draw, "-" standard input; what art_file::load found of it
// (`art`: a PCBoard or Avatar file is drawn as its ANSI). "" or what is
// wrong, naming FILE.
std::string open_file(const request::Request& r, const std::string& file, const art_file::Art& art,
                      pc::dos::File& in);

// Whether OUT may take the pictures of the request, before anything is
// drawn: never one of the FILEs, and never a file that holds something else
// (OUT is -, a directory, a device, pipe or socket, a name ending in .png or
// a PNG file). "" or what is wrong, a usage error.
std::string out_error(const request::Request& r);

// A file drawn as --png draws it, on a machine of its own: a picture of a
// format art/ reads (`picture`: art.picture), or the renderer's drawing;
// `view` shows either (the whole drawing, or the last screen with
// --screen), its cells kept in `art`, `d` or the machine.
struct Drawn {
    pc::Machine m;
    host::HeadlessHost host{m};
    Drawing d;
    request::Hints hints;
    art_file::Art art;
    bool picture = false;
    host::raster::View view;
};
// "" or what went wrong, naming the file; `code` then has the exit code
// (kNoInput for a file that cannot be drawn, else kNoPicture). `notes`: what
// --sauce could not follow.
std::string draw_file(const request::Request& r, const std::string& path, Drawn& out,
                      std::string* notes = nullptr, int* code = nullptr);
// Writes the picture of `d` to `path`: "" or what went wrong.
std::string save(const Drawn& d, const std::string& path);

// Where --png DIR writes FILE's picture: DIR/NAME.png, NAME the file's name
// without its extension (NB-NIGHT.VOR gives DIR/NB-NIGHT.png); "" for a FILE
// without a name.
std::string picture_path(const std::string& dir, const std::string& file);

// Draws `file` and writes its picture to `out`. Returns the exit code: 0, or
// cli::exit_code::kNoPicture with the reason in `error` (`out` is then left as
// it was). `notes`: what --sauce could not follow, lines for the user.
int run(const request::Request& r, const std::string& file, const std::string& out, std::string& error,
        std::string* notes = nullptr);

// Every FILE of the request, going on past one that fails; what went wrong
// goes to `err`. Returns 0, or the first failure's exit code: cli::exit_code::kNoPicture, or
// kNoInput for a file that cannot be drawn (a zip archive, a damaged XBIN).
int run_all(const request::Request& r, std::FILE* err);

}  // namespace artshow::picture
