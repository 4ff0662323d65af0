// The ROM faces in pc/ are what tools/fonts/rom_faces.py derives from the
// outlines of Debian's fonts-pc: re-derived here when the package is there.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kFonts = "/usr/share/fonts/pc";

TEST(RomFaces, AreThePackagesOutlinesPixelForPixel) {
    for (const char* face : {"Px_IBM_VGA8.ttf", "Px_IBM_EGA8.ttf", "Px_IBM_BIOS.ttf"})
        if (!std::filesystem::exists(std::string(kFonts) + "/" + face))
            GTEST_SKIP() << face << " is not installed (fonts-pc, fonts-pc-extra: tools/install-deps --test)";
    const std::string command = std::string(VORN_SOURCE_DIR) + "/tools/fonts/rom_faces.py --check " + kFonts +
                                " " + VORN_SOURCE_DIR + "/pc 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
    const int status = pclose(p);
    EXPECT_EQ(status, 0) << said;
}

}  // namespace
