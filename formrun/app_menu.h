// FORMRUN from start to end: script discovery, banner, application menu, and
// the hand-over of the chosen script to the runner.
#pragma once

#include <array>
#include <string>

#include "formrun/script_runner.h"
#include "pc/machine.h"

namespace formrun {

inline constexpr int kMaxScripts = 10;
inline constexpr size_t kTitleWidth = 40;

struct ScriptEntry {
    std::string file_name;  // as the directory search gives it
    std::string title;      // exactly 40 characters
};

struct ScriptList {
    std::array<ScriptEntry, kMaxScripts> entries;
    int count = 0;
};

// Up to ten non-empty "*.VRN" scripts of the current directory, in directory
// order, each with its first line as a 40-character title.
Fault discover(ScriptList& list);

// Banner, menu frame and hint.
Error draw_banner(State& s);
Error draw_menu(State& s, const ScriptList& list, int& selection);

enum class MenuChoice { Quit, Run };
// The menu loop; on Run, `selection` is the chosen entry (1-based).
Fault run_menu(State& s, const ScriptList& list, MenuChoice& choice, int& selection);

// The whole program on the machine; returns its exit code (0, or 255 after
// the error report).
int run(pc::Machine& m);

}  // namespace formrun
