// What the tests of every module share: scratch directories, golden files and
// reading cells back out of video memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace test_support {

namespace fs = std::filesystem;

// Whole files, byte for byte. write_file makes the parent directories;
// read_file gives "" for a file that is not there.
void write_file(const fs::path& p, std::string_view bytes);
std::string read_file(const fs::path& p);

// Every name under `dir`, at any depth, relative to it.
std::set<std::string> entries(const fs::path& dir);

// Makes `dir` the current directory for as long as it lives.
class CurrentDir {
public:
    explicit CurrentDir(const fs::path& dir);
    ~CurrentDir();
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    fs::path old_;
};

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path path(std::string_view name) const { return path_ / name; }
    void write(std::string_view name, std::string_view bytes = {}) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

private:
    fs::path path_;
};

// A character device of /dev/full's numbers at `path` (every write fails
// "No space left on device"), so that no test writes into the machine's own
// device nodes. "" or why there is none (making one needs root, and a file
// system that allows devices): the test skips with it.
std::string make_full_device(const fs::path& path);

// An archive of our own making, in memory: a zip, or with zip false a tar
// (which holds hard links and fifos).
struct ArchiveEntry {
    std::string name;
    std::string data;
    enum Type { file, folder, symlink, hardlink, fifo } type = file;
};
std::string make_archive(const std::vector<ArchiveEntry>& entries, bool zip = true);

// Descriptor `fd` (standard input or output) opened on `p` with `flags` for
// as long as it lives; then it is what it was before.
class FdFrom {
public:
    FdFrom(int fd, const fs::path& p, int flags);
    ~FdFrom();
    FdFrom(const FdFrom&) = delete;
    FdFrom& operator=(const FdFrom&) = delete;
    bool opened() const { return opened_; }

private:
    int fd_, saved_;
    bool opened_ = false;
};

// A TempDir that is the current directory meanwhile: the programs work on it.
class WorkDir : public TempDir {
public:
    WorkDir() : cwd_(path()) {}

private:
    CurrentDir cwd_;
};

// A fixture whose tests run in `root_/work`, with `root_/outside.txt`
// ("secret") beside it for the tests that try to get out.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { cwd_.reset(); }
    static void put(const fs::path& p, std::string_view body = {}) { write_file(p, body); }
    static std::string get(const fs::path& p) { return read_file(p); }

    TempDir root_dir_;
    fs::path root_ = root_dir_.path();

private:
    std::optional<CurrentDir> cwd_;
};

// Compares `got` with the golden file `tests/<name>`; with VORN_UPDATE_GOLDEN
// set in the environment it rewrites the file instead.
void expect_golden(std::string_view got, std::string_view name);

// The characters of `len` cells from (col, row) on, both from 1, as stored
// (code page 437): of a screen image `columns` wide, or of the current page.
std::string cell_text(std::span<const uint8_t> image, int columns, int col, int row, int len);
std::string cell_text(const pc::Machine& m, int col, int row, int len);

// A picture's pixels as 0xRRGGBB, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    bool operator==(const Pixels&) const = default;
};

// A PNG decoded; 0 x 0 with no pixels when the bytes are no whole picture.
Pixels decode_png(std::string_view bytes);

// "" when `tall` is `plain` stretched by repeating lines: the same width, every
// line of `plain` shown in order, each exactly as it is and never fewer times
// than there; else where it is not.
std::string lines_repeated(const Pixels& plain, const Pixels& tall);
Pixels read_png(const fs::path& p);

// A SAUCE record's fields, as a test sets them.
struct SauceFields {
    std::string version = "00", title = "Night Sky", author = "nb", group = "VoRN", date = "19940606";
    uint32_t size = 4;
    uint8_t data_type = 1, file_type = 1;
    uint16_t width = 80, lines = 25;
    uint8_t comments = 0, flags = 0;
    std::string font = "IBM VGA";
};
// The 128 bytes of the record.
std::string sauce_record(const SauceFields& f);
// The fields changed by `change`.
SauceFields sauce_fields(auto change) {
    SauceFields f;
    change(f);
    return f;
}

// An art file with a SAUCE record: `flags` and `width` as the record gives them.
std::string with_sauce(const std::string& art, uint8_t flags, uint16_t width, const std::string& title);

// Bytes as a C string literal would write them, for failure messages.
std::string escaped(std::string_view bytes);

}  // namespace test_support
