// Stand-in data until the real fonts and screens are generated.
#include "artshow/data/data.h"

#include "pc/cp437.h"

namespace artshow::data {

namespace {
pc::Font make_font() {
    pc::Font f;
    f.unicode = pc::kCp437;
    return f;
}
ScreenImage blank() {
    ScreenImage s{};
    // A cell is two bytes, character then attribute, so the step of 2 covers the 80 x 25 cells of
    // the 4000 bytes with spaces in attribute 0x07.
    for (size_t i = 0; i < s.size(); i += 2) s[i] = ' ', s[i + 1] = 0x07;
    return s;
}
}  // namespace

// The font is built on the first call, and the reference stays valid until the program ends.
const pc::Font& menu_font() { static const pc::Font f = make_font(); return f; }
const pc::Font& exit_font() { static const pc::Font f = make_font(); return f; }
const ScreenImage& main_screen() { static const ScreenImage s = blank(); return s; }
const ScreenImage& members_screen() { static const ScreenImage s = blank(); return s; }
const ScreenImage& sites_screen() { static const ScreenImage s = blank(); return s; }

}  // namespace artshow::data
