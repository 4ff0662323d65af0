// Shared by FORMRUN's program-level tests: a fresh temporary directory as the
// current directory, and a headless machine with the program's state on it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "formrun/console/screen_console.h"
#include "formrun/display_codes.h"
#include "pc/headless_host.h"

namespace formapp_test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "formrun-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, std::string_view bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_, old_;
};

struct Rig {
    pc::Machine m;
    pc::HeadlessHost host{m};
    formrun::console::Screen screen;
    formrun::State state;

    Rig() {
        formrun::console::init(screen, m);
        state.screen = &screen;
        host.exhaust_after_us = 50'000;
    }
    std::string row(int r) const {   // one row of the text dump, UTF-8
        std::istringstream in(host.text_dump());
        std::string line;
        for (int i = 0; i < r && std::getline(in, line); ++i) {}
        return line;
    }
    uint8_t attr(int col, int row) const { return pc::cell_attr(m, col, row); }
    char ch(int col, int row) const { return static_cast<char>(pc::cell_char(m, col, row)); }
};

// Compares a screen dump with a golden file under tests/formrun/golden; with
// VORN_UPDATE_GOLDEN set in the environment it rewrites the file instead.
inline void expect_golden(const std::string& dump, const std::string& name) {
    const std::filesystem::path p =
        std::filesystem::path(VORN_SOURCE_DIR) / "tests/formrun/golden" / name;
    if (std::getenv("VORN_UPDATE_GOLDEN")) {
        std::ofstream(p, std::ios::binary) << dump;
        return;
    }
    std::ifstream in(p, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << p;
    const std::string want{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(dump, want) << "screen differs from " << p;
}

}  // namespace formapp_test
