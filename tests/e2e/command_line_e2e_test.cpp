// The built programs' command line: what --help, --version and a wrong
// option print where, and their exit codes. No terminal is taken over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "tests/support/support.h"
#include "tmux.h"

// POSIX leaves it to the program to declare environ; run hands it to the child, so setenv calls
// made in a test reach the program.
extern char** environ;

namespace {

// What a finished program left behind. The code stays -1 when it could not be spawned or was ended
// by a signal, so no expected exit code matches by accident.
struct Ran {
    int code = -1;
    std::string out, err;
};

// Runs the program in dir with stdin from /dev/null, stdout and stderr to
// files (stdout to `out_to` instead where one is given).
Ran run(const e2e::TempDir& dir, const std::string& prog, std::vector<std::string> args,
        const std::string& out_to = "") {
    const std::string bin = e2e::binary(prog);
    std::vector<char*> argv{const_cast<char*>(bin.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = dir.path("out.txt"), err = dir.path("err.txt");
    if (out_to.empty())
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else posix_spawn_file_actions_addopen(&fa, 1, out_to.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
    Ran r;
    pid_t pid;
    const int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return r;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = dir.read("out.txt");
    r.err = dir.read("err.txt");
    return r;
}

// One row of a command line table. FormrunOperands ignores out_starts and demands empty output,
// and ArtshowInfo compares out_starts with the whole output; only BothPrograms treats it as a
// beginning.
struct Case {
    std::vector<std::string> args;
    int code;
    std::string out_starts, err_starts;  // "" for nothing written there
};

TEST(CommandLineE2E, BothPrograms) {
    for (const std::string prog : {"formrun", "artshow"}) {
        const std::string usage =
            "Usage: " + prog + " [OPTION]... " + (prog == "formrun" ? "[DIR]" : "[DIR | FILE...]");
        // A usage error is its one line and where to read more.
        const std::string try_help = "Try '" + prog + " --help' for more information.\n";
        const Case cases[] = {
            {{"--help"}, 0, usage + "\n", ""},
            {{"-h"}, 0, usage + "\n", ""},
            {{"--version"}, 0, prog + " (vorn-tools) ", ""},
            {{"-V"}, 0, prog + " (vorn-tools) ", ""},
            {{"--bogus"}, 64, "", prog + ": unknown option '--bogus'\n" + try_help},
            {{"--window", "-x"}, 64, "", prog + ": unknown option '-x'\n" + try_help},
            {{"--scale", "2"}, 64, "", prog + ": --scale goes with --window\n" + try_help},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(prog + " " + c.args.at(0));
            e2e::TempDir dir;
            const Ran r = run(dir, prog, c.args);
            EXPECT_EQ(r.code, c.code);
            EXPECT_TRUE(r.out.starts_with(c.out_starts)) << r.out;
            EXPECT_TRUE(r.err.starts_with(c.err_starts)) << r.err;
            if (c.code == 64) {
                EXPECT_EQ(r.err, c.err_starts);
            }
            if (c.out_starts.empty()) {
                EXPECT_EQ(r.out, "");
            }
            if (c.err_starts.empty()) {
                EXPECT_EQ(r.err, "");
            }
            // The program did not start: no screen was drawn.
            EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
        }
    }
}

// formrun runs in the directory it is given; anything else is refused
// before the terminal is taken.
TEST(CommandLineE2E, FormrunOperands) {
    e2e::TempDir dir;
    dir.write("A.VRN", "A script\r\nOUTFILE:A.APP\r\n");
    dir.write("empty/.keep", "");
    const Case cases[] = {
        {{"A.VRN"}, 66, "", "formrun: A.VRN: Not a directory\n"},
        {{"GONE"}, 66, "", "formrun: GONE: No such file or directory\n"},
        {{"empty", "A.VRN"},
         64,
         "",
         "formrun: unexpected argument 'A.VRN'\nTry 'formrun --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Ran r = run(dir, "formrun", c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err_starts);
    }
    // Here the menu would wait for a key that never comes (exit 1); in
    // `empty` there is no script, which ends the program at once.
    const Ran here = run(dir, "formrun", {});
    EXPECT_EQ(here.code, 1);
    const Ran there = run(dir, "formrun", {"--", "empty"});
    EXPECT_EQ(there.code, 0) << there.err;
}

// artshow DIR lists DIR's files; FILEs are drawn, and one that cannot be
// read is named once the terminal is given back.
TEST(CommandLineE2E, ArtshowOperands) {
    e2e::TempDir dir;
    dir.write("art/XY-LOGO.VOR", "x");
    dir.write("A.ANS", "hello");
    dir.write("art/NB-NIGHT.ANS", "x");
    const Ran listed = run(dir, "artshow", {"art"});
    EXPECT_EQ(listed.code, 1) << "the main screen waits for a key";
    EXPECT_NE(listed.out.find("XY-LOGO.VOR"), std::string::npos);
    EXPECT_EQ(listed.out.find("NB-NIGHT.ANS"), std::string::npos);
    // --mask: the first mask, as if typed at Space.
    const Ran masked = run(dir, "artshow", {"--mask", "*.ans", "art"});
    EXPECT_EQ(masked.code, 1);
    EXPECT_NE(masked.out.find("NB-NIGHT.ANS"), std::string::npos);
    EXPECT_NE(masked.out.find("*.ANS"), std::string::npos) << "in the mask field";
    EXPECT_EQ(masked.out.find("XY-LOGO.VOR"), std::string::npos);
    const Ran drawn = run(dir, "artshow", {"A.ANS", "GONE.ANS", "--speed", "0"});
    EXPECT_EQ(drawn.code, 1) << "the first prompt waits for a key";
    EXPECT_NE(drawn.out.find("hello"), std::string::npos);
    EXPECT_EQ(drawn.err, "Input ended while the program was waiting for a key.\n");
    // Standard input is drawn when it is no terminal, through either drawer.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, {"--ansi-sys", "-"}}) {
        const Ran r = run(dir, "artshow", args);
        EXPECT_EQ(r.code, 1) << args[0] << ": the prompt waits for a key";
        EXPECT_NE(r.out.find("Press Any Key To Continue"), std::string::npos) << args[0];
    }
    // With nothing that can be drawn the screen is left alone.
    const Ran gone = run(dir, "artshow", {"GONE.ANS", "art"});
    EXPECT_EQ(gone.code, 66);
    EXPECT_EQ(gone.err, "artshow: GONE.ANS: No such file or directory\nartshow: art: not a regular file\n");
    EXPECT_EQ(gone.out, "");
}

TEST(CommandLineE2E, ArtshowInfo) {
    e2e::TempDir dir;
    dir.write("PLAIN.ANS", "plain\x1a");
    const Case cases[] = {
        {{"--info", "PLAIN.ANS"}, 0, "no SAUCE record\n", ""},
        {{"--info", "GONE.ANS"}, 66, "", "artshow: GONE.ANS: No such file or directory\n"},
        {{"--info", "PLAIN.ANS", "PLAIN.ANS"},
         0,
         "NAME       FORMAT  SIZE  TITLE  AUTHOR  GROUP  DATE\nPLAIN.ANS  ANSi    80x1\nPLAIN.ANS  ANSi    "
         "80x1\n",
         ""},
        {{"--info", "PLAIN.ANS", "--window"}, 64, "", "artshow: --info goes alone\n"},
        {{"--sauce"}, 64, "", "artshow: --sauce goes with --png, --record, --gallery, --text or FILEs\n"},
        {{"--ansi-sys", "--ice"},
         64,
         "",
         "artshow: --ansi-sys goes with --png, --record, --gallery, --text or FILEs\n"},
        {{"--info", "PLAIN.ANS", "GONE.ANS"}, 66, "", "artshow: GONE.ANS: No such file or directory\n"},
        {{"--speed", "2"}, 64, "", "artshow: --speed goes with --record or FILEs\n"},
        {{"--speed", "5", "PLAIN.ANS"}, 64, "", "artshow: --speed takes a speed level, 0 to 4\n"},
        {{"--baud", "0", "PLAIN.ANS"}, 64, "", "artshow: --baud takes a line speed"},
        {{"--baud", "300", "--speed", "0", "PLAIN.ANS"},
         64,
         "",
         "artshow: --speed and --baud do not go together\n"},
        {{"--mode", "1"}, 64, "", "artshow: --mode goes with --png, --record, --gallery, --text or FILEs\n"},
        // Numbers are plain decimal digits; an empty OUT names no file.
        {{"--record", "o.gif", "--hold", "0x10", "PLAIN.ANS"},
         64,
         "",
         "artshow: --hold takes seconds, 0 to 600\n"},
        {{"--record", "o.gif", "--hold", "1e2", "PLAIN.ANS"},
         64,
         "",
         "artshow: --hold takes seconds, 0 to 600\n"},
        {{"--record", "o.gif", "--hold", " 5", "PLAIN.ANS"},
         64,
         "",
         "artshow: --hold takes seconds, 0 to 600\n"},
        {{"--window", "--scale", " 3"}, 64, "", "artshow: --scale takes a whole number from 1 to 16\n"},
        {{"--window", "--scale", "+3"}, 64, "", "artshow: --scale takes a whole number from 1 to 16\n"},
        {{"--png", "", "PLAIN.ANS"}, 64, "", "artshow: option '--png': OUT is empty\n"},
        {{"--png=", "PLAIN.ANS"}, 64, "", "artshow: option '--png': OUT is empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.at(1 % c.args.size()));
        const Ran r = run(dir, "artshow", c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out_starts);
        EXPECT_TRUE(r.err.starts_with(c.err_starts)) << r.err;
    }
}

// A file name reaches the terminal with its control bytes escaped, as GNU
// tools show it, wherever a message names it: art packs hold such names.
TEST(CommandLineE2E, NamesAreShownWithTheirControlBytesEscaped) {
    const std::string evil = "\x1b]0;PWNED\a\x1b[2J";
    const std::string shown = "''$'\\033'']0;PWNED'$'\\a\\033''[2J";
    e2e::TempDir dir;
    dir.write("pics/.keep", "");
    dir.write("empty/.keep", "");
    dir.write(evil + "odd.ans", test_support::with_sauce("x", 0, 90, ""));
    struct Row {
        std::string prog;
        std::vector<std::string> args;
        int code;
        std::string err_has;
    } rows[] = {
        {"artshow", {"--png", "o.png", evil + ".ans"}, 73, "artshow: " + shown + ".ans': No such file"},
        {"artshow", {"--png", "pics", evil + ".ans"}, 73, "artshow: " + shown + ".ans': No such file"},
        {"artshow", {"--png", "o.png", "--sauce", evil + "odd.ans"}, 0, shown + "odd.ans': no screen mode"},
        {"artshow", {"--record", "o.gif", evil + ".ans"}, 73, "artshow: " + shown + ".ans': No such file"},
        {"artshow", {"--info", evil + ".ans"}, 66, "artshow: " + shown + ".ans': No such file"},
        {"artshow", {evil + ".ans"}, 66, "artshow: " + shown + ".ans': No such file"},
        {"artshow", {"--png", evil, "A.ANS"}, 64, "artshow: --png " + shown + "': OUT ends in .png"},
        {"formrun", {evil}, 66, "formrun: " + shown + "': No such file"},
        {"formrun", {"empty", evil}, 64, "formrun: unexpected argument " + shown + "'"},
        {"artshow", {"--" + evil}, 64, "artshow: unknown option '--'$'\\033'']0;PWNED'$'\\a\\033''[2J'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.prog + " " + r.err_has);
        const Ran ran = run(dir, r.prog, r.args);
        EXPECT_EQ(ran.code, r.code);
        EXPECT_NE(ran.err.find(r.err_has), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find_first_of("\x1b\a"), std::string::npos) << ran.err;
    }
}

// Standard output on a full disk: what was not written is a failure.
TEST(CommandLineE2E, AFullStandardOutputFails) {
    e2e::TempDir dir;
    const std::string full = dir.path("full").string();
    if (std::string why = test_support::make_full_device(full); !why.empty()) GTEST_SKIP() << why;
    dir.write("PLAIN.ANS", "plain\x1a");
    std::string colours;  // a GIF larger than a buffer: the first write fails, not the close
    for (int i = 0; i < 2000; ++i)
        colours += "\x1b[" + std::to_string(30 + i % 8) + ";4" + std::to_string(i % 7) + "m#";
    dir.write("COLOURS.ANS", colours);
    const Case cases[] = {
        {{"--record", "-", "COLOURS.ANS"}, 73, "", "artshow: standard output: No space left on device\n"},
        {{"--info", "PLAIN.ANS"}, 74, "", "artshow: cannot write: No space left on device\n"},
        {{"--help"}, 74, "", "artshow: cannot write: No space left on device\n"},
        {{"--png", "-", "PLAIN.ANS"}, 73, "", "artshow: standard output: No space left on device\n"},
        {{"--record", "-", "PLAIN.ANS"}, 73, "", "artshow: standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.at(0));
        const Ran r = run(dir, "artshow", c.args, full);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err_starts);
    }
    EXPECT_EQ(std::filesystem::symlink_status(full).type(), std::filesystem::file_type::character);
}

// A manual page as `man` shows it, plain text: its section `name`, from its
// heading to the next one.
std::string manual_section(const std::string& prog, const std::string& name) {
    const std::string page = std::string(VORN_SOURCE_DIR) + "/doc/" + prog + ".1";
    std::string out;
    if (std::FILE* p = ::popen(("groff -man -Tascii -P-cbou '" + page + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        EXPECT_EQ(::pclose(p), 0) << out;
    }
    const size_t from = out.find("\n" + name + "\n");
    if (from == std::string::npos) return "";
    size_t to = from + name.size() + 2;
    while (to < out.size() && !std::isupper(static_cast<unsigned char>(out[to])))
        to = std::min(out.find('\n', to), out.size() - 1) + 1;
    return out.substr(from + 1, to - from - 1);
}

// Every option --help lists has its tag line in the manual page's OPTIONS
// (a missing .TP runs it into the paragraph before) and stands in SYNOPSIS;
// every exit status has its tag line in EXIT STATUS.
TEST(CommandLineE2E, ManualPagesTagEveryOptionAndStatus) {
    for (const std::string prog : {"formrun", "artshow"}) {
        SCOPED_TRACE(prog);
        e2e::TempDir dir;
        const Ran help = run(dir, prog, {"--help"});
        const std::string options = manual_section(prog, "OPTIONS"),
                          synopsis = manual_section(prog, "SYNOPSIS"),
                          status = manual_section(prog, "EXIT STATUS");
        ASSERT_NE(options, "");
        std::vector<std::string> names;
        for (size_t at = 0; (at = help.out.find("\n  --", at)) != std::string::npos; ++at) {
            const size_t from = at + 3;
            names.push_back(help.out.substr(from, help.out.find_first_of(" ,\n", from) - from));
        }
        EXPECT_GE(names.size(), 4u);
        auto tagged = [](const std::string& text, const std::string& tag) {
            for (size_t at = 0; (at = text.find("\n       " + tag, at)) != std::string::npos; ++at) {
                const char after = text[at + 8 + tag.size()];
                if (after == ' ' || after == ',' || after == '\n') return true;
            }
            return false;
        };
        for (const std::string& name : names) {
            EXPECT_TRUE(tagged(options, name)) << name << " has no tag line in OPTIONS";
            bool in_synopsis = false;
            for (size_t at = 0; !in_synopsis && (at = synopsis.find(name, at)) != std::string::npos; ++at) {
                const char after = synopsis[at + name.size()];
                in_synopsis = after != '-' && !std::islower(static_cast<unsigned char>(after));
            }
            EXPECT_TRUE(in_synopsis) << name << " is not in SYNOPSIS";
        }
        for (int code : {0, 1, cli::exit_code::kUsage, cli::exit_code::kNoInput, cli::exit_code::kNoDisplay,
                         cli::exit_code::kNoPicture, cli::exit_code::kCannotWrite,
                         cli::exit_code::kWindowClosed, cli::exit_code::kInterrupted})
            EXPECT_TRUE(tagged(status, std::to_string(code))) << code << " has no tag line in EXIT STATUS";
    }
}

TEST(CommandLineE2E, HelpFitsEightyColumns) {
    e2e::TempDir dir;
    for (const std::string prog : {"formrun", "artshow"}) {
        const Ran r = run(dir, prog, {"--help"});
        size_t at = 0;
        // Walks line by line: at is the start of a line and nl its break, so nl - at is the length
        // in bytes. For "ab\ncd\n" the lengths are 2 and 2, and at ends at 6, the size of the
        // text.
        for (size_t nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
            EXPECT_LE(nl - at, 80u) << prog << ": " << r.out.substr(at, nl - at);
        EXPECT_EQ(at, r.out.size()) << "ends with a line break";
    }
}

TEST(CommandLineE2E, HelpNamesTheKeysOfEveryScreen) {
    e2e::TempDir dir;
    const Ran f = run(dir, "formrun", {"--help"});
    for (const char* s : {"Menu:", "Question:", "Backspace", "Esc"})
        EXPECT_NE(f.out.find(s), std::string::npos) << s;
    const Ran a = run(dir, "artshow", {"--help"});
    for (const char* s : {"Main screen:", "Drawing:", "F1, F2:", "Space", "Alt-X"})
        EXPECT_NE(a.out.find(s), std::string::npos) << s;
}

// A program that started but can never go on: standard input ended while it
// waits for a key (formrun in its menu, artshow on its main screen), and
// --window where no window can open.
TEST(CommandLineE2E, ExitCodesWhenNoKeyOrWindowCanCome) {
    const char* display = std::getenv("DISPLAY");
    // Copied because setenv and unsetenv may invalidate what getenv returned; afterwards display
    // only tells whether the variable was set.
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // Both programs inherit the settings above: SDL is held to X11 and has no display, so --window
    // cannot open one, while the run without it only meets the end of input.
    for (const std::string prog : {"formrun", "artshow"}) {
        SCOPED_TRACE(prog);
        e2e::TempDir dir;
        dir.write("A.VRN", "A script\r\nOUTFILE:A.APP\r\n");
        const Ran ended = run(dir, prog, {});
        EXPECT_EQ(ended.code, 1);
        EXPECT_NE(ended.err.find("Input ended while the program was waiting for a key."), std::string::npos)
            << ended.err;
        const Ran no_window = run(dir, prog, {"--window"});
        EXPECT_EQ(no_window.code, 69) << no_window.err;
        EXPECT_TRUE(no_window.err.starts_with(prog + ": ")) << no_window.err;
    }
    ::unsetenv("SDL_VIDEODRIVER");
    {  // a display set but with no server behind it is named
        ::setenv("DISPLAY", ":65001", 1);
        e2e::TempDir dir;
        const Ran unreachable = run(dir, "artshow", {"--window"});
        EXPECT_EQ(unreachable.code, 69) << unreachable.err;
        EXPECT_NE(unreachable.err.find("DISPLAY=:65001"), std::string::npos) << unreachable.err;
        ::unsetenv("DISPLAY");
    }
    // Puts back the caller's display for the tests after this one; if there was none, the variable
    // stays unset.
    if (display) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
