// `artshow --gallery OUT PACK|DIR|FILE...`: a static web gallery of the art
// files in OUT: index.html with the FILE_ID.DIZ text and a grid of
// thumbnails, a page for each piece with its full picture and SAUCE fields,
// the pictures under OUT/img/. Opened from the file system, with no server
// and no script; every text that comes from a file is escaped for HTML. The
// pieces are drawn on every core.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "artshow/art_list.h"
#include "artshow/recording.h"
#include "artshow/request.h"
#include "host/window/rasterizer.h"

namespace artshow::gallery {

// Text for HTML: & < > " ' as entities, so it is never markup.
std::string escaped(std::string_view text);

// A thumbnail of the picture `v`: shrunk by a whole factor to at most
// `width` pixels wide, each pixel one of the picture's (no blending), its
// height cut to `max_height`.
host::raster::Image thumbnail(const host::raster::View& v, int width, int max_height);

// The gallery's title: the name of its first operand, without its folders.
std::string title_of(const std::string& operand);

// Writes the gallery of `list` (its title `title`) into r.out. Returns the
// exit code: 0, or cli::exit_code::kNoPicture when a page, picture or
// recording (r.recordings: img/NNN.gif, at most `max_recording` bytes each)
// could not be written (named on `err`); the others are still written.
int write(const request::Request& r, const art_list::List& list, const std::string& title, std::FILE* err,
          uint64_t max_recording = recording::kMaxBytes);

}  // namespace artshow::gallery
