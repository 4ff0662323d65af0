// The packs among artshow's operands, opened for the run: a pack stands for
// its folder (the viewer's directory) when it is the only operand of a
// viewer run, else for the files named after it that it holds, or, when
// none follows, for every art file in it. Messages name those files
// PACK.zip/NAME, never the private folder they were unpacked into.
#pragma once

#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "artshow/pack.h"

namespace artshow::pack_files {

// What makes a file an art file when a pack stands for all of its files.
bool is_art(std::string_view name);

// The packs a run opened; each private folder is removed when this goes,
// and however else the run ends (cli/run_end: a signal, a fault).
struct Opened {
    std::vector<pack::Pack> packs;
    std::map<std::string, std::string> shown;  // a file's path as opened -> how messages name it
    std::list<std::string> dirs;               // the folders as the cleanups read them (never moved)
    std::vector<int> slots;                    // their run_end slots
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened();
};

// Replaces the packs in `operands` by what they stand for (see above);
// `viewer`: the run would show a lone directory operand in the viewer.
// "" or what is wrong, naming the pack; then nothing of it is left.
std::string open(std::vector<std::string>& operands, bool viewer, Opened& opened);

}  // namespace artshow::pack_files
