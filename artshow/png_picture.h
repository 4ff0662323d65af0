// `artshow --png OUT.png FILE`: FILE drawn by the viewer's renderer at speed 0
// on the headless host, written as a PNG in the window's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artshow::picture {

struct Request {
    bool asked = false;               // --png was given
    std::string out;
    std::vector<std::string> files;   // exactly one to be drawn
    bool screen = false;              // --screen: the last screen only
    uint8_t mode = 0;                 // --mode N: mode table entry
};

// Takes --png OUT, --screen and --mode N out of `args`, and with --png every
// other argument that is not an option as a file. "" or what is wrong.
std::string take_options(std::vector<std::string>& args, Request& r);

// Draws and writes the picture. Returns the exit code: 0, or 1 with the
// reason in `error` (OUT is then left as it was).
int run(const Request& r, std::string& error);

}  // namespace artshow::picture
