// The art files' bytes as the art/ readers take them, read from the host.
#pragma once

#include <string>

#include "art/sauce.h"

namespace artshow::art_file {

// Reads the SAUCE record of the host file `path` (only the file's end):
// "" or what is wrong, in the host's words.
std::string read_sauce(const std::string& path, art::sauce::Result& r);

}  // namespace artshow::art_file
