#include "host/terminal/asciicast.h"

#include <cstdio>

namespace host::asciicast {

std::string header(int width, int height) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "{\"version\": 2, \"width\": %d, \"height\": %d}\n", width, height);
    return buf;
}

std::string output(uint64_t at_us, std::string_view data) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "[%llu.%06llu, \"o\", \"",
                  static_cast<unsigned long long>(at_us / 1'000'000),
                  static_cast<unsigned long long>(at_us % 1'000'000));
    std::string line = buf;
    line.reserve(line.size() + data.size() + 8);
    for (const char c : data) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (u < 0x20 || u == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            line += buf;
        } else {
            line += c;  // UTF-8 passes as it is
        }
    }
    line += "\"]\n";
    return line;
}

}  // namespace host::asciicast
