// What artshow says about itself on the command line: its options and its
// keys, for --help.
#pragma once

#include <array>

#include "host/command_line.h"
#include "host/window/window_host.h"

namespace artshow {

inline constexpr auto kOptions = pc::command_line::join(pc::kWindowOptions, std::to_array<pc::command_line::Option>({
    {"--png", "OUT FILE", "draw FILE at full speed and write the drawing as the PNG picture OUT"},
    {"--screen", "", "with --png: only the last screen, not the whole drawing"},
    {"--mode", "N", "with --png or --record: draw in screen mode N of the mode table (0-6, default 0)"},
    {"--ice", "", "with --png or --window: attribute bit 7 is a bright background, nothing blinks"},
    {"--sauce", "", "with --png: follow FILE's SAUCE record (iCE colours, letter spacing, width)"},
    {"--ansi-sys", "", "with --png: draw through the DOS ANSI console driver, as ANSI.SYS showed art"},
    {"--info", "FILE", "print the SAUCE record of FILE and exit"},
    {"--record", "OUT FILE", "write the drawing of FILE as it played: OUT.gif (animated) or OUT.cast (asciinema)"},
    {"--speed", "L", "with --record: speed level L, ms of delay per character (0-4, default 1)"},
    {"--baud", "N", "with --record: FILE's bytes come as over an N bps line instead"},
    {"--hold", "S", "with --record: keep the final screen S seconds (default 3)"},
}));
static_assert(kOptions.size() == 13);

inline constexpr pc::command_line::Program kProgram{
    "artshow",
    "Shows the ANSI art files of the current directory (file mask *.VoR at start).",
    kOptions,
    "  Main screen:  Up, Down, PgUp, PgDn  move the highlight\n"
    "                Left, Right           slower, faster drawing\n"
    "                Tab                   the next screen mode to draw in\n"
    "                Space                 type a new file mask (Enter ends it)\n"
    "                Enter                 draw the highlighted file\n"
    "                F1, F2                the members, the sites screen\n"
    "                Esc, Ctrl-C, Alt-X    quit\n"
    "  Drawing:      P                     pause (any key goes on)\n"
    "                Esc                   stop\n"
    "                any key               back, at \"Press Any Key To Continue\"\n"
    "  F1, F2:       Esc or the same key   close the screen\n",
};

}  // namespace artshow
