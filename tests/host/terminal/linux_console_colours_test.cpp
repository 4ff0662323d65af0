// The Linux console takes SGR 0, 1 (bold: bright text), 5 (blink), 22 (normal
// intensity), 25 (blink off), 30-37 and 40-47 on every kernel; what the frame renderer sends it must stay in
// that set and show each cell in its own PC colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/terminal/frame_renderer.h"
#include "pc/colour.h"

namespace {

struct Shown {
    char ch;
    uint8_t attr;  // as the console shows it, as a PC attribute byte
};

// Plays the console's SGR state over `out`; every printable ASCII byte is a
// cell shown in the state of the moment. Parameters outside the console's
// set are collected in `unknown`.
std::vector<Shown> play(const std::string& out, std::vector<int>& unknown) {
    std::vector<Shown> shown;
    int fg = 7, bg = 0;
    bool bold = false, blink = false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            if (out[i] > ' ' && out[i] < 0x7F)
                shown.push_back({out[i], uint8_t((blink ? 0x80 : 0) | bg << 4 | (bold ? 8 : 0) | fg)});
            continue;
        }
        if (i + 1 < out.size() && out[i + 1] != '[') {  // ESC 7, ESC 8: two bytes
            ++i;
            continue;
        }
        size_t j = i + 2;  // past "ESC ["
        while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7E)) ++j;
        if (j < out.size() && out[j] == 'm') {
            std::string params = out.substr(i + 2, j - i - 2);
            size_t p = 0;
            do {
                const int v = std::atoi(params.c_str() + p);
                if (v == 0) fg = 7, bg = 0, bold = blink = false;
                else if (v == 1) bold = true;
                else if (v == 5) blink = true;
                else if (v == 22) bold = false;
                else if (v == 25) blink = false;
                else if (v >= 30 && v <= 37) fg = pc::sgr_to_pc(unsigned(v - 30));
                else if (v >= 40 && v <= 47) bg = pc::sgr_to_pc(unsigned(v - 40));
                else unknown.push_back(v);
                p = params.find(';', p);
                if (p != std::string::npos) ++p;
            } while (p != std::string::npos);
        }
        i = j;
    }
    return shown;
}

TEST(LinuxConsole, EveryAttributeShowsInTheConsolesOwnColours) {
    pc::Machine m;
    for (size_t i = 0; i < m.video.size(); i += 2) m.video[i] = ' ', m.video[i + 1] = 0x07;
    const uint8_t attrs[] = {0x07, 0x08, 0x0F, 0x1E, 0x4F, 0x61, 0x70, 0x3C, 0x9F, 0xC2, 0xF8, 0x00};
    for (size_t i = 0; i < std::size(attrs); ++i) {
        m.video[2 * i] = static_cast<uint8_t>('A' + i);
        m.video[2 * i + 1] = attrs[i];
    }
    host::FrameRenderer r;
    host::choose_colours(r, "linux", "truecolor");  // COLORTERM carried in from elsewhere
    std::string out;
    ASSERT_TRUE(host::render_frame(r, m, out));

    std::vector<int> unknown;
    const std::vector<Shown> shown = play(out, unknown);
    EXPECT_TRUE(unknown.empty()) << "first SGR parameter the console lacks: " << unknown.front();
    ASSERT_EQ(shown.size(), std::size(attrs));
    for (size_t i = 0; i < std::size(attrs); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].ch, 'A' + int(i));
        EXPECT_EQ(int(shown[i].attr), int(attrs[i]));
    }
}

TEST(LinuxConsole, ColoursChosenByTermAndColorterm) {
    struct Case {
        const char* term;
        const char* colorterm;
        bool bold, truecolor;
    };
    const Case cases[] = {
        {"linux", nullptr, true, false},          {"linux", "truecolor", true, false},
        {"linux-16color", "24bit", true, false},  {"xterm-256color", "truecolor", false, true},
        {"xterm-256color", "24bit", false, true}, {"xterm-256color", "yes", false, false},
        {nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(none)") + " " + (c.colorterm ? c.colorterm : "(none)"));
        host::FrameRenderer r;
        host::choose_colours(r, c.term, c.colorterm);
        EXPECT_EQ(r.bright_as_bold, c.bold);
        EXPECT_EQ(r.truecolor, c.truecolor);
    }
}

}  // namespace
