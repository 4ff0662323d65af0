// What artshow's command line asks for, read once: which run (the viewer,
// FILEs drawn in turn, pictures, a recording, a SAUCE record printed) and how
// each file is drawn. Pictures, recordings and FILE drawings take the same
// record and draw through the one `draw` below.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "art/picture.h"
#include "artshow/ansi_renderer.h"
#include "artshow/video.h"
#include "artshow/viewer.h"
#include "cli/command_line.h"
#include "host/window/png.h"
#include "pc/dos_file.h"

namespace artshow::request {

// The runs, one bit each, so that an option's rule can name several.
enum Run : uint8_t {
    kViewer = 1,    // no FILE: the main screen, on the current directory or DIR
    kFiles = 2,     // FILE...: each drawn in turn
    kPng = 4,       // --png OUT FILE...
    kRecord = 8,    // --record OUT FILE
    kInfo = 16,     // --info FILE: its SAUCE record; --info PACK|DIR|FILE...: a table of their art
    kGallery = 32,  // --gallery OUT PACK|DIR|FILE...
    kText = 64,     // --text OUT FILE
};

// How one file is drawn, whatever the run.
struct Drawing {
    uint8_t mode = 0;         // --mode N: mode table entry
    bool mode_given = false;  // --sauce leaves a mode given
    bool ice = false;         // --ice: bit 7 a bright background
    bool sauce = false;       // --sauce: the file's SAUCE record's hints
    bool ansi_sys = false;    // --ansi-sys: through the PC's DOS ANSI console driver
    bool canvas = false;      // --canvas: ANSI on the art editors' endless canvas (art/ansi_canvas)
    bool aspect = false;      // --aspect: pictures and the window stretched to 4:3
    uint8_t speed = 1;        // --speed L: ms of delay per cell (pictures: 0)
    uint32_t baud = 0;        // --baud N: every byte as over an N bps line (speed 0 then)
};

enum class Format : uint8_t { gif, cast };  // what --record writes

inline constexpr uint32_t kMaxBaud = 1'000'000;
inline constexpr uint64_t kMaxHoldUs = 600'000'000;

struct Request {
    Run run = kViewer;
    Drawing drawing;
    std::vector<std::string> files;            // the FILE operands; "-" is standard input
    std::string dir;                           // the viewer's DIR, "" for the current one
    std::string out;                           // --png OUT, --record OUT, --text OUT
    bool into_dir = false;                     // --png OUT is a directory: OUT/NAME.png for each FILE
    bool screen = false;                       // --screen: the last screen only
    bool recordings = false;                   // --recordings: --gallery's GIFs of the drawings
    Format format = Format::gif;               // --record's OUT.gif or OUT.cast
    bool truecolor = false;                    // --truecolor: --text in 24-bit colours
    uint64_t hold_us = 3'000'000;              // --hold S: the final screen kept this long
    std::string info;                          // --info's own FILE (also the first of `files`)
    std::string mask{viewer::kDefaultMask};    // --mask MASK: the viewer's first file mask
    std::map<std::string, std::string> shown;  // a FILE opened from a pack -> PACK.zip/NAME
};

// How messages name FILE `path`: "standard input" for "-", PACK.zip/NAME
// for a file of a pack, quoted where it needs to be.
std::string shown(const Request& r, const std::string& path);

// Reads the command line into `r`. "" or what is wrong, one line. Of the
// window host's options (--window, --scale) it checks the runs they go
// with; the host reads them.
std::string parse(const cli::command_line::Result& args, Request& r);

// What --sauce takes from FILE's SAUCE record (`file` of `r`) into `d`: its iCE flag, its
// legacy aspect ratio, its width (the mode, unless given); and returns its letter spacing and the PNG
// text. `notes`: what could not be followed, lines for the user. A file
// without a record, or one that cannot be read, changes nothing.
struct Hints {
    int dots = 0;  // 8 or 9; 0: the mode's own
    std::vector<host::png::Text> text;
};
Hints follow_sauce(const Request& r, const std::string& file, Drawing& d, std::string* notes);

// Whether art picture `p` is shown stretched to its 4:3 screen: --aspect, or
// its SAUCE record's legacy aspect ratio under --sauce.
inline bool stretched(const Drawing& d, const art::Picture& p) {
    return d.aspect || (d.sauce && p.legacy_aspect);
}

// Draws the open file `in` (null: standard input as the renderer reads it,
// the keyboard when it is the terminal) on `v` as `d` says: through the
// renderer or the DOS ANSI console driver, in d.mode at d.speed or d.baud.
// With v.scrolled_off set it is a picture: no keys, no closing prompt, the
// rows that scroll off kept there; otherwise the drawing's keys work and the
// prompt waits for a key.
ansi::RenderResult draw(video::Video& v, pc::dos::File* in, const Drawing& d);

}  // namespace artshow::request
