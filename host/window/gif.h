// Animated GIF pictures of the screen in the rasterizer's pixels and the VGA
// palette. Each frame holds only the rectangle of cells that changed; frame
// times are the GIF's hundredths of a second, rounded without drift.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window/rasterizer.h"

struct GifFileType;

namespace host::gif {

// Browsers play a frame shorter than this at 10 cs: such frames are merged
// into the next one.
inline constexpr int kMinDelayCs = 2;
// The largest delay a frame can hold; longer stills are split.
inline constexpr int kMaxDelayCs = 65535;

struct Shot {
    std::vector<uint8_t> cells;  // as View::cells, columns * rows cells
    int columns = 0, rows = 0;
    const pc::Font* font = nullptr;
    int cell_height = 16;
    raster::Phase phase;
    bool ice = false;  // as View::ice, View::dots, View::aspect
    int dots = 0;
    bool aspect = false;
    int screen_lines = 400;
    uint64_t start_cs = 0;
};

struct Animation {
    GifFileType* gif = nullptr;
    std::string error;  // the first thing that went wrong
    bool has_pending = false;
    Shot pending;  // shown from its start; its end not yet known
    bool has_shown = false;
    Shot shown;                      // what the frames written so far leave on the canvas
    std::vector<uint8_t> band;       // pixels of the rows being written
    std::vector<uint8_t> stretched;  // the same, lines repeated as shown
    int frames = 0;                  // frames written
    int fd = -1;
    std::string out;     // bytes not yet written to fd
    uint64_t bytes = 0;  // the GIF's size so far, written or not
};

// Starts an endlessly looping GIF on `fd`, which the animation then owns
// (finish or abandon closes it). The screen's size comes with its first frame.
std::string open(Animation& a, int fd);

// The screen `v` shows from `at_us` on (the cursor is not drawn). Times never
// go back.
void frame(Animation& a, const raster::View& v, uint64_t at_us);

// The tallest picture a GIF holds (its sizes are 16 bits).
inline constexpr int kMaxLines = 65535;

// An art picture's view, whole (at any width, in its font and palette, as
// stretched), as the animation's only frame, held `hold_us`; then finish.
void picture(Animation& a, const raster::View& v, uint64_t hold_us);

// The last frame lasts until `end_us` (at least kMinDelayCs); writes the
// rest and closes. "" or the first error.
std::string finish(Animation& a, uint64_t end_us);

// Closes without finishing (after an error elsewhere).
void abandon(Animation& a);

}  // namespace host::gif
