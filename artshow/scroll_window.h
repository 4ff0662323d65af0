// Blanking or scrolling a window given in screen coordinates from 1.
#pragma once

#include <cstdint>

namespace artshow::video {

struct Video;

// Scrolls the window (x1,y1)-(x2,y2) up `lines` rows; blanks with attribute 0
// come in, and a line count of its height or more blanks it.
void scroll_window_up(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t lines);

}  // namespace artshow::video
