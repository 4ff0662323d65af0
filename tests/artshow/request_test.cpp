#include "artshow/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artshow/usage.h"
#include "tests/support/support.h"

namespace {

namespace request = artshow::request;

std::string parse(std::vector<std::string> args, request::Request& r) {
    std::vector<const char*> argv{"artshow"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    const auto parsed = cli::command_line::parse(artshow::kProgram, int(argv.size()), argv.data());
    if (!parsed.error.empty()) return parsed.error;
    return request::parse(parsed, r);
}

// Which run a command line makes, and the options that belong to another.
TEST(Request, EachOptionGoesWithItsRuns) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // "" for none
        request::Run run;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", "a");
    dir.write("art/B.ANS", "b");
    const Case cases[] = {
        {{}, "", request::kViewer},
        {{"art"}, "", request::kViewer},
        {{"--ice", "art"}, "", request::kViewer},
        {{"A.ANS"}, "", request::kFiles},
        {{"art", "A.ANS"}, "", request::kFiles},
        {{"--window", "--mode", "2", "A.ANS"}, "", request::kFiles},
        {{"--png", "o.png", "--screen", "--sauce", "A.ANS"}, "", request::kPng},
        {{"--record", "o.gif", "--hold", "1", "--baud", "300", "A.ANS"}, "", request::kRecord},
        {{"--info", "A.ANS"}, "", request::kInfo},
        {{"--info", "A.ANS", "art"}, "", request::kInfo},
        {{"--gallery", "web", "--sauce", "--ice", "art", "A.ANS"}, "", request::kGallery},
        {{"--gallery", "web"}, "--gallery needs PACK, DIR or FILE", {}},
        {{"--gallery", "web", "-"},
         "--gallery takes no standard input ('-'): its pages name their files",
         {}},
        {{"--gallery", "web", "--speed", "2", "art"}, "--speed does not go with --gallery", {}},
        {{"--recordings", "--record", "o.gif", "A.ANS"}, "--recordings does not go with --record", {}},
        {{"--recordings", "art"}, "--recordings goes with --gallery", {}},
        {{"--gallery", "web", "--png", "o.png", "art"}, "--gallery does not go with --png", {}},
        {{"--mode", "1"}, "--mode goes with --png, --record, --gallery, --text or FILEs", {}},
        {{"--sauce", "art"}, "--sauce goes with --png, --record, --gallery, --text or FILEs", {}},
        {{"--ansi-sys"}, "--ansi-sys goes with --png, --record, --gallery, --text or FILEs", {}},
        {{"--screen", "A.ANS"}, "--screen goes with --png", {}},
        {{"--hold", "1", "A.ANS"}, "--hold goes with --record", {}},
        {{"--baud", "300"}, "--baud goes with --record or FILEs", {}},
        {{"--png", "o.png", "--speed", "2", "A.ANS"}, "--speed does not go with --png", {}},
        {{"--png", "o.png", "--window", "A.ANS"}, "--window does not go with --png", {}},
        {{"--record", "o.gif", "--scale", "2", "A.ANS"}, "--scale does not go with --record", {}},
        {{"--record", "o.gif", "--png", "o.png", "A.ANS"}, "--png does not go with --record", {}},
        {{"--record", "o.gif", "--screen", "A.ANS"}, "--screen does not go with --record", {}},
        {{"--info", "A.ANS", "--ice"}, "--info goes alone", {}},
        {{"--info", "A.ANS", "--png", "o.png"}, "--info goes alone", {}},
        {{"--speed", "1", "--baud", "300", "A.ANS"}, "--speed and --baud do not go together", {}},
        {{"--sauce", "--record", "o.gif", "-"}, "--sauce does not go with standard input ('-')", {}},
        {{"--sauce", "-"}, "", request::kFiles},  // each drawing takes its own record; "-" has none
        {{"--mask", "*.ANS", "art"}, "", request::kViewer},
        {{"--mask", "*.ANS", "A.ANS"}, "--mask does not go with FILEs", {}},
        {{"--mask", "*.ANS", "--png", "o.png", "A.ANS"}, "--mask does not go with --png", {}},
        {{"--text", "o.txt", "--canvas", "--sauce", "--truecolor", "A.ANS"}, "", request::kText},
        {{"--text", "-", "--ansi-sys", "--mode", "2", "--ice", "A.ANS"}, "", request::kText},
        {{"--canvas", "--record", "o.gif", "A.ANS"}, "", request::kRecord},
        {{"--canvas", "A.ANS"}, "", request::kFiles},
        {{"--canvas", "--ansi-sys", "A.ANS"}, "--ansi-sys and --canvas do not go together", {}},
        {{"--canvas"}, "--canvas goes with --png, --record, --gallery, --text or FILEs", {}},
        {{"--truecolor", "--png", "o.png", "A.ANS"}, "--truecolor does not go with --png", {}},
        {{"--truecolor", "A.ANS"}, "--truecolor goes with --text", {}},
        {{"--text", "o.txt", "--screen", "A.ANS"}, "--screen does not go with --text", {}},
        {{"--text", "o.txt", "--aspect", "A.ANS"}, "--aspect does not go with --text", {}},
        {{"--text", "o.txt", "--png", "o.png", "A.ANS"}, "--text does not go with --png", {}},
        {{"--text", "o.txt"}, "--text OUT takes one FILE", {}},
        {{"--text", "o.txt", "A.ANS", "A.ANS"}, "--text OUT takes one FILE", {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        request::Request r;
        EXPECT_EQ(parse(c.args, r), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(r.run, c.run);
        }
    }
}

// A gallery has its recordings only when asked.
TEST(Request, RecordingsOnlyWhenAsked) {
    test_support::WorkDir dir;
    dir.write("art/B.ANS", "b");
    request::Request plain, recorded;
    ASSERT_EQ(parse({"--gallery", "web", "art"}, plain), "");
    ASSERT_EQ(parse({"--gallery", "web", "--recordings", "art"}, recorded), "");
    EXPECT_FALSE(plain.recordings);
    EXPECT_TRUE(recorded.recordings);
}

// The numbers options take, at the ends of their ranges and past them.
TEST(Request, NumbersAreCheckedAgainstTheirTables) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
        request::Drawing drawing;  // what was read, when no error
        uint64_t hold_us;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", "a");
    const request::Drawing plain;
    auto with = [&](auto set) {
        request::Drawing d = plain;
        set(d);
        return d;
    };
    const Case cases[] = {
        {{"--mode", "6"}, "", with([](auto& d) { d.mode = 6, d.mode_given = true; }), 3'000'000},
        {{"--mode", "0"}, "", with([](auto& d) { d.mode_given = true; }), 3'000'000},
        {{"--mode", "7"}, "--mode takes a mode table entry, 0 to 6", {}, 0},
        {{"--speed", "4"}, "", with([](auto& d) { d.speed = 4; }), 3'000'000},
        {{"--speed", "0"}, "", with([](auto& d) { d.speed = 0; }), 3'000'000},
        {{"--speed", "5"}, "--speed takes a speed level, 0 to 4", {}, 0},
        {{"--baud", "1"}, "", with([](auto& d) { d.speed = 0, d.baud = 1; }), 3'000'000},
        {{"--baud", "1000000"}, "", with([](auto& d) { d.speed = 0, d.baud = 1'000'000; }), 3'000'000},
        {{"--baud", "0"}, "--baud takes a line speed in bits a second, 1 to 1000000", {}, 0},
        {{"--baud", "1000001"}, "--baud takes a line speed in bits a second, 1 to 1000000", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        args.push_back("A.ANS");
        request::Request r;
        EXPECT_EQ(parse(args, r), c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(r.drawing.mode, c.drawing.mode);
        EXPECT_EQ(r.drawing.mode_given, c.drawing.mode_given);
        EXPECT_EQ(r.drawing.speed, c.drawing.speed);
        EXPECT_EQ(r.drawing.baud, c.drawing.baud);
        EXPECT_EQ(r.hold_us, c.hold_us);
    }
}

// --mask as the mask entry stores what is typed: letters in upper case,
// 12 characters at most; a character that would become a wildcard is refused.
TEST(Request, MaskIsTakenAsTheMaskEntryTakesIt) {
    struct Case {
        const char* given;
        std::string mask, error;
    };
    const Case cases[] = {
        {"*.ans", "*.ANS", ""},
        {"GALLERY\\*.*", "GALLERY\\*.*", ""},
        {"ABCDEFGH.VOR", "ABCDEFGH.VOR", ""},
        {"ABCDEFGHI.VOR", "", "--mask takes at most 12 characters"},
        {"caf\u00e9*.*", "CAF\x82*.*", ""},  // é is one byte there
        {"\u20ac*.*", "", "--mask takes characters of code page 437"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        request::Request r;
        EXPECT_EQ(parse({"--mask", c.given}, r), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(r.mask, c.mask);
        }
    }
    request::Request r;
    EXPECT_EQ(parse(std::vector<std::string>{}, r), "");
    EXPECT_EQ(r.mask, "*.VoR") << "without --mask, the mask of old";
}

TEST(Request, HoldTakesSecondsToTheMicrosecond) {
    struct Case {
        const char* hold;
        uint64_t us;  // 0 with `bad`
        bool bad;
    };
    test_support::WorkDir dir;
    dir.write("A.ANS", "a");
    const Case cases[] = {
        {"0", 0, false},        {"1.5", 1'500'000, false}, {"600", 600'000'000, false},
        {"0.000001", 1, false}, {"600.000001", 0, true},   {"0.0000001", 0, true},
        {"-1", 0, true},        {"1s", 0, true},           {"1.", 0, true},
        {".5", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        request::Request r;
        const std::string error = parse({"--record", "o.gif", "--hold", c.hold, "A.ANS"}, r);
        EXPECT_EQ(error, c.bad ? "--hold takes seconds, 0 to 600" : "");
        if (!c.bad) {
            EXPECT_EQ(r.hold_us, c.us);
        }
    }
}

}  // namespace
