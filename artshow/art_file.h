// The art files' bytes as the art/ readers take them, read from the host.
#pragma once

#include <string>
#include <vector>

#include "art/formats.h"
#include "art/sauce.h"
#include "pc/dos_file.h"

namespace artshow::art_file {

// Reads the SAUCE record of the host file `path` (only the file's end):
// "" or what is wrong, in the host's words.
std::string read_sauce(const std::string& path, art::sauce::Result& r);

// What a host file is, and the picture of the formats art/ reads.
struct Art {
    art::Format format = art::Format::ansi;  // ansi (and those read as ANSI): the renderer draws it
    std::string refused;                     // not empty: nothing can be drawn, and why
    art::Picture picture;                    // art::has_reader(format): the art
    std::string text;                        // art::is_translated(format): the ANSI text it stands for
    std::vector<std::string> notes;          // what was odd but drawn
    bool canvas = false;                     // ANSI read into `picture` on the editors' canvas
};

// Whether `load` left the art in a.picture (else the renderer draws it).
inline bool is_picture(const Art& a) { return art::has_reader(a.format) || a.canvas; }

// How ANSI files are read: by the renderer, or with `on` (--canvas) on the
// art editors' canvas, 80 columns wide or with `sauce` as its SAUCE record
// says (whose iCE flag, letter spacing and aspect ratio it then takes).
struct Canvas {
    bool on = false;
    bool sauce = false;
};

// Reads as much of the host file `path` as telling its format takes (its
// first bytes, its SAUCE record, its name), and the whole of it when art/
// reads the format, or reads it on the canvas. "-" is standard input, read
// whole (only on the canvas). "" or what is wrong with reading it, in the
// host's words.
std::string load(const std::string& path, Art& a, Canvas canvas = {});

// What the renderer reads for `a`, a file `load` found to be for the
// renderer: the ANSI text of a PCBoard or Avatar file, from memory; the file
// `path` itself otherwise. "" or what is wrong, in the host's words.
std::string open_for_renderer(const std::string& path, const Art& a, pc::dos::File& in);

// `load` as the drawings take it: "" or one line about `path` for the user
// ("PATH: ..."); `refused` tells a file that cannot be drawn from one that
// cannot be read. The notes go to `notes` as lines "PATH: note". `shown`:
// how the lines name the file, when not as `path` (a file of a pack).
std::string load_named(const std::string& path, Art& a, bool& refused, std::string* notes,
                       const std::string& shown = "", Canvas canvas = {});

}  // namespace artshow::art_file
