#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using namespace cli::command_line;

// Options of the shapes programs will have: none, one and two arguments.
constexpr auto kOptions = std::to_array<Option>({
    {"--window", "", "show the PC in a window"},
    {"--scale", "N", "window pixels per VGA pixel"},
    {"--png", "OUT FILE", "draw FILE into the picture OUT"},
});
static_assert(kOptions.size() == 3);

constexpr Program kProgram{"prog", "Does things.", kOptions, "  Esc  quit\n", ""};

Result parse_words(std::vector<const char*> words) {
    words.insert(words.begin(), "prog");
    return parse(kProgram, int(words.size()), words.data());
}

// What was given, as one line: "--scale 2 | --window".
std::string given(const Result& r) {
    std::string out;
    for (const auto& g : r.given) {
        if (!out.empty()) out += " | ";
        out += std::string(g.name);
        for (auto a : g.args) out += " " + std::string(a);
    }
    return out;
}

// The operands, as one line: "A B".
std::string operands(const Result& r) {
    std::string out;
    for (auto w : r.operands) out += (out.empty() ? "" : " ") + std::string(w);
    return out;
}

struct Case {
    std::vector<const char*> words;
    Action action;
    std::string given;     // for run
    std::string operands;  // for run
    std::string error;     // for usage_error
};

TEST(CommandLine, Parse) {
    const Case cases[] = {
        {{}, Action::run, "", "", ""},
        {{"--window"}, Action::run, "--window", "", ""},
        {{"--scale", "2", "--window"}, Action::run, "--scale 2 | --window", "", ""},
        {{"--scale=3"}, Action::run, "--scale 3", "", ""},
        {{"--scale=a=b"}, Action::run, "--scale a=b", "", ""},
        {{"--png", "a.png", "B.VOR"}, Action::run, "--png a.png B.VOR", "", ""},
        {{"--png=a.png", "B.VOR"}, Action::run, "--png a.png B.VOR", "", ""},
        // An option's arguments are the words right after it, whatever they look like.
        {{"--scale", "-3"}, Action::run, "--scale -3", "", ""},
        {{"--png", "--window", "--"}, Action::run, "--png --window --", "", ""},
        // Operands stand anywhere; options go in any order.
        {{"A", "--window", "B"}, Action::run, "--window", "A B", ""},
        {{"--window", "DIR"}, Action::run, "--window", "DIR", ""},
        {{"A", "--scale", "2", "B", "--window"}, Action::run, "--scale 2 | --window", "A B", ""},
        {{"-"}, Action::run, "", "-", ""},
        {{"--window", "-", "A"}, Action::run, "--window", "- A", ""},
        // "--" ends the options: what follows is operands.
        {{"--", "--window", "-h", "-"}, Action::run, "", "--window -h -", ""},
        {{"--window", "--", "--", "A"}, Action::run, "--window", "-- A", ""},
        {{"--"}, Action::run, "", "", ""},
        {{"--help"}, Action::help, "", "", ""},
        {{"-h"}, Action::help, "", "", ""},
        {{"-V"}, Action::version, "", "", ""},
        {{"A", "-V", "--bogus"}, Action::version, "", "", ""},
        {{"-hV"}, Action::help, "", "", ""},
        {{"--", "-h"}, Action::run, "", "-h", ""},
        {{"--window", "--version", "--bogus"}, Action::version, "", "", ""},
        {{"--help", "--version"}, Action::help, "", "", ""},
        {{"--bogus", "--help"}, Action::usage_error, "", "", "unknown option '--bogus'"},
        {{"--bogus=1"}, Action::usage_error, "", "", "unknown option '--bogus'"},
        {{"-x"}, Action::usage_error, "", "", "unknown option '-x'"},
        {{"-xh"}, Action::usage_error, "", "", "unknown option '-x'"},
        {{"-window"}, Action::usage_error, "", "", "unknown option '-w'"},
        {{"--scale"}, Action::usage_error, "", "", "option '--scale' needs N"},
        {{"A", "--png", "a.png"}, Action::usage_error, "", "", "option '--png' needs OUT FILE"},
        {{"--window=yes"}, Action::usage_error, "", "", "option '--window' takes no argument"},
        {{"--png=", "F", "X"}, Action::usage_error, "", "", "option '--png': OUT is empty"},
        {{"--png", "", "F"}, Action::usage_error, "", "", "option '--png': OUT is empty"},
        {{"--png", "a.png", ""}, Action::usage_error, "", "", "option '--png': FILE is empty"},
        {{"--scale="}, Action::usage_error, "", "", "option '--scale': N is empty"},
        {{"--help=1"}, Action::usage_error, "", "", "option '--help' takes no argument"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (auto w : c.words) line += std::string(w) + " ";
        SCOPED_TRACE(line);
        const Result r = parse_words(c.words);
        EXPECT_EQ(r.action, c.action);
        if (c.action == Action::run) {
            EXPECT_EQ(given(r), c.given);
            EXPECT_EQ(operands(r), c.operands);
        }
        EXPECT_EQ(r.error, c.error);
    }
}

// Every number an option takes: plain decimal digits, a fraction where the
// option counts in parts, nothing a C library reader would also take.
TEST(CommandLine, DecimalTakesPlainDigitsOnly) {
    struct Case {
        const char* text;
        uint64_t max;
        unsigned places;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {
        {"0", 16, 0, 0},
        {"16", 16, 0, 16},
        {"007", 16, 0, 7},
        {"17", 16, 0, std::nullopt},
        {"0x10", 100, 0, std::nullopt},
        {"1e2", 1000, 0, std::nullopt},
        {" 5", 16, 0, std::nullopt},
        {"5 ", 16, 0, std::nullopt},
        {"+3", 16, 0, std::nullopt},
        {"-0", 16, 0, std::nullopt},
        {"", 16, 0, std::nullopt},
        {"1.5", 16, 0, std::nullopt},
        {"18446744073709551615", UINT64_MAX, 0, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, 0, std::nullopt},
        {"99999999999999999999999", UINT64_MAX, 0, std::nullopt},
        {"1.5", 600'000'000, 6, 1'500'000},
        {"2", 600'000'000, 6, 2'000'000},
        {"0.000001", 600'000'000, 6, 1},
        {"0.0000001", 600'000'000, 6, std::nullopt},
        {"600.000001", 600'000'000, 6, std::nullopt},
        {"1.", 600'000'000, 6, std::nullopt},
        {".5", 600'000'000, 6, std::nullopt},
        {"1.2.3", 600'000'000, 6, std::nullopt},
        {"1e2", 600'000'000, 6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decimal(c.text, c.max, c.places), c.value);
    }
}

TEST(CommandLine, FindGivesTheLastOfRepeatedOptions) {
    const Result r = parse_words({"--scale", "2", "--window", "--scale", "4"});
    ASSERT_NE(find(r, "--scale"), nullptr);
    EXPECT_EQ(find(r, "--scale")->args.at(0), "4");
    EXPECT_NE(find(r, "--window"), nullptr);
    EXPECT_EQ(find(r, "--png"), nullptr);
}

TEST(CommandLine, HelpLinesUpOptionsAndEndsWithTheKeys) {
    EXPECT_EQ(help(kProgram),
              "Usage: prog [OPTION]...\n"
              "Does things.\n"
              "\n"
              "Options:\n"
              "  --window        show the PC in a window\n"
              "  --scale N       window pixels per VGA pixel\n"
              "  --png OUT FILE  draw FILE into the picture OUT\n"
              "  --help          show this help and exit (also -h)\n"
              "  --version       show the version and exit (also -V)\n"
              "\n"
              "Keys:\n"
              "  Esc  quit\n"
              "\n"
              "The manual page prog(1) tells more.\n");
}

TEST(CommandLine, HelpWrapsLongTextsUnderTheirColumnAndNamesTheOperands) {
    static constexpr auto options = std::to_array<Option>({
        {"--speed", "L",
         "draw at speed level L: 0 no delay, 1 one millisecond a character (the start), up to 4"},
    });
    constexpr Program p{"prog", "Does things.", options, "", "[DIR | FILE...]"};
    const std::string h = help(p);
    EXPECT_TRUE(h.starts_with("Usage: prog [OPTION]... [DIR | FILE...]\n")) << h;
    EXPECT_NE(h.find("  --speed L  draw at speed level L: 0 no delay, 1 one millisecond a character\n"
                     "             (the start), up to 4\n"),
              std::string::npos)
        << h;
}

// What finish writes where, and the exit code.
struct Finished {
    int code;
    std::string out, err;
};

std::string slurp(std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    std::fclose(f);
    return s;
}

Finished run_finish(const Result& r) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = finish(kProgram, r, out, err);
    return {code, slurp(out), slurp(err)};
}

TEST(CommandLine, FinishWritesHelpAndVersionOnOutAndErrorsOnErr) {
    const Finished h = run_finish(parse_words({"--help"}));
    EXPECT_EQ(h.code, 0);
    EXPECT_EQ(h.out, help(kProgram));
    EXPECT_EQ(h.err, "");

    const Finished v = run_finish(parse_words({"--version"}));
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, version(kProgram));
    EXPECT_TRUE(v.out.starts_with("prog (vorn-tools) ")) << v.out;
    EXPECT_TRUE(v.out.ends_with("\n"));

    const Finished e = run_finish(parse_words({"--bogus"}));
    EXPECT_EQ(e.code, cli::exit_code::kUsage);
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err, "prog: unknown option '--bogus'\nTry 'prog --help' for more information.\n");
}

TEST(CommandLine, FinishFailsWhenTheHelpCannotBeWritten) {
    test_support::TempDir dir;
    if (std::string why = test_support::make_full_device(dir.path("full")); !why.empty()) GTEST_SKIP() << why;
    std::FILE* full = std::fopen(dir.path("full").c_str(), "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(finish(kProgram, parse_words({"--help"}), full, err), cli::exit_code::kCannotWrite);
    std::fclose(full);
    EXPECT_NE(slurp(err), "");
}

}  // namespace
