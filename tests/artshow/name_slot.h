// A file name as a filled 12-character list slot holds it.
#pragma once

#include <string>
#include <string_view>

namespace artshow_test {

inline std::string slot(std::string_view name) {
    std::string s(name);
    if (s.size() < 12) {
        s += '\0';
        s.resize(12, ' ');
    }
    return s;
}

}  // namespace artshow_test
