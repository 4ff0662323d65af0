// File names (and other words from outside) made safe to print: a name whose
// bytes a terminal could take as control sequences, or a shell as more than
// one word, is shown as GNU tools show it (ls --quoting-style=shell-escape):
// 'a b', "it's", ''$'\033'']0;X'$'\a'. UTF-8 that a terminal prints is kept;
// control bytes, DEL, C1 controls and bytes that are no UTF-8 are escaped.
#pragma once

#include <string>
#include <string_view>

namespace cli::quote {

enum class Style {
    when_needed,  // a plain name as it is: "artshow: A.ANS: No such file or directory"
    always,       // quoted even when plain: "unexpected argument 'A.VRN'"
};

std::string name(std::string_view s, Style style = Style::when_needed);

}  // namespace cli::quote
