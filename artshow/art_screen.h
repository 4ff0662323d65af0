// An art picture on the screen of a text mode, as FILE drawings, --window and
// the recordings' terminal casts show it: the first mode wide enough, else
// the widest, with what does not fit cut at its right edge.
#pragma once

#include <cstdint>
#include <string>

#include "art/picture.h"
#include "artshow/video.h"
#include "pc/machine.h"

namespace artshow::art_screen {

// The mode table entry the picture is shown in.
uint8_t mode_for(const art::Picture& p);

// What the screen of `mode` leaves out of the picture, a line for the user
// without its end; "" when it shows everything.
std::string cut_note(const art::Picture& p, uint8_t mode);

// Sets `mode` and shows the picture from its top row down, the rows after a
// screenful scrolling the screen up as the renderer's drawings do, `speed`
// ms a cell shown. A key stops the showing (and is left for the prompt).
// The picture's own 8x16 font is loaded as `font`, which must outlive the
// showing; bit 7 as the picture takes it.
void show(video::Video& v, const art::Picture& p, uint8_t mode, uint8_t speed, pc::Font& font);

}  // namespace artshow::art_screen
