/*
 * Turns corners counted from 1 into rows and columns from 0, row first, for the BIOS scroll; a
 * corner of 0 would wrap to 255.
 */
#include "artshow/scroll_window.h"

#include "artshow/console/bios_video.h"
#include "artshow/video.h"

namespace artshow::video {

void scroll_window_up(Video& v, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t lines) {
    console::bios::scroll_up(*v.m, lines, 0, static_cast<uint8_t>(y1 - 1),
                             static_cast<uint8_t>(x1 - 1), static_cast<uint8_t>(y2 - 1),
                             static_cast<uint8_t>(x2 - 1), v.bios_log);
}

}  // namespace artshow::video
