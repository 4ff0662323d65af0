// Recordings of terminal output in asciinema's asciicast v2 format: a JSON
// header line, then one [time, "o", data] line per piece of output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host::asciicast {

// The header line of a terminal `width` columns by `height` rows, '\n' ended.
std::string header(int width, int height);

// The event line of output `data` (UTF-8) at `at_us` from the start.
std::string output(uint64_t at_us, std::string_view data);

}  // namespace host::asciicast
