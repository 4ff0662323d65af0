// What formrun says about itself on the command line: its options (none of
// its own yet) and its keys, for --help.
#pragma once

#include <array>

#include "pc/command_line.h"

namespace formrun {

inline constexpr std::array<pc::command_line::Option, 0> kOptions{};

inline constexpr pc::command_line::Program kProgram{
    "formrun",
    "Runs the questionnaires (*.VRN application scripts) of the current directory.",
    kOptions,
    "  Menu:      Up, Down  move the highlight     Enter  run the script   Esc  quit\n"
    "  Question:  type the answer (up to the field's length), Backspace erases,\n"
    "             Enter or Esc gives it (Esc keeps what was typed)\n"
    "  Error:     any key at \"Hit any key to return to system\"\n"
    "  Ctrl-C is a key like any other; the program ends when its script does.\n",
};

}  // namespace formrun
