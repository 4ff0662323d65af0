// A scratch directory of art files that a test works in: made empty, entered,
// and left and removed at the end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace artshow_test {

class ArtDir {
public:
    ArtDir() {
        char tmpl[] = "/tmp/artshow-test-XXXXXX";
        path_ = mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ArtDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ArtDir(const ArtDir&) = delete;
    ArtDir& operator=(const ArtDir&) = delete;

    void file(const std::string& name, std::string_view content = "x") {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, old_;
};

// A name as a filled 12-character list slot holds it.
inline std::string slot(std::string_view name) {
    std::string s(name);
    if (s.size() < 12) {
        s += '\0';
        s.resize(12, ' ');
    }
    return s;
}

}  // namespace artshow_test
