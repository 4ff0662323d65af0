// Shared by FORMRUN's program-level tests: a headless machine with the
// program's state on it.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "formrun/display_codes.h"
#include "formrun/runtime/screen_console.h"
#include "host/headless_host.h"
#include "tests/support/support.h"

namespace formapp_test {

struct Rig {
    pc::Machine m;
    host::HeadlessHost host{m};
    formrun::runtime::Screen screen;
    formrun::State state;

    Rig() {
        formrun::runtime::init(screen, m);
        state.screen = &screen;
        host.exhaust_after_us = 50'000;
    }
    std::string row(int r) const {  // one row of the text dump, UTF-8
        std::istringstream in(host.text_dump());
        std::string line;
        for (int i = 0; i < r && std::getline(in, line); ++i) {
        }
        return line;
    }
    uint8_t attr(int col, int row) const { return pc::cell_attr(m, col, row); }
    char ch(int col, int row) const { return static_cast<char>(pc::cell_char(m, col, row)); }
};

}  // namespace formapp_test
