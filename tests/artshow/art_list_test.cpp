// The art files of packs, directories and FILEs as --info's table shows
// them: long names, formats, sizes and SAUCE fields, FILE_ID.DIZ first, and
// nothing from a file that a terminal would take as a control.
#include "artshow/art_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace art_list = artshow::art_list;

namespace {

// `art` with a SAUCE record of these fields (code page 437 bytes) and size.
std::string sauced(const std::string& art, const std::string& title, const std::string& author,
                   const std::string& group, uint16_t columns, uint16_t lines) {
    std::string f = test_support::with_sauce(art, 0, columns, title);
    const size_t rec = f.size() - 128;
    auto put = [&](size_t at, std::string s, size_t n) {
        s.resize(n, ' ');
        f.replace(rec + at, n, s);
    };
    put(42, author, 20);
    put(62, group, 20);
    f[rec + 98] = char(lines & 0xFF), f[rec + 99] = char(lines >> 8);
    return f;
}

// The table's line that starts with `name`, "" when none.
std::string line_of(const std::string& table, const std::string& name) {
    for (size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1)
        if (table.compare(at, name.size(), name) == 0) return table.substr(at, end - at);
    return "";
}

bool harmless_bytes(const std::string& text) {
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) return false;
    return text.find("\xc2\x9b") == std::string::npos;  // CSI as a C1 control
}

TEST(ArtList, HostTextIsMadeHarmless) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"WZ - Owl.ans", "WZ - Owl.ans"},
        {"caf\xc3\xa9.ans", "caf\xc3\xa9.ans"},                            // UTF-8 stays
        {"\x1b]0;owned\x07.ans", "\xe2\x86\x90]0;owned\xe2\x80\xa2.ans"},  // ESC, BEL as their glyphs
        {"\x9b"
         "31m.ans",
         "\xc2\xa2"
         "31m.ans"},  // a byte that is no UTF-8: its code page 437 glyph
        {"no\xc2\xa0"
         "break",
         "no\xc2\xa0"
         "break"},  // U+00A0, the first past the C1 controls
        {"\xc2\x9b"
         "31m",
         "?31m"},  // C1 in UTF-8
        {"a\x7f", "a\xe2\x8c\x82"},
    };
    for (const Case& c : cases) EXPECT_EQ(art_list::harmless(c.in), c.out) << c.in;
}

TEST(ArtList, TheTableOfADirectory) {
    test_support::TempDir dir;
    dir.write("FILE_ID.DIZ",
              "\x1b[1;33mA\x1b[3CPACK\r\nof art\r\n\x1a"
              "after the end");
    dir.write("Long Name.ans", sauced("\x1b[31mart", "Title", "Author", "Group", 132, 40));
    dir.write("small.xb", std::string("XBIN\x1a\x50\x00\x07\x00\x00", 10));
    dir.write("tall.xb", std::string("XBIN\x1a\x50\x00\x2c\x01\x00", 10));  // 300 rows
    dir.write("cells.bin", std::string(160 * 2 * 3, '\x1f'));               // 160 columns by default
    dir.write("plain.asc", "one\r\ntwo\r\nthree\r\n");
    dir.write("logo.png", "\x89PNG");
    art_list::List list;
    artshow::request::Request r;
    ASSERT_EQ(art_list::collect(r, {dir.path().string()}, list), "");
    const std::string t = art_list::table(list);
    const std::string d = dir.path().string();
    EXPECT_EQ(t.substr(0, t.find("NAME")), d + "/FILE_ID.DIZ:\nA   PACK\nof art\n\n");
    EXPECT_EQ(line_of(t, "NAME").substr(0, 4), "NAME");
    const std::string sized = line_of(t, d + "/Long Name.ans");
    for (const char* cell : {"ANSi", "132x40", "Title", "Author", "Group", "1994-06-06"})
        EXPECT_NE(sized.find(cell), std::string::npos) << cell << " in " << sized;
    EXPECT_NE(line_of(t, d + "/small.xb").find("XBin"), std::string::npos);
    EXPECT_NE(line_of(t, d + "/small.xb").find("80x7"), std::string::npos) << "its own header's size";
    EXPECT_NE(line_of(t, d + "/tall.xb").find("80x300"), std::string::npos);
    EXPECT_NE(line_of(t, d + "/cells.bin").find("160x3"), std::string::npos) << "two bytes a cell";
    EXPECT_NE(line_of(t, d + "/plain.asc").find("80x3"), std::string::npos) << "drawn, with no record";
    EXPECT_EQ(line_of(t, d + "/logo.png"), "") << "no art";
    EXPECT_EQ(list.pieces.size(), 5u);
}

// Hostile names and SAUCE fields: whatever the bytes, the table holds no control.
TEST(ArtList, HostileNamesAndFieldsPrintNoControls) {
    test_support::TempDir dir;
    const std::vector<std::string> hostile = {
        "\x1b]0;owned\x07",
        "\x1b[2J\x1b[H",
        "\x9b"
        "6n",
        "\r\x1b[Kfake",
        std::string("nul\0byte", 8),
        "\x7f\x08\x08",
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        const std::string h = hostile[i];
        std::string name = "h" + std::to_string(i) + (h.find('\0') == std::string::npos ? h : "x") + ".ans";
        dir.write(name, sauced("art", h, h, h, 80, 25));
    }
    dir.write("FILE_ID.DIZ",
              "\x1b]0;owned\x07\x1b[6n\x9b"
              "6n\x08\x07");
    art_list::List list;
    artshow::request::Request r;
    ASSERT_EQ(art_list::collect(r, {dir.path().string()}, list), "");
    ASSERT_EQ(list.pieces.size(), hostile.size());
    const std::string t = art_list::table(list);
    EXPECT_TRUE(harmless_bytes(t)) << t;
}

TEST(ArtList, WhatCannotBeReadIsNamed) {
    test_support::TempDir dir;
    dir.write("only.png", "\x89PNG");
    art_list::List list;
    artshow::request::Request r;
    const std::string d = dir.path().string();
    EXPECT_EQ(art_list::collect(r, {d}, list), d + ": no art files in the directory");
    EXPECT_EQ(art_list::collect(r, {d + "/GONE.ANS"}, list), d + "/GONE.ANS: No such file or directory");
}

}  // namespace
