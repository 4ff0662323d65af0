// The art files' bytes as the art/ readers take them, read from the host.
#pragma once

#include <string>
#include <vector>

#include "art/picture.h"
#include "art/sauce.h"

namespace artshow::art_file {

// Reads the SAUCE record of the host file `path` (only the file's end):
// "" or what is wrong, in the host's words.
std::string read_sauce(const std::string& path, art::sauce::Result& r);

// The ANSI file `path` ("-": standard input) on the art editors' canvas
// (--canvas): 80 columns, or with `sauce` the width of its SAUCE record,
// whose iCE flag, letter spacing and aspect ratio the picture then takes.
// "" or what is wrong (it cannot be read, or it is too tall), naming
// nothing; `notes`: what was odd but drawn.
std::string load_canvas(const std::string& path, bool sauce, art::Picture& p,
                        std::vector<std::string>& notes);

}  // namespace artshow::art_file
