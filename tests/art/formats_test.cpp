// The art formats: which reader a file goes to, and the pictures the readers
// make of small files built here.
#include "art/formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using art::Format;
using test_support::SauceFields;

std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// A SAUCE record of data type / file type, after the DOS end-of-file mark.
std::string sauce_of(uint8_t data_type, uint8_t file_type, uint8_t flags = 0, uint16_t tinfo1 = 0) {
    return "\x1a" + test_support::sauce_record(test_support::sauce_fields([&](SauceFields& f) {
               f.data_type = data_type, f.file_type = file_type, f.flags = flags, f.width = tinfo1;
           }));
}

struct Read {
    art::Picture p;
    art::Reading r;
};

// The file as the program hands it over: detected, then read.
Read read_file(const std::string& file, std::string_view ext) {
    const art::sauce::Result s = art::sauce::parse(bytes_of(file));
    const art::sauce::Record* rec = s.record ? &*s.record : nullptr;
    const art::Detected d = art::detect(bytes_of(file), rec, ext);
    Read out;
    if (!art::has_reader(d.format)) {
        out.r.error = "detected as " + std::to_string(int(d.format)) + " " + d.why;
        return out;
    }
    out.r = art::read(d.format, bytes_of(file), rec, out.p);
    return out;
}

std::string cells(const art::Picture& p, int row) {
    std::string s;
    for (int c = 0; c < p.columns; ++c) s += char(art::row(p, row)[c].ch);
    return s;
}
std::string attrs(const art::Picture& p, int row) {
    std::string s;
    for (int c = 0; c < p.columns; ++c) s += char(art::row(p, row)[c].attr);
    return s;
}

// A sound reading of these rows of characters and attributes.
void expect_grid(const Read& got, int columns, const std::vector<std::string>& chars,
                 const std::vector<std::string>& attr) {
    ASSERT_EQ(got.r.error, "");
    EXPECT_EQ(got.p.columns, columns);
    ASSERT_EQ(art::rows(got.p), int(chars.size()));
    for (size_t r = 0; r < chars.size(); ++r) {
        EXPECT_EQ(cells(got.p, int(r)), chars[r]) << "row " << r;
        EXPECT_EQ(attrs(got.p, int(r)), attr[r]) << "row " << r;
    }
}

// The reading's one note holds `note`; none is given when it is null.
void expect_note(const art::Reading& r, const char* note) {
    ASSERT_EQ(r.notes.size(), note ? 1u : 0u);
    if (note) {
        EXPECT_NE(r.notes[0].find(note), std::string::npos) << r.notes[0];
    }
}

TEST(ArtFormats, DetectedBySauceThenSignatureThenExtension) {
    struct Case {
        const char* what;
        std::string file;
        std::string ext;
        Format format;
        const char* why = "";  // refused: found in the reason
    };
    const std::string xbin = "XBIN\x1a" + le16(1) + le16(1) +
                             "\x10\x00"
                             "ab";
    const Case cases[] = {
        {"SAUCE BinaryText over an .ans name", "ab" + sauce_of(5, 40), ".ans", Format::binary_text},
        {"SAUCE XBin", xbin + sauce_of(6, 0), ".ans", Format::xbin},
        {"SAUCE ANSi over a .bin name", "ab" + sauce_of(1, 1), ".bin", Format::ansi},
        {"SAUCE ASCII over an XBIN signature", xbin + sauce_of(1, 0), ".xb", Format::ansi},
        {"SAUCE PCBoard", "@X1Fhi" + sauce_of(1, 4), ".ans", Format::pcboard},
        {"SAUCE Avatar", "\x16\x01\x1fhi" + sauce_of(1, 5), "", Format::avatar},
        {"SAUCE TundraDraw", "x" + sauce_of(1, 8), "", Format::tundra},
        {"SAUCE RIP script", "!|1K" + sauce_of(1, 3), ".ans", Format::refused, "RIPscrip"},
        {"SAUCE bitmap", "GIF89a" + sauce_of(2, 0), ".ans", Format::refused, "bitmap"},
        {"SAUCE vector drawing", "x" + sauce_of(3, 0), ".ans", Format::refused, "vector"},
        {"SAUCE audio", "x" + sauce_of(4, 0), ".ans", Format::refused, "sound"},
        {"SAUCE archive", "PK\x03\x04" + sauce_of(7, 0), ".ans", Format::refused, "archive"},
        {"SAUCE executable", "MZ" + sauce_of(8, 0), ".ans", Format::refused, "program"},
        {"SAUCE data type past the known", "ab" + sauce_of(42, 0), ".bin", Format::refused, "42"},
        {"SAUCE None: the signature tells", xbin + sauce_of(0, 0), ".ans", Format::xbin},
        {"SAUCE character type past the known: the extension tells", "ab" + sauce_of(1, 9), ".bin",
         Format::binary_text},
        {"XBIN signature over an .ans name", xbin, ".ans", Format::xbin},
        {"iCE Draw signature",
         std::string("\x04"
                     "1.4",
                     4) +
             "\0\0\0\0\x4f\0\0\0",
         ".ans", Format::ice_draw},
        {"Tundra signature", "\x18TUNDRA24", "", Format::tundra},
        {"zip", "PK\x03\x04\x14\0", ".ans", Format::refused, "zip"},
        {"empty zip", "PK\x05\x06", ".ans", Format::refused, "zip"},
        {"GIF87a", "GIF87a\x01\0", ".ans", Format::refused, "GIF"},
        {"GIF89a", "GIF89a\x01\0", ".ans", Format::refused, "GIF"},
        {"RIP script by its start", "!|1K|*", ".ans", Format::refused, "RIPscrip"},
        {".BIN", "ab", ".BIN", Format::binary_text},
        {".xb without a signature still goes to the XBIN reader", "ab", ".xb", Format::xbin},
        {".adf", "\x01", ".adf", Format::artworx},
        {".Idf", "ab", ".Idf", Format::ice_draw},
        {".pcb", "ab", ".pcb", Format::pcboard},
        {".avt", "ab", ".avt", Format::avatar},
        {".tnd", "ab", ".tnd", Format::tundra},
        {".rip", "ab", ".rip", Format::refused, "RIPscrip"},
        {".ans", "\x1b[0mab", ".ans", Format::ansi},
        {"no extension", "ab", "", Format::ansi},
        {"an extension that ends like one", "ab", ".cbin", Format::ansi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const art::sauce::Result s = art::sauce::parse(bytes_of(c.file));
        const art::Detected d = art::detect(bytes_of(c.file), s.record ? &*s.record : nullptr, c.ext);
        EXPECT_EQ(int(d.format), int(c.format));
        if (c.format == Format::refused) {
            EXPECT_NE(d.why.find(c.why), std::string::npos) << d.why;
        } else {
            EXPECT_EQ(d.why, "");
        }
    }
}

// A readable cell row: "Ab" with attributes 1Fh, 8Eh ...
std::string pairs(const std::string& chars, const std::string& attrs) {
    std::string s;
    for (size_t i = 0; i < chars.size(); ++i) s += {chars[i], attrs[i]};
    return s;
}

TEST(ArtFormats, BinaryText) {
    struct Case {
        const char* what;
        std::string file;
        int columns, rows;
        std::string row0;  // its first characters
        bool ice = false;
        int dots = 0;
        bool aspect = false;
        const char* note = nullptr;
    };
    const std::string screen = pairs(std::string(2000, 'x'), std::string(2000, '\x8e'));
    const std::string wide = pairs(std::string(160, 'w'), std::string(160, '\x07'));
    const Case cases[] = {
        {"without SAUCE: 160 columns", pairs("AB", "\x1f\x8e"), 160, 1, "AB  "},
        {"a 4000-byte file is an 80x25 screen", screen, 80, 25, "xxxx"},
        {"SAUCE width: twice the file type, not TInfo1", pairs("AB", "\x1f\x8e") + sauce_of(5, 2, 0, 160), 4,
         1, "AB  "},
        {"SAUCE on a 4000-byte file: its width", screen + sauce_of(5, 80), 160, 13, "xxxx"},
        {"a partial last row is blank", wide + pairs("C", "\x07"), 160, 2, "wwww"},
        {"the record's end-of-file mark is no cell", pairs("AB", "\x1f\x8e") + sauce_of(5, 1), 2, 1, "AB"},
        {"SAUCE iCE", pairs("AB", "\x1f\x8e") + sauce_of(5, 1, 0x01), 2, 1, "AB", true},
        {"SAUCE 9-dot letters", pairs("AB", "\x1f\x8e") + sauce_of(5, 1, 0x04), 2, 1, "AB", false, 9},
        {"SAUCE comments, no end-of-file mark: no cells either",
         pairs("AB", "\x1f\x8e") + "COMNT" + std::string(64, ' ') +
             test_support::sauce_record(test_support::sauce_fields(
                 [](SauceFields& f) { f.data_type = 5, f.file_type = 1, f.comments = 1; })),
         2, 1, "AB"},
        {"SAUCE legacy aspect", pairs("AB", "\x1f\x8e") + sauce_of(5, 1, 0x08), 2, 1, "AB", false, 0, true},
        {"an odd last byte is said", pairs("AB", "\x1f\x8e") + "C", 160, 1, "AB  ", false, 0, false,
         "half a cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read_file(c.file, ".bin");
        ASSERT_EQ(got.r.error, "");
        EXPECT_EQ(got.p.columns, c.columns);
        EXPECT_EQ(art::rows(got.p), c.rows);
        EXPECT_EQ(cells(got.p, 0).substr(0, c.row0.size()), c.row0);
        EXPECT_EQ(got.p.ice, c.ice);
        EXPECT_EQ(got.p.dots, c.dots);
        EXPECT_EQ(got.p.legacy_aspect, c.aspect);
        EXPECT_FALSE(got.p.font) << "BinaryText is drawn in the adapter's own face";
        expect_note(got.r, c.note);
    }
    // Blanks past the end are blanks on black, whatever the last cell was.
    const Read last = read_file(wide + pairs("C", "\x1f"), ".bin");
    EXPECT_EQ(attrs(last.p, 1).substr(0, 2), std::string("\x1f\x00", 2));
    EXPECT_EQ(read_file("", ".bin").r.error, "it holds no art");
}

// An XBIN file: header, then what follows it.
std::string xbin(unsigned width, unsigned height, uint8_t font_height, uint8_t flags,
                 const std::string& rest) {
    return "XBIN\x1a" + le16(width) + le16(height) + char(font_height) + char(flags) + rest;
}

// A font of `count` glyphs of `height` lines where glyph g's lines are all g's low byte.
std::string font_bytes(int height, int count) {
    std::string f;
    for (int g = 0; g < count; ++g) f += std::string(size_t(height), char(g));
    return f;
}

TEST(ArtFormats, Xbin) {
    std::string palette;
    for (int i = 0; i < 16; ++i) palette += {char(i), char(0x2A), char(0x3F)};
    struct Case {
        const char* what;
        std::string file;
        int columns;
        std::vector<std::string> chars, attr;  // per row
        bool ice = false;
        std::optional<int> font_height = {}, font_count = {};
        uint32_t palette1 = 0x0000AA;
        const char* note = nullptr;
    };
    const Case cases[] = {
        {"plain cells",
         xbin(3, 2, 16, 0, pairs("abcdef", "\x01\x02\x03\x84\x05\x06")),
         3,
         {"abc", "def"},
         {"\x01\x02\x03", "\x84\x05\x06"}},
        {"a palette of 6-bit entries",
         xbin(1, 1, 16, 0x01, palette + "a\x07"),
         1,
         {"a"},
         {"\x07"},
         false,
         {},
         {},
         0x04AAFF},
        {"a font of 8 lines",
         xbin(1, 1, 8, 0x02, font_bytes(8, 256) + "a\x07"),
         1,
         {"a"},
         {"\x07"},
         false,
         8,
         256},
        {"font height 0 is 16",
         xbin(1, 1, 0, 0x02, font_bytes(16, 256) + "a\x07"),
         1,
         {"a"},
         {"\x07"},
         false,
         16,
         256},
        {"512 glyphs",
         xbin(1, 1, 16, 0x12, font_bytes(16, 512) + "a\x0f"),
         1,
         {"a"},
         {"\x0f"},
         false,
         16,
         512},
        {"non-blink: iCE", xbin(1, 1, 16, 0x08, "a\x87"), 1, {"a"}, {"\x87"}, true},
        {"the four runs of the compression",
         xbin(10, 1, 16, 0x04,
              std::string("\x01"
                          "a\x01"
                          "b\x02") +
                  "\x41"
                  "c\x03\x04" +
                  "\x81\x05"
                  "de" +
                  "\xc3"
                  "f\x06"),
         10,
         {"abccdeffff"},
         {"\x01\x02\x03\x04\x05\x05\x06\x06\x06\x06"}},
        {"runs row by row",
         xbin(2, 2, 16, 0x04,
              "\xc1"
              "a\x01"
              "\xc1"
              "b\x02"),
         2,
         {"aa", "bb"},
         {"\x01\x01", "\x02\x02"}},
        {"cut short: the rows there are",
         xbin(2, 3, 16, 0, pairs("abcd", "\x01\x01\x01\x01")),
         2,
         {"ab", "cd"},
         {"\x01\x01", "\x01\x01"},
         false,
         {},
         {},
         0x0000AA,
         "after 2 of the 3 rows"},
        {"compressed rows that end early",
         xbin(2, 2, 16, 0x04,
              "\xc1"
              "a\x01"),
         2,
         {"aa"},
         {"\x01\x01"},
         false,
         {},
         {},
         0x0000AA,
         "after 1 of the 2 rows"},
        {"a run cut short ends the art",
         xbin(2, 2, 16, 0x04,
              "\xc1"
              "a\x01"
              "\x01"
              "b"),
         2,
         {"aa"},
         {"\x01\x01"},
         false,
         {},
         {},
         0x0000AA,
         "after 1 of the 2 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read_file(c.file, ".xb");
        expect_grid(got, c.columns, c.chars, c.attr);
        EXPECT_EQ(got.p.ice, c.ice);
        EXPECT_EQ(got.p.palette[1], c.palette1);
        EXPECT_EQ(got.p.palette[15], c.palette1 == 0x0000AA ? 0xFFFFFFu : 0x3CAAFFu);
        ASSERT_EQ(got.p.font.has_value(), c.font_height.has_value());
        if (got.p.font) {
            EXPECT_EQ(got.p.font->height, *c.font_height);
            EXPECT_EQ(got.p.font->count, *c.font_count);
            EXPECT_EQ(got.p.font->glyph(0x61)[0], 0x61);
            EXPECT_EQ(got.p.font->glyph(0x161 % got.p.font->count)[*c.font_height - 1], 0x61);
        }
        expect_note(got.r, c.note);
    }
    // A 512-glyph font: bit 3 takes the second half, and still brightens.
    const Read two = read_file(xbin(2, 1, 16, 0x12, font_bytes(16, 512) + pairs("aa", "\x07\x0f")), ".xb");
    EXPECT_EQ(art::glyph_of(two.p, art::row(two.p, 0)[0]), 0x61u);
    EXPECT_EQ(art::glyph_of(two.p, art::row(two.p, 0)[1]), 0x161u);
    const Read one = read_file(xbin(1, 1, 16, 0x02, font_bytes(16, 256) + "a\x0f"), ".xb");
    EXPECT_EQ(art::glyph_of(one.p, art::row(one.p, 0)[0]), 0x61u);
}

TEST(ArtFormats, XbinDamageIsRefused) {
    struct Case {
        const char* what;
        std::string file;
        const char* error;
    };
    const Case cases[] = {
        {"no header", "XBIN", "no XBIN header"},
        {"no width", xbin(0, 1, 16, 0, "a\x07"), "size of 0x1"},
        {"no height", xbin(1, 0, 16, 0, "a\x07"), "size of 1x0"},
        {"too wide", xbin(1025, 1, 16, 0, "a\x07"), "1025 columns"},
        {"as wide as may be", xbin(1024, 1, 16, 0x04, ""), "holds no art"},
        {"too tall", xbin(1024, 40000, 16, 0, "a\x07"), "taller than"},
        {"a font taller than 32 lines", xbin(1, 1, 33, 0x02, font_bytes(33, 256) + "a\x07"), "33 lines"},
        {"cut in its palette", xbin(1, 1, 16, 0x01, std::string(47, '\0')), "palette"},
        {"cut in its font", xbin(1, 1, 8, 0x02, std::string(8 * 256 - 1, '\0')), "font"},
        {"cut in its second font", xbin(1, 1, 8, 0x12, std::string(8 * 256, '\0')), "font"},
        {"a run past the end of its row",
         xbin(4, 2, 16, 0x04,
              "\xc1"
              "a\x01"
              "\xc2"
              "b\x02"),
         "crosses the end of row 1"},
        {"nothing after the header", xbin(1, 1, 16, 0, ""), "holds no art"},
        {"a font and nothing after it", xbin(1, 1, 8, 0x02, std::string(8 * 256, '\0')), "holds no art"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read_file(c.file, ".xb");
        EXPECT_NE(got.r.error.find(c.error), std::string::npos) << got.r.error;
    }
}

// An ArtWorx file: version, 64 palette entries (entry e = e, e/2, 63 - e),
// a font, then the cells.
std::string adf(const std::string& cells) {
    std::string f = "\x01";
    for (int e = 0; e < 64; ++e) f += {char(e), char(e / 2), char(63 - e)};
    return f + font_bytes(16, 256) + cells;
}

TEST(ArtFormats, ArtWorx) {
    const std::string row = pairs(std::string(80, 'r'), std::string(80, '\x9e'));
    const Read got = read_file(adf(row + pairs("ab", "\x01\x02")), ".adf");
    ASSERT_EQ(got.r.error, "");
    EXPECT_EQ(got.p.columns, 80);
    ASSERT_EQ(art::rows(got.p), 2);
    EXPECT_EQ(cells(got.p, 1).substr(0, 3), "ab ");
    EXPECT_TRUE(got.p.ice) << "ArtWorx draws in iCE colours";
    // The sixteen text colours are entries 0-5, 20, 7, 56-63 of the 64.
    EXPECT_EQ(got.p.palette[0], 0x0000FFu);   // entry 0: 0, 0, 63
    EXPECT_EQ(got.p.palette[1], 0x0400FBu);   // entry 1: 1, 0, 62
    EXPECT_EQ(got.p.palette[6], 0x5128AEu);   // entry 20: 20, 10, 43
    EXPECT_EQ(got.p.palette[7], 0x1C0CE3u);   // entry 7: 7, 3, 56
    EXPECT_EQ(got.p.palette[8], 0xE3711Cu);   // entry 56: 56, 28, 7
    EXPECT_EQ(got.p.palette[15], 0xFF7D00u);  // entry 63: 63, 31, 0
    ASSERT_TRUE(got.p.font);
    EXPECT_EQ(got.p.font->height, 16);
    EXPECT_EQ(got.p.font->glyph(0x72)[15], 0x72);

    EXPECT_NE(read_file(adf("").substr(0, 4288), ".adf").r.error.find("header"), std::string::npos);
    EXPECT_EQ(read_file(adf(""), ".adf").r.error, "it holds no art");
}

// An iCE Draw file: header with columns x1 to x2, the cells, a font, a
// palette (entry i = i, 2i, 3i).
std::string idf(unsigned x1, unsigned x2, const std::string& cells) {
    std::string palette;
    for (int i = 0; i < 16; ++i) palette += {char(i), char(2 * i), char(3 * i)};
    return std::string(
               "\x04"
               "1.4",
               4) +
           le16(x1) + le16(0) + le16(x2) + le16(99) + cells + font_bytes(16, 256) + palette;
}

TEST(ArtFormats, IceDraw) {
    struct Case {
        const char* what;
        std::string file;
        int columns;
        std::vector<std::string> chars, attr;
    };
    const Case cases[] = {
        {"cells",
         idf(0, 2, pairs("abcdef", "\x01\x02\x03\x84\x05\x06")),
         3,
         {"abc", "def"},
         {"\x01\x02\x03", "\x84\x05\x06"}},
        {"a run goes on over rows",
         idf(0, 1, pairs("a", "\x01") + std::string("\x01\x00\x04\x00r\x82", 6)),
         2,
         {"ar", "rr", "r "},
         {"\x01\x82", "\x82\x82", std::string("\x82\x00", 2)}},
        {"the width is x2 - x1 + 1",
         idf(10, 13, pairs("abcd", "\x01\x01\x01\x01")),
         4,
         {"abcd"},
         {"\x01\x01\x01\x01"}},
        {"a run of none",
         idf(0, 1, std::string("\x01\x00\x00\x00r\x82", 6) + pairs("ab", "\x01\x01")),
         2,
         {"ab"},
         {"\x01\x01"}},
        {"a run cut by the font is left out",
         idf(0, 1, pairs("ab", "\x01\x01") + std::string("\x01\x00\x04", 3)),
         2,
         {"ab"},
         {"\x01\x01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read_file(c.file, ".idf");
        expect_grid(got, c.columns, c.chars, c.attr);
        EXPECT_TRUE(got.p.ice) << "iCE Draw draws in iCE colours";
        EXPECT_EQ(got.p.palette[1], 0x04080Cu);
        EXPECT_EQ(got.p.palette[15], 0x3C79B6u);
        ASSERT_TRUE(got.p.font);
        EXPECT_EQ(got.p.font->glyph(0x62)[3], 0x62);
    }
    EXPECT_NE(read_file(idf(0, 79, "").substr(0, 4155), ".idf").r.error.find("cut short"), std::string::npos);
    EXPECT_NE(read_file(idf(5, 4, pairs("a", "\x01")), ".idf").r.error.find("columns 5 to 4"),
              std::string::npos);
    EXPECT_NE(read_file(idf(0, 1024, pairs("a", "\x01")), ".idf").r.error.find("columns 0 to 1024"),
              std::string::npos);
    EXPECT_EQ(read_file(idf(0, 1023, pairs("a", "\x01")), ".idf").p.columns, 1024);
    // Runs of 65535 cells make a tall picture of a small file: past the
    // row limit it is refused, not drawn in part.
    std::string runs;
    for (int i = 0; i < 250; ++i) runs += std::string("\x01\x00\xff\xff#\x07", 6);
    EXPECT_NE(read_file(idf(0, 1023, runs), ".idf").r.error.find("taller than 15625 rows"),
              std::string::npos);
    EXPECT_EQ(read_file(idf(0, 79, ""), ".idf").r.error, "it holds no art");
}

}  // namespace

namespace {

TEST(ArtFormats, PcboardAndAvatarBecomeAnsi) {
    struct Case {
        const char* what;
        std::string (*to_ansi)(std::span<const uint8_t>);
        std::string in, ansi;
    };
    const Case cases[] = {
        {"@X sets the attribute", art::pcboard_to_ansi, "@X1Ehi", "\x1b[0;1;33;44mhi"},
        {"blinking, lower-case hex", art::pcboard_to_ansi, "@x8c!", "\x1b[0;1;5;31;40m!"},
        {"@@ is @", art::pcboard_to_ansi, "a@@b", "a@b"},
        {"@CLS@ clears", art::pcboard_to_ansi, "x@CLS@y", "x\x1b[2J\x1b[Hy"},
        {"other macros draw nothing", art::pcboard_to_ansi, "Hi @USER@, @TIME@!", "Hi , !"},
        {"an address is text", art::pcboard_to_ansi, "nb@vorn.example", "nb@vorn.example"},
        {"@X without two hex digits is text", art::pcboard_to_ansi, "@XZ1 @X1", "@XZ1 @X1"},
        {"ANSI passes", art::pcboard_to_ansi, "\x1b[1;31mred", "\x1b[1;31mred"},
        {"^L clears in cyan", art::avatar_to_ansi, "\x0cok", "\x1b[0;36;40m\x1b[2J\x1b[Hok"},
        {"^Y repeats", art::avatar_to_ansi, std::string("\x19-\x05|", 4), "-----|"},
        {"^V^A sets the attribute, bit 7 masked", art::avatar_to_ansi, "\x16\x01\x9fX", "\x1b[0;1;37;44mX"},
        {"^V^B blinks", art::avatar_to_ansi, "\x16\x01\x1f\x16\x02X", "\x1b[0;1;37;44m\x1b[0;1;5;37;44mX"},
        {"moves and the end of the line", art::avatar_to_ansi, "\x16\x03\x16\x04\x16\x05\x16\x06\x16\x07",
         "\x1b[A\x1b[B\x1b[D\x1b[C\x1b[K"},
        {"^V^H goes to row, column", art::avatar_to_ansi, "\x16\x08\x05\x0a*", "\x1b[5;10H*"},
        {"unknown ^V codes draw nothing", art::avatar_to_ansi,
         "a\x16\x09"
         "b",
         "ab"},
        {"a code cut short ends it", art::avatar_to_ansi, "a\x16\x08\x05", "a"},
        {"other bytes as ANSI", art::avatar_to_ansi, "\x1b[32mgreen\r\n", "\x1b[32mgreen\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.to_ansi(bytes_of(c.in)), c.ansi);
    }
}

// A Tundra file: its header, then characters and commands.
std::string tundra(const std::string& rest) { return "\x18TUNDRA24" + rest; }
std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}
// A colour as the file keeps it: a byte not used, then red, green, blue.
std::string rgb(uint32_t v) { return be32(v); }

TEST(ArtFormats, Tundra) {
    struct Case {
        const char* what;
        std::string file;
        int columns;
        std::vector<std::string> rows;  // the characters
        std::vector<uint32_t> fg, bg;   // the 24-bit colours of row 0's first cells
        std::string attr0;              // the attributes of row 0's first cells
        const char* note = nullptr;
    };
    const uint32_t red = 0xFF0000, blue = 0x0000AA, grey = 0xAAAAAA, pink = 0xFF6060;
    const Case cases[] = {
        {"the format starts on black", tundra("AB"), 80, {"AB"}, {0, 0}, {0, 0}, std::string("\x00\x00", 2)},
        {"a foreground command draws its character",
         tundra("\x02X" + rgb(red) + "Y"),
         80,
         {"XY"},
         {red, red},
         {0, 0},
         std::string("\x04\x04", 2)},
        {"both colours, a bright background as iCE",
         tundra("\x06Z" + rgb(blue) + rgb(pink) + "\x04W" + rgb(grey)),
         80,
         {"ZW"},
         {blue, blue},
         {pink, grey},
         "\xc1\x71"},
        {"a command's character may be a command's byte",
         tundra(std::string("\x02\x01", 2) + rgb(red)),
         80,
         {"\x01"},
         {red},
         {0},
         "\x04"},
        {"a position: row, then column",
         tundra("A" + std::string("\x01", 1) + be32(2) + be32(3) + "B"),
         80,
         {"A", "", "   B"},
         {0},
         {0},
         std::string("\x00", 1)},
        {"past the width: the next row",
         tundra(std::string(81, 'c')),
         80,
         {std::string(80, 'c'), "c"},
         {},
         {},
         ""},
        {"a position past the width: the last column",
         tundra(std::string("\x01", 1) + be32(0) + be32(500) + "E"),
         80,
         {std::string(79, ' ') + "E"},
         {},
         {},
         ""},
        {"SAUCE width",
         tundra(std::string(161, 'w')) + sauce_of(1, 8, 0, 160),
         160,
         {std::string(160, 'w'), "w"},
         {},
         {},
         ""},
        {"a command cut short",
         tundra("A\x02"
                "B\x00\xFF"),
         80,
         {"A"},
         {0},
         {0},
         std::string("\x00", 1),
         "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read got = read_file(c.file, ".tnd");
        ASSERT_EQ(got.r.error, "");
        EXPECT_EQ(got.p.columns, c.columns);
        ASSERT_EQ(art::rows(got.p), int(c.rows.size()));
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(cells(got.p, int(r)).substr(0, c.rows[r].size()), c.rows[r]) << "row " << r;
        EXPECT_TRUE(got.p.ice) << "Tundra's backgrounds never blink";
        EXPECT_EQ(attrs(got.p, 0).substr(0, c.attr0.size()), c.attr0);
        ASSERT_TRUE(art::has_rgb(got.p));
        for (size_t i = 0; i < c.fg.size(); ++i) {
            EXPECT_EQ(got.p.fg_rgb[i], c.fg[i]) << "cell " << i;
            EXPECT_EQ(got.p.bg_rgb[i], c.bg[i]) << "cell " << i;
        }
        expect_note(got.r, c.note);
    }
    // Cells the file never reaches have no colour of their own.
    const Read gap =
        read_file(tundra("\x06Z" + rgb(blue) + rgb(red) + "\x01" + be32(1) + be32(0) + "Q"), ".tnd");
    EXPECT_EQ(gap.p.bg_rgb[1], art::kNoRgb);
    EXPECT_EQ(gap.p.bg_rgb[80], red);
    EXPECT_NE(read_file(tundra("A").substr(1), ".tnd").r.error, "") << "a .tnd file without the header";
    EXPECT_NE(read_file(tundra("\x01" + be32(200000) + be32(0) + "A"), ".tnd").r.error, "") << "too tall";
    EXPECT_EQ(read_file(tundra(""), ".tnd").r.error, "it holds no art");
}

}  // namespace
