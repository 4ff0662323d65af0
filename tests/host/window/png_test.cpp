// The PNG writer: whole pictures through the output file rules (tested with
// host/output_file), and a failed write is reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/window/png.h"
#include "pc/rom_font.h"
#include "tests/support/support.h"

namespace {

using test_support::entries;

namespace fs = std::filesystem;
namespace png = host::png;

// A picture of `rows` rows of "A" in every colour.
struct Picture {
    std::vector<uint8_t> cells;
    host::raster::View view;
    explicit Picture(int rows) : cells(size_t(rows) * 160) {
        for (size_t i = 0; i < cells.size(); i += 2) cells[i] = 'A', cells[i + 1] = uint8_t(i / 2 % 128);
        view.cells = cells.data();
        view.rows = rows;
        view.font = &pc::rom_font();
    }
};

// Width and height of PNG bytes, 0 x 0 when they are no whole picture.
std::pair<int, int> size_of(const std::string& bytes) {
    const test_support::Pixels p = test_support::decode_png(bytes);
    return {p.width, p.height};
}

// Standard output, pointed at `fd` while `save` runs.
std::string save_to_stdout(int fd, const host::raster::View& v) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(fd, 1);
    const std::string e = png::save(v, "-");
    ::dup2(saved, 1);
    ::close(saved);
    return e;
}

TEST(Png, SaveWritesAWholePictureOrSaysWhyNot) {
    test_support::WorkDir dir;
    const Picture pic(2);
    dir.write("out.png", "precious");
    EXPECT_EQ(png::save(pic.view, "out.png"), "");
    EXPECT_EQ(size_of(dir.read("out.png")), std::make_pair(720, 32));

    const int file = ::open("x.png", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    EXPECT_EQ(save_to_stdout(file, pic.view), "");
    ::close(file);
    EXPECT_EQ(size_of(dir.read("x.png")), std::make_pair(720, 32));

    host::raster::View empty = pic.view;
    empty.rows = 0;
    EXPECT_EQ(png::save(empty, "none.png"), "nothing to draw");
    if (std::string why = test_support::make_full_device("full"); why.empty()) {
        EXPECT_EQ(png::save(pic.view, "full"), "No space left on device");
        EXPECT_EQ(std::filesystem::symlink_status("full").type(), std::filesystem::file_type::character);
        std::filesystem::remove("full");
    } else {
        std::printf("[ SKIPPED  ] a full device: %s\n", why.c_str());
    }
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"out.png", "x.png"}));
}

TEST(Png, EachColourIsTheVgaPalettes) {
    // The VGA's default text colours, 0 to 15.
    constexpr uint32_t kWant[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    Picture pic(1);
    for (int c = 0; c < 80; ++c)
        pic.cells[2 * c] = 0xDB, pic.cells[2 * c + 1] = uint8_t(c % 16);  // full blocks
    test_support::WorkDir dir;
    ASSERT_EQ(png::save(pic.view, "out.png"), "");
    const test_support::Pixels px = test_support::read_png(dir.path("out.png"));
    ASSERT_EQ(px.width, 720);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(px.at(9 * c + 4, 8), kWant[c]) << "colour " << c;  // the middle of cell c
}

TEST(Png, PrintScreenTakesTheNextFreeName) {
    const Picture pic(1);
    test_support::WorkDir dir;
    dir.write("shot-0002.png", "keep");
    std::string first, second;
    EXPECT_EQ(png::save_new(pic.view, "shot-", first), "");
    EXPECT_EQ(png::save_new(pic.view, "shot-", second), "");
    EXPECT_EQ(first, "shot-0001.png");
    EXPECT_EQ(second, "shot-0003.png");
    EXPECT_EQ(dir.read("shot-0002.png"), "keep");
    EXPECT_EQ(size_of(dir.read("shot-0003.png")), std::make_pair(720, 16));
    EXPECT_EQ(entries(dir.path()),
              (std::set<std::string>{"shot-0001.png", "shot-0002.png", "shot-0003.png"}));
}

}  // namespace
