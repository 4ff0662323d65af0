// What formrun says about itself on the command line: its options and its
// keys, for --help.
#pragma once

#include "cli/command_line.h"
#include "host/window/window_host.h"

namespace formrun {

inline constexpr auto kOptions = host::kWindowOptions;  // no options of its own

inline constexpr cli::command_line::Program kProgram{
    "formrun",
    "Runs the questionnaires (*.VRN scripts) of DIR or the current directory.",
    kOptions,
    "  Menu:      Up, Down    move the highlight\n"
    "             Enter       run the highlighted script\n"
    "             Esc         quit\n"
    "  Question:  characters  the answer, up to the field's length\n"
    "             Backspace   erase the last character\n"
    "             Enter, Esc  give the answer (Esc keeps what was typed)\n"
    "  Error:     any key     end, at \"Hit any key to return to system\"\n"
    "  Ctrl-C is a key like any other here, not an interrupt.\n",
    "[DIR]",
};

}  // namespace formrun
