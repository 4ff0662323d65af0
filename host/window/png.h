// Pictures of the screen as PNG files, drawn by the rasterizer in the window's
// pixels (one pixel per dot, unscaled).
#pragma once

#include <string>
#include <vector>

#include "host/window/rasterizer.h"

namespace pc::png {

// A text chunk: a keyword ("Title", "Author") and its UTF-8 text.
struct Text {
    std::string key, value;
};

// Writes the picture of `v` to what `path` names. "-" is standard output. A
// plain file (or a new name) is replaced whole or not at all: the picture is
// written to an unnamed file in its directory and then takes the name. A
// symbolic link is followed and its target replaced so. An existing node
// that is no plain file (a device, a pipe, a socket) is written in place;
// a terminal is refused. Nothing else is created, and a SIGINT, SIGTERM or
// SIGHUP meanwhile leaves nothing behind. Returns "" or what went wrong.
std::string save(const raster::View& v, const std::string& path, const std::vector<Text>& text = {});

// Writes the picture under the first free name "<prefix>NNNN.png" (0001 up),
// never replacing a file. Sets `name` to the name used.
std::string save_new(const raster::View& v, const std::string& prefix, std::string& name);

// Tests: write through a named temporary file, as on a filesystem that has no
// unnamed ones (O_TMPFILE).
void use_named_temp_files(bool named);

}  // namespace pc::png
