#include "artshow/text_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artshow/usage.h"
#include "cli/exit_codes.h"
#include "tests/artshow/command_line_args.h"
#include "tests/support/support.h"

namespace {

using test_support::escaped;

// What main does with the command line, up to the text's exit code.
int run(std::vector<std::string> args, std::string& error) {
    artshow::request::Request r;
    if (error = test_support::parse_artshow(args, r); !error.empty()) return cli::exit_code::kUsage;
    return artshow::text_picture::run(r, error, nullptr);
}

std::string blanks(int n, const char* sgr = "\x1b[0;30;40m") { return sgr + std::string(size_t(n), ' '); }
const std::string kEnd = "\x1b[0m\n";

// One small file through each reading: where a bare line feed leaves the
// next line, where the drawing starts, what the blanks are.
TEST(TextPicture, EachReadingGivesItsRows) {
    struct Case {
        std::vector<std::string> options;
        std::string text;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", "\x1b[1;33;44mAB\x1b[0m\nC");
    const std::string ab = "\x1b[0;93;44mAB";
    const Case cases[] = {
        // the renderer: a line feed goes down only; the blank screen above the art is left out
        {{},
         ab + blanks(78, "\x1b[0;37;40m") + kEnd + blanks(2, "\x1b[0;37;40m") + "C" + std::string(77, ' ') +
             kEnd},
        // DOS's driver likewise, from the top left
        {{"--ansi-sys"},
         ab + blanks(78, "\x1b[0;37;40m") + kEnd + blanks(2, "\x1b[0;37;40m") + "C" + std::string(77, ' ') +
             kEnd},
        // the canvas: a line feed alone is a new line
        {{"--canvas"}, ab + blanks(78) + kEnd + "\x1b[0;37;40mC" + blanks(79) + kEnd},
        {{"--canvas", "--truecolor"},
         "\x1b[0;38;2;255;255;85;48;2;0;0;170mAB\x1b[0;38;2;0;0;0;48;2;0;0;0m" + std::string(78, ' ') + kEnd +
             "\x1b[0;38;2;170;170;170;48;2;0;0;0mC\x1b[0;38;2;0;0;0;48;2;0;0;0m" + std::string(79, ' ') +
             kEnd},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--text", "out.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("A.ANS");
        SCOPED_TRACE(c.options.empty() ? "renderer" : c.options[0]);
        std::string error;
        ASSERT_EQ(run(args, error), 0) << error;
        EXPECT_EQ(escaped(dir.read("out.txt")), escaped(c.text));
    }
}

// Bit 7 blinks, or with --ice (or SAUCE's flag under --sauce) is a bright background.
TEST(TextPicture, IceGivesBrightBackgrounds) {
    test_support::WorkDir dir;
    dir.write("A.ANS", "\x1b[5;41mA");
    std::string error;
    ASSERT_EQ(run({"--text", "blink.txt", "--canvas", "A.ANS"}, error), 0) << error;
    ASSERT_EQ(run({"--text", "ice.txt", "--canvas", "--ice", "A.ANS"}, error), 0) << error;
    EXPECT_EQ(dir.read("blink.txt").substr(0, 16), "\x1b[0;37;41;5mA\x1b[0");
    EXPECT_EQ(dir.read("ice.txt").substr(0, 15), "\x1b[0;37;101mA\x1b[0");
}

// OUT is a new text, a text --text wrote, or a node; never art, nor the FILE.
TEST(TextPicture, OutNeverTakesTheArt) {
    test_support::WorkDir dir;
    dir.write("A.ANS", "\x1b[31mA\r\n\x1a");
    dir.write("OTHER.ANS", "\x1b[32mart of its own\r\n");
    dir.write("notes.doc", "");
    dir.write("cut.txt", "\x1b[0;37;40mA\x1b[0m");  // as --text writes, but for the line end
    std::string error;
    ASSERT_EQ(run({"--text", "made.ans", "A.ANS"}, error), 0) << error;
    EXPECT_EQ(run({"--text", "made.ans", "--canvas", "A.ANS"}, error), 0) << error;  // written before
    EXPECT_EQ(run({"--text", "NEW.TXT", "A.ANS"}, error), 0) << error;
    EXPECT_EQ(run({"--text", "b.txt", "A.ANS"}, error), 0) << error;
    EXPECT_EQ(run({"--text", "/dev/null", "A.ANS"}, error), 0) << error;
    struct Refused {
        const char* out;
        std::string error;
    };
    const Refused refused[] = {
        {"A.ANS", "--text A.ANS is the FILE A.ANS itself"},
        {"./A.ANS", "--text ./A.ANS is the FILE A.ANS itself"},
        {"OTHER.ANS",
         "--text OTHER.ANS: OUT is a new name ending in .txt or .ans, a file --text wrote, "
         "a device, a pipe or -"},
        {"notes.doc",
         "--text notes.doc: OUT is a new name ending in .txt or .ans, a file --text wrote, "
         "a device, a pipe or -"},
        {"cut.txt",
         "--text cut.txt: OUT is a new name ending in .txt or .ans, a file --text wrote, a device, a pipe "
         "or -"},
        {".txt",
         "--text .txt: OUT is a new name ending in .txt or .ans, a file --text wrote, a device, a pipe or -"},
        {"new.png",
         "--text new.png: OUT is a new name ending in .txt or .ans, a file --text wrote, "
         "a device, a pipe or -"},
        {".",
         "--text .: OUT is a new name ending in .txt or .ans, a file --text wrote, a device, a pipe or -"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(run({"--text", r.out, "A.ANS"}, error), cli::exit_code::kUsage) << r.out;
        EXPECT_EQ(error, r.error);
    }
    EXPECT_EQ(dir.read("OTHER.ANS"), "\x1b[32mart of its own\r\n");
    EXPECT_EQ(dir.read("A.ANS"), "\x1b[31mA\r\n\x1a");
}

// A file that cannot be read leaves OUT as it was.
TEST(TextPicture, AFileThatCannotBeReadWritesNothing) {
    test_support::WorkDir dir;
    std::string error;
    for (const char* reading : {"--ice", "--canvas"}) {
        EXPECT_EQ(run({"--text", "out.txt", reading, "MISSING.ANS"}, error), cli::exit_code::kNoPicture);
        EXPECT_NE(error.find("MISSING.ANS"), std::string::npos) << error;
        EXPECT_FALSE(dir.exists("out.txt"));
    }
}

// --canvas is 80 columns; with --sauce as wide as the record says (up to the
// widest picture, said), taking its iCE flag.
TEST(TextPicture, CanvasTakesItsWidthFromSauceWhenAsked) {
    struct Case {
        std::vector<std::string> options;
        int width;
        std::vector<std::string> rows;  // their start
        std::string notes;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", test_support::with_sauce("\x1b[5mABCDEF", 0x01, 4, "t"));
    dir.write("WIDE.ANS", test_support::with_sauce("ABCDEF", 0, 2000, "t"));
    dir.write("NONE.ANS", test_support::with_sauce("ABCDEF", 0, 0, "t"));  // a record without a width
    const Case cases[] = {
        {{"--canvas", "A.ANS"}, 80, {"\x1b[0;37;40;5mABCDEF"}, ""},
        {{"--canvas", "--sauce", "NONE.ANS"}, 80, {"\x1b[0;37;40mABCDEF"}, ""},
        {{"--canvas", "--sauce", "A.ANS"}, 4, {"\x1b[0;37;100mABCD", "\x1b[0;37;100mEF"}, ""},
        {{"--canvas", "--sauce", "WIDE.ANS"},
         1024,
         {"\x1b[0;37;40mABCDEF"},
         "WIDE.ANS: SAUCE gives 2000 columns; drawn in 1024\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back() + (c.options.size() > 2 ? " --sauce" : ""));
        std::vector<std::string> args = {"--text", "out.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        artshow::request::Request r;
        ASSERT_EQ(test_support::parse_artshow(args, r), "");
        std::string error, notes;
        ASSERT_EQ(artshow::text_picture::run(r, error, &notes), 0) << error;
        EXPECT_EQ(notes, c.notes);
        const std::string text = dir.read("out.txt");
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        ASSERT_EQ(lines.size(), c.rows.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(escaped(lines[i].substr(0, c.rows[i].size())), escaped(c.rows[i]));
            // every cell is one character here, after its colour
            const size_t sgr_end = lines[i].find('m') + 1, last = lines[i].rfind("\x1b[0m");
            size_t cells = 0;
            for (size_t k = sgr_end; k < last; ++k)
                if (lines[i][k] != '\x1b') ++cells;
                else k = lines[i].find('m', k);
            EXPECT_EQ(cells, size_t(c.width));
        }
    }
}

}  // namespace
