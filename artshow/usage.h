// What artshow says about itself on the command line: its options and its
// keys, for --help.
#pragma once

#include <array>

#include "cli/command_line.h"
#include "host/window/window_host.h"

namespace artshow {

// clang-format off
inline constexpr auto kOptions = cli::command_line::join(host::kWindowOptions, std::to_array<cli::command_line::Option>({
    {"--png", "OUT", "draw FILE at full speed and write the drawing as the PNG picture OUT, "
                     "or as OUT/NAME.png for each FILE NAME.EXT when OUT is a directory"},
    {"--screen", "", "with --png: only the last screen, not the whole drawing"},
    {"--mode", "N", "with --png, --record, --text or FILEs: draw in screen mode N of the mode table (0-6, default 0)"},
    {"--speed", "L", "with FILEs or --record: the delay per character, level L of the speed field (0 none, "
                     "1 the start: 1 ms, up to 4: 4 ms)"},
    {"--baud", "N", "with FILEs or --record: every byte comes as over an N bps line (10 bits a byte)"},
    {"--ice", "", "attribute bit 7 is a bright background, nothing blinks"},
    {"--sauce", "", "with --png, --record, --text or FILEs: follow each FILE's SAUCE record (iCE colours, "
                    "letter spacing, aspect ratio, width)"},
    {"--ansi-sys", "", "with --png, --record, --text or FILEs: draw through the DOS ANSI console driver, "
                       "as ANSI.SYS showed art"},
    {"--aspect", "", "with --png, --record or FILEs in --window: stretch the picture to the 4:3 screen it was "
                     "drawn on (400 lines shown as 540), lines repeated, never blurred"},
    {"--canvas", "", "with --png, --record, --text or FILEs: draw ANSI as the art editors show it, on an "
                     "endless black canvas 80 columns wide (or as SAUCE says, with --sauce), a line feed "
                     "alone a new line"},
    {"--text", "OUT", "write the whole drawing of FILE as UTF-8 text with SGR colours to OUT (.txt or .ans, "
                      "or -), a line a row, for cat to show on any terminal"},
    {"--truecolor", "", "with --text: 24-bit colours, as the picture has them, instead of the 16"},
    {"--info", "FILE", "print the SAUCE record of FILE and exit; with a PACK, a DIR or more FILEs after it, "
                       "a table of their art files (FILE_ID.DIZ first)"},
    {"--gallery", "OUT", "write a web gallery of the art files of the PACKs, DIRs and FILEs into the directory OUT: "
                         "index.html, a page for each, the pictures"},
    {"--record", "OUT", "write the drawing of FILE as it played: OUT.gif (animated), OUT.cast (asciinema) or - (a GIF)"},
    {"--hold", "S", "with --record: keep the final screen S seconds (default 3)"},
    {"--mask", "MASK", "the viewer's file mask at start, instead of *.VoR (12 characters at most, "
                       "as Space takes it)"},
}));
// clang-format on
static_assert(kOptions.size() == 19);

inline constexpr cli::command_line::Program kProgram{
    "artshow",
    "Shows the ANSI art files of DIR or the current directory (file mask *.VoR at\n"
    "start, or MASK); with FILEs, draws each in turn.",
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
    "  F1, F2:       Esc or the same key   close the screen\n"
    "  FILEs:        Esc                   stop the drawing; at the prompt, end\n"
    "                Ctrl-C                end the run at once (exit status 130)\n",
    "[DIR | FILE...]",
};

}  // namespace artshow
