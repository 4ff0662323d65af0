// Carries out one application script: header check, output file and its
// header, then the keyword lines in order until "END:" or the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formrun/display_codes.h"
#include "formrun/runtime/dos_files.h"
#include "formrun/runtime/errors.h"

namespace formrun {

// A failure that ends the program with the error report: the error and the
// step it happened in (shown as the report's address).
struct Fault {
    Error error = Error::None;
    uint16_t where = 0;
    explicit operator bool() const { return error != Error::None; }
};

// Steps a report can name: the menu's (01xxh, 02xxh) and the runner's (03xxh).
enum Where : uint16_t {
    kAtDiscovery = 0x0100,
    kAtTitle = 0x0110,
    kAtBanner = 0x0200,
    kAtMenu = 0x0210,
    kAtScriptOpen = 0x0300,
    kAtScriptRead = 0x0310,
    kAtOutfile = 0x0320,
    kAtOutWrite = 0x0330,
    kAtAnsi = 0x0340,
    kAtDisplay = 0x0350,
    kAtInput = 0x0360,
    kAtLineEditor = 0x0370,
};

// An application script read as text: a line ends at CR, an LF right after
// that CR is skipped, a bare LF stays in the line, and Ctrl-Z ends the file.
struct ScriptReader {
    runtime::File file;
    std::array<char, 512> buf{};
    size_t pos = 0, len = 0;
    bool ended = false;  // the physical end or a Ctrl-Z was met
};

Error open_script(ScriptReader& r, std::string_view name);
// True when no further line can be read.
Error at_end(ScriptReader& r, bool& end);
// InputPastEndOfFile when called at the end.
Error read_line(ScriptReader& r, std::string& line);
void close_script(ScriptReader& r);

// The message a script with a bad second line ends with.
inline constexpr std::string_view kNoOutfileMessage =
    "@C|15O|11ut|03put |15F|11ile|03name |15N|11o|03t |15D|11efi|03ned |15a|11bo|03rt|08!";

// Runs the script; returns when it ended (its end, "END:", or the abort
// screen of a bad second line). A Fault means the program must report it.
Fault run_script(State& s, std::string_view script_name);

}  // namespace formrun
