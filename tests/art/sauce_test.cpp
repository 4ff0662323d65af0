#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "art/sauce.h"
#include "tests/support/support.h"

namespace {

namespace sauce = art::sauce;

using Fields = test_support::SauceFields;

std::string record(const Fields& f) {
    const std::string r = test_support::sauce_record(f);
    EXPECT_EQ(r.size(), sauce::kRecordBytes);
    return r;
}

std::string comment_block(const std::vector<std::string>& lines) {
    std::string b = "COMNT";
    for (std::string l : lines) {
        l.resize(64, ' ');
        b += l;
    }
    return b;
}

sauce::Result parse(const std::string& bytes) {
    return sauce::parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

const std::string kArt = "\x1b[1;33mHi\x1b[0m\x1a";

Fields with(auto change) { return test_support::sauce_fields(change); }

TEST(Sauce, ReadsRecordsAndSaysWhatIsDamaged) {
    struct Case {
        const char* what;
        std::string bytes;
        bool record;
        std::vector<std::string> problems;  // each found in the problem of the same place
        size_t comments = 0;
    };
    const Case cases[] = {
        {"sound", kArt + record({}), true, {}},
        {"no record", kArt, false, {}},
        {"empty file", "", false, {}},
        {"a record alone", record({}), true, {}},
        {"comments",
         kArt + comment_block({"first", "second"}) + record(with([](Fields& f) { f.comments = 2; })),
         true,
         {},
         2},
        {"comment block missing",
         kArt + std::string(200, 'x') + record(with([](Fields& f) { f.comments = 2; })),
         true,
         {"comment block of 2 lines is missing"}},
        {"comment count past the file",
         kArt + record(with([](Fields& f) { f.comments = 255; })),
         true,
         {"too short for the 255 comment lines"}},
        {"comment count wrong",
         kArt + comment_block({"only"}) + record(with([](Fields& f) { f.comments = 3; })),
         true,
         {"announces 3 comment lines, the block holds 1"},
         1},
        {"cut short", kArt + record({}).substr(0, 100), false, {"cut short: 100 of 128"}},
        {"cut short, file smaller than a record", record({}).substr(0, 60), false, {"cut short: 60 of 128"}},
        {"unknown version",
         kArt + record(with([](Fields& f) { f.version = "9\x1b"; })),
         true,
         {"unknown version \"9←\""}},
        {"nonsense fields",
         kArt + record(with([](Fields& f) {
             f.date = "19941399";
             f.data_type = 42;
             f.flags = 0x1E;
         })),
         true,
         {"date", "data type 42", "letter spacing", "aspect ratio"}},
        {"a blank date is no nonsense", kArt + record(with([](Fields& f) { f.date = ""; })), true, {}},
        {"the last day of the year is a date",
         kArt + record(with([](Fields& f) { f.date = "19941231"; })),
         true,
         {}},
        {"month 13 is not", kArt + record(with([](Fields& f) { f.date = "19941301"; })), true, {"date"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sauce::Result r = parse(c.bytes);
        EXPECT_EQ(r.record.has_value(), c.record);
        ASSERT_EQ(r.problems.size(), c.problems.size()) << (r.problems.empty() ? "" : r.problems[0]);
        for (size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_NE(r.problems[i].find(c.problems[i]), std::string::npos) << r.problems[i];
        if (r.record) {
            EXPECT_EQ(r.record->comments.size(), c.comments);
            // Every kind of damage leaves the fields readable.
            EXPECT_EQ(r.record->author, "nb");
        }
    }
}

TEST(Sauce, FieldsAndHints) {
    const sauce::Result r = parse(kArt + record(with([](Fields& f) {
                                      f.title = "Padded\0\0\0";
                                      f.width = 132;
                                      f.flags = 0x01 | 0x04 | 0x08;  // iCE, 9 dots, legacy aspect
                                      f.font = std::string("IBM VGA\0junk", 12);
                                  })));
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.record->title, "Padded") << "trailing zeros cut as blanks are";
    EXPECT_EQ(r.record->font, "IBM VGA") << "the font name ends at its first zero";
    EXPECT_EQ(r.record->date, "19940606");
    EXPECT_EQ(r.record->file_size, 4u);
    EXPECT_TRUE(sauce::ice(*r.record));
    EXPECT_EQ(sauce::letter_spacing(*r.record), 9);
    EXPECT_EQ(sauce::width(*r.record), 132);

    struct Case {
        uint8_t data_type, file_type, flags;
        uint16_t tinfo1;
        int width, dots;
    };
    for (const Case& c : std::to_array<Case>({
             {1, 1, 0x02, 80, 80, 8},   // ANSi
             {1, 0, 0x00, 0, 0, 0},     // ASCII without a width
             {1, 3, 0x04, 640, 0, 9},   // RIP: pixels, no columns
             {5, 80, 0x06, 0, 160, 0},  // BinaryText: the file type is half the width; spacing 11 is none
             {2, 0, 0x00, 320, 0, 0},   // a bitmap
         })) {
        sauce::Record rec;
        rec.data_type = c.data_type, rec.file_type = c.file_type, rec.flags = c.flags,
        rec.tinfo[0] = c.tinfo1;
        EXPECT_EQ(sauce::width(rec), c.width) << int(c.data_type) << "/" << int(c.file_type);
        EXPECT_EQ(sauce::letter_spacing(rec), c.dots) << int(c.flags);
    }
}

// CP437 shows as UTF-8 and control bytes as their glyphs: nothing in the
// text can act on a terminal.
TEST(Sauce, InfoText) {
    const std::string bytes = kArt +
                              comment_block({"Drawn for the \x82t\x82 pack", "\x1b]0;owned\x07 \x1b[2J"}) +
                              record(with([](Fields& f) {
                                  f.title = "Caf\x82 \xb0\xb1\xb2\xdb";
                                  f.author = "evil\x1b[31m\r\n";
                                  f.comments = 2;
                                  f.flags = 0x01 | 0x02 | 0x10;
                                  f.lines = 0;
                              }));
    const std::string text = sauce::describe(parse(bytes));
    for (const char c : text) EXPECT_TRUE(c == '\n' || uint8_t(c) >= 0x20) << int(c);
    test_support::expect_golden(text, "art/golden/sauce_info.txt");

    EXPECT_EQ(sauce::describe(parse(kArt)), "no SAUCE record\n");
    EXPECT_EQ(sauce::describe(parse(kArt + record({}).substr(0, 90))),
              "damaged SAUCE record: the record is cut short: 90 of 128 bytes\n");
}

}  // namespace
