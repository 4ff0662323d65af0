// Pictures of the screen as PNG files, drawn by the rasterizer in the window's
// pixels (one pixel per dot, unscaled).
#pragma once

#include <string>
#include <vector>

#include "host/window/rasterizer.h"

namespace host::png {

// A text chunk: a keyword ("Title", "Author") and its UTF-8 text.
struct Text {
    std::string key, value;
};

// Writes the picture of `v` (a screen, or an art picture, in its palette) to
// what `path` names, as host/output_file.h writes any output ("-" is standard
// output). Returns "" or what went wrong.
std::string save(const raster::View& v, const std::string& path, const std::vector<Text>& text = {});

// Writes an image (a thumbnail, say) as an RGB PNG to `path`, as save does.
std::string save_image(const raster::Image& img, const std::string& path);

// Writes the picture under the first free name "<prefix>NNNN.png" (0001 up),
// never replacing a file. Sets `name` to the name used.
std::string save_new(const raster::View& v, const std::string& prefix, std::string& name);

}  // namespace host::png
