/*
 * Runs whole scripts in a scratch directory and checks the output file, the screen, the script's
 * variables and the reported fault. A typical test writes a script, queues the answers as keys and
 * calls run_script, which opens the output file named on the script's second line, writes a header
 * and then handles the remaining lines in order. The start time is fixed so that the header can be
 * compared byte for byte. Further tests cover the reader's line splitting, refused file names, a
 * full disk and art files copied to the console.
 */
#include "formrun/script_runner.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "formapp_fixture.h"

namespace {

using formapp_test::Rig;
using formrun::Error;
using test_support::WorkDir;

// The pieces are separate literals because "\xDD" written directly before "Coded" would take the C
// as another hex digit.
const std::string kSeparator =
    std::string(51, '\xC4') + "\xDD" + "Coded By:Vantholmere[VoRN]" + "\xDE" + "\xC4";

// The header an output file starts with for a run at 1994-03-07 13:05:09.
std::string header(const std::string& title) {
    // The date is written month first and the hundredths of the start time are dropped. A
    // comparison with this text needs the clock that Runner sets.
    return "Application:" + title + "\r\nFill out on:03-07-1994 at:13:05:09\r\n" + kSeparator + "\r\n";
}

// Scripts are written through dir and opened by bare name, so dir must exist before a run begins.
struct Runner : Rig {
    WorkDir dir;
    Runner() { host.start_time = {1994, 3, 7, 13, 5, 9, 20}; }
    // The returned Fault tests as false when the run ended without an error, which includes a run
    // aborted over its second line.
    formrun::Fault run(const std::string& script) {
        dir.write("APP.VRN", script);
        return formrun::run_script(state, "APP.VRN");
    }
};

// A CR ends a line and takes a directly following LF with it, so "a\r\r\nb" holds an empty line
// between a and b. Ctrl-Z ends the file even in the middle of a line, and the text before it still
// counts as the last line.
TEST(ScriptReader, LineEndsAndEndOfFile) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},    // bare CR, last line without an end
        {"a\nb\r\n", {"a\nb"}},  // a bare LF stays in the line
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n\x1A"
         "b\r\n",
         {"a"}},  // Ctrl-Z ends the file
        {"ab\x1A"
         "cd",
         {"ab"}},
        {"\x1A", {}},
        {"", {}},
        {std::string(700, 'x') + "\r\ny", {std::string(700, 'x'), "y"}},  // longer than a read
    };
    for (const Case& c : cases) {
        WorkDir dir;
        dir.write("S.VRN", c.bytes);
        formrun::ScriptReader r;
        ASSERT_EQ(formrun::open_script(r, "S.VRN"), Error::None);
        std::vector<std::string> got;
        for (;;) {
            bool end = false;
            // The end has to be asked for before each read, since reading at the end is an error
            // and not an empty line.
            ASSERT_EQ(formrun::at_end(r, end), Error::None);
            if (end) break;
            std::string line;
            ASSERT_EQ(formrun::read_line(r, line), Error::None);
            got.push_back(line);
        }
        std::string line;
        // Repeats the read after the end was reported; it must fail, also for a file that had no
        // lines at all.
        EXPECT_EQ(formrun::read_line(r, line), Error::InputPastEndOfFile);
        formrun::close_script(r);
        EXPECT_EQ(got, c.lines) << c.bytes;
    }
}

TEST(ScriptRunner, QuestionsGoToTheOutputFileOneLineEach) {
    Runner t;
    t.host.text("Ann");
    t.host.key(13, 0x1C);
    t.host.text("42");
    t.host.key(27, 0x01);  // Esc still keeps what was typed
    t.host.text("x");
    t.host.key(13, 0x1C);
    // After INPUT: come two characters of length, one skipped character, the label up to the first
    // semicolon and then the prompt. The label is written to the file in front of the answer,
    // while the prompt is only shown. In the last INPUT line the label is empty and the second
    // semicolon is the prompt.
    const std::string script =
        "Member Form\r\nOUTFILE:ANSWERS.TXT\r\n"
        "DISPLAY:@C|14Welcome\r\n"
        "just a comment\r\n"
        "\r\n"
        "INPUT:20 Name: ;~R03~C01Your name? \r\n"
        "INPUT:05 Age:;@MAge? \r\n"
        "INPUT:01 ;;\r\n"  // bare answer, prompt ";"
        "display:not a keyword\r\n";
    EXPECT_FALSE(t.run(script));
    EXPECT_EQ(t.dir.read("ANSWERS.TXT"), header("Member Form") + "Name: Ann\r\nAge:42\r\nx\r\n");
    EXPECT_EQ(t.row(1).substr(0, 8), "Welcome ");
    EXPECT_EQ(t.row(3).substr(0, 14), "Your name? Ann");
    EXPECT_TRUE(t.host.script_done());
}

struct OutCase {
    const char* name;
    std::string lines;    // after the two header lines
    std::string keys;     // each followed by Enter
    std::string answers;  // output after the header
};

TEST(ScriptRunner, OutputLinesFromInputLines) {
    // Lengths are cut to 80, so 85 typed characters leave 80, and a blank length counts as 0. A
    // label goes to the file as written: "@1" stays "@1" although SET1 gave it a value.
    const OutCase cases[] = {
        {"no input lines", "DISPLAY:hello\r\n", "", ""},
        {"99 gives 80 places", "INPUT:99 L;\r\n", std::string(85, 'a'), "L" + std::string(80, 'a')},
        {"00 takes nothing", "INPUT:00 Label;\r\n", "abc", "Label"},
        {"digit then label", "INPUT:5Name;\r\n", "abcdefg", "meabcde"},  // "5N" reads 5, 'a' skipped
        {"prompt may hold ;", "INPUT:03 K;a;b\r\n", "xy", "Kxy"},
        {"set line", "SET1:v\r\nINPUT:03 @1;\r\n", "z", "@1z"},
        {"blank length", "INPUT:   L;\r\n", "abc", "L"},
    };
    for (const OutCase& c : cases) {
        Runner t;
        for (size_t i = 0; i < c.keys.size(); ++i) t.host.key(static_cast<uint8_t>(c.keys[i]));
        // One Enter ends the whole answer, and it is queued only when the script asks a question.
        if (c.lines.find("INPUT:") != std::string::npos) t.host.key(13, 0x1C);
        EXPECT_FALSE(t.run("T\r\nOUTFILE:OUT.TXT\r\n" + c.lines)) << c.name;
        // An INPUT line writes its line even when the answer is empty; without one the file ends
        // after the header.
        EXPECT_EQ(
            t.dir.read("OUT.TXT"),
            header("T") +
                (c.answers.empty() && c.lines.find("INPUT:") == std::string::npos ? "" : c.answers + "\r\n"))
            << c.name;
    }
}

TEST(ScriptRunner, ExistingOutputFileIsReplaced) {
    Runner t;
    // Much longer than the new contents, so a file that was overwritten but not cut would show its
    // old tail.
    t.dir.write("OUT.TXT", std::string(5000, 'o'));
    EXPECT_FALSE(t.run("T\r\nOUTFILE:OUT.TXT\r\n"));
    EXPECT_EQ(t.dir.read("OUT.TXT"), header("T"));
}

// Once a keyword is removed, the rest of the line is tested against the keywords that come later
// in the order. SET1 comes before SET2, so the second SET line leaves the first variable alone.
// The DISPLAY line shows its text and then, because the rest starts with END:, also stops the run;
// no keys are queued for the INPUT line after it.
TEST(ScriptRunner, KeywordTestsRunInOrderOnTheShrinkingLine) {
    Runner t;
    const std::string script =
        "T\r\nOUTFILE:OUT.TXT\r\n"
        "SET1:SET2:both\r\n"
        "SET2:SET1:second only\r\n"
        "DISPLAY:END:@1/@2\r\n"
        "INPUT:03 never;asked\r\n";
    EXPECT_FALSE(t.run(script));
    EXPECT_EQ(t.state.set[0], "SET2:both");
    EXPECT_EQ(t.state.set[1], "SET1:second only");
    EXPECT_EQ(t.row(1).substr(0, 31), "END:SET2:both/SET1:second only ");
    EXPECT_EQ(t.dir.read("OUT.TXT"), header("T"));
}

TEST(ScriptRunner, EverySetLineFillsTheVariableItsCodeShows) {
    Runner t;
    std::string script = "T\r\nOUTFILE:OUT.TXT\r\nSET0:0\r\n";  // no such variable: a comment
    for (char d = '1'; d <= '9'; ++d) script += std::string("SET") + d + ":" + d + "\r\n";
    // The code @0 shows nothing, so the full stop comes right after the 9.
    EXPECT_FALSE(t.run(script + "DISPLAY:@1@2@3@4@5@6@7@8@9@0.\r\n"));
    EXPECT_EQ(t.row(1).substr(0, 11), "123456789. ");
}

TEST(ScriptRunner, InputLineCanEndTheRunThroughItsLabel) {
    Runner t;
    t.host.text("a");
    t.host.key(13, 0x1C);
    // The label is still in front when the line is tested for END:, so the answer is written first
    // and then the run stops. Only one answer is queued for the two INPUT lines.
    EXPECT_FALSE(t.run("T\r\nOUTFILE:OUT.TXT\r\nINPUT:03 END:;?\r\nINPUT:03 no;\r\n"));
    EXPECT_EQ(t.dir.read("OUT.TXT"), header("T") + "END:a\r\n");
}

TEST(ScriptRunner, CtrlZEndsTheScript) {
    Runner t;
    // The cut line still counts: "DISPLAY:a" is carried out, and what follows Ctrl-Z is not read.
    EXPECT_FALSE(t.run("T\r\nOUTFILE:OUT.TXT\r\nDISPLAY:a\x1A\r\nDISPLAY:b\r\n"));
    EXPECT_EQ(t.row(1).substr(0, 2), "a ");
    EXPECT_EQ(t.dir.read("OUT.TXT"), header("T"));
}

// The second line must start with OUTFILE: in capitals and in the first column. Otherwise the run
// stops with a message and no fault, and a correct OUTFILE line further down is not used, so
// KEEP.TXT keeps its contents.
TEST(ScriptRunner, BadSecondLineAbortsWithoutAnOutputFile) {
    for (const char* line2 : {"outfile:OUT.TXT", " OUTFILE:OUT.TXT", "OUTFILE", ""}) {
        Runner t;
        t.dir.write("KEEP.TXT", "old");
        EXPECT_FALSE(t.run(std::string("T\r\n") + line2 + "\r\nOUTFILE:KEEP.TXT\r\n")) << line2;
        EXPECT_FALSE(t.dir.exists("OUT.TXT")) << line2;
        EXPECT_EQ(t.dir.read("KEEP.TXT"), "old") << line2;
        test_support::expect_golden(t.host.dump(), "formrun/golden/abort_message.txt");
    }
}

// Failures up to the second line leave no output file. Later ones happen after the file was
// opened, so it exists with just the header, because the failing line adds nothing to it.
TEST(ScriptRunner, FailuresBecomeFaults) {
    struct Case {
        const char* name;
        std::string script;
        Error error;
        bool outfile;  // whether OUT.TXT exists afterwards
    };
    const Case cases[] = {
        {"ends before line 2", "Title only\r\n", Error::InputPastEndOfFile, false},
        {"ends before line 2, no line end", "Title", Error::InputPastEndOfFile, false},
        {"empty file", "", Error::InputPastEndOfFile, false},
        {"input without ;", "T\r\nOUTFILE:OUT.TXT\r\nINPUT:05 Name\r\n", Error::IllegalFunctionCall, true},
        {"input too short", "T\r\nOUTFILE:OUT.TXT\r\nINPUT:05\r\n", Error::IllegalFunctionCall, true},
        {"negative length", "T\r\nOUTFILE:OUT.TXT\r\nINPUT:-1 L;\r\n", Error::IllegalFunctionCall, true},
        {"bad row code", "T\r\nOUTFILE:OUT.TXT\r\nDISPLAY:~R-5\r\n", Error::IllegalFunctionCall, true},
        {"missing directory", "T\r\nOUTFILE:NODIR\\OUT.TXT\r\n", Error::PathNotFound, false},
        {"wildcard in the output name", "T\r\nOUTFILE:A*B.TXT\r\n", Error::BadFileName, false},
        {"empty output name", "T\r\nOUTFILE:\r\n", Error::BadFileName, false},
        {"art file outside", "T\r\nOUTFILE:OUT.TXT\r\nANSI:../ART.ANS\r\n", Error::PathFileAccessError, true},
        {"art file in a missing directory", "T\r\nOUTFILE:OUT.TXT\r\nANSI:NODIR/A.ANS\r\n",
         Error::PathNotFound, true},
    };
    for (const Case& c : cases) {
        Runner t;
        const formrun::Fault f = t.run(c.script);
        EXPECT_EQ(f.error, c.error) << c.name;
        // A fault also has to say where it arose; 0 would leave the place open.
        EXPECT_NE(f.where, 0) << c.name;
        EXPECT_EQ(t.dir.exists("OUT.TXT"), c.outfile) << c.name;
        if (c.outfile) {
            EXPECT_EQ(t.dir.read("OUT.TXT"), header("T")) << c.name;
        }
    }
}

// Opening the output file empties it, which would destroy the script while it is being read.
// Comparing names is not enough to notice this: letter case, "SUB\\..", a link and the short form
// LONGSC~1.VRN can all lead to the same file.
TEST(ScriptRunner, OutputFileNamingTheScriptItselfIsRefused) {
    struct Case {
        const char* script;  // host name of the script
        const char* run_as;  // the name the menu gives it
        const char* outfile;
    };
    const Case cases[] = {
        {"APP.VRN", "APP.VRN", "APP.VRN"},
        {"APP.VRN", "APP.VRN", "app.vrn"},
        {"APP.VRN", "APP.VRN", "SUB\\..\\App.Vrn"},
        {"APP.VRN", "APP.VRN", "LINK.VRN"},  // a link to it
        {"Long Script Name.vrn", "LONGSC~1.VRN", "LONGSC~1.VRN"},
        {"Long Script Name.vrn", "LONGSC~1.VRN", "long script name.VRN"},
    };
    for (const Case& c : cases) {
        Runner t;
        const std::string script = std::string("T\r\nOUTFILE:") + c.outfile + "\r\nINPUT:05 A;\r\n";
        t.dir.write(c.script, script);
        // Made for every row, though only one uses it; where the script has the long name, the
        // link points at nothing.
        std::filesystem::create_symlink("APP.VRN", t.dir.path() / "LINK.VRN");
        const formrun::Fault f = formrun::run_script(t.state, c.run_as);
        EXPECT_EQ(f.error, Error::FileAlreadyOpen) << c.outfile;
        EXPECT_EQ(f.where, formrun::kAtOutfile) << c.outfile;
        EXPECT_EQ(t.dir.read(c.script), script) << c.outfile;
    }
}

// The second answer, "B:world" with its line end, needs 9 bytes and finds room for 4. The file
// must end after the first answer, with no piece of the second left behind.
TEST(ScriptRunner, AFullDiskKeepsWholeLinesAndIsReported) {
    Runner t;
    t.host.text("hello");
    t.host.key(13, 0x1C);
    t.host.text("world");
    t.host.key(13, 0x1C);
    const std::string kept = header("T") + "A:hello\r\n";
    // A file-size limit stands for the disk: room for the header, the first
    // answer and half of the second.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
    // back.
    small.rlim_cur = kept.size() + 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const formrun::Fault f = t.run("T\r\nOUTFILE:OUT.TXT\r\nINPUT:10 A:;\r\nINPUT:10 B:;\r\n");
    // The limit applies to the whole process, so it is lifted before the checks, which may have
    // output of their own to write.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(f.error, Error::DiskFull);
    EXPECT_EQ(f.where, formrun::kAtOutWrite);
    EXPECT_EQ(formrun::error_message(f.error), "Disk full");
    EXPECT_EQ(t.dir.read("OUT.TXT"), kept);
}

// Runs in root_/work, beside root_/work2, whose name starts with this one's.
class ScriptRunnerBeside : public test_support::ScratchDir {};

// The name work2 matters because a plain prefix test would take root_/work2 for a place inside
// root_/work. Rows leave the directory by "..", an absolute path, a drive letter, a linked file or
// a linked directory, first for the output file and then for art files.
TEST_F(ScriptRunnerBeside, NamesMayNotLeaveTheDirectory) {
    namespace fs = std::filesystem;
    fs::create_symlink("../work2/OUT.TXT", "OUT.TXT");
    fs::create_symlink("../work2", "BESIDE");
    const std::string absolute = (root_ / "OUT.TXT").string();
    const std::string after_title[] = {
        "OUTFILE:../OUT.TXT",
        "OUTFILE:" + absolute,
        "OUTFILE:C:OUT.TXT",
        "OUTFILE:OUT.TXT",
        "OUTFILE:BESIDE\\OUT.TXT",
        "OUTFILE:BESIDE\\NEW.TXT",
        "OUTFILE:A.TXT\r\nANSI:OUT.TXT",
        "OUTFILE:A.TXT\r\nANSI:BESIDE\\NEW.ANS",
    };
    for (const std::string& lines : after_title) {
        Rig t;
        // Rebuilt for each row, so that a file leaked by one row cannot affect the next.
        fs::remove_all(root_ / "work2");
        put(root_ / "work2/OUT.TXT", "left alone");
        put("APP.VRN", "T\r\n" + lines + "\r\n");
        const formrun::Fault f = formrun::run_script(t.state, "APP.VRN");
        EXPECT_EQ(formrun::error_message(f.error), "Path/File access error") << lines;
        // An art file reached through the link must not be shown either, so the screen is searched
        // for its text.
        EXPECT_EQ(t.host.text_dump().find("left alone"), std::string::npos) << lines;
        EXPECT_EQ(get(root_ / "work2/OUT.TXT"), "left alone") << lines;
        std::set<std::string> above;
        for (const auto& e : fs::directory_iterator(root_)) above.insert(e.path().filename());
        // Catches a refused name that was created before it was checked, such as NEW.TXT behind
        // the linked directory.
        EXPECT_EQ(test_support::entries(root_ / "work2"), std::set<std::string>{"OUT.TXT"}) << lines;
        EXPECT_EQ(above, (std::set<std::string>{"outside.txt", "work", "work2"})) << lines;
        fs::remove("A.TXT");
    }
}

TEST(ScriptRunner, AnsiLinesCopyTheirFilesToTheConsole) {
    Runner t;
    // The sequences clear the screen, go to row 5, column 10, and choose bright yellow on blue,
    // which is attribute 0x1E.
    t.dir.write("ONE.ANS", "\x1B[2J\x1B[5;10H\x1B[1;33;44mHi\x1B[0m");
    t.dir.write("EMPTY.ANS", "");
    t.dir.write("TWO.ANS", "\x1B[7;3HYo");
    EXPECT_FALSE(
        t.run("T\r\nOUTFILE:OUT.TXT\r\nANSI:ONE.ANS\r\nANSI:EMPTY.ANS\r\nANSI:MISSING.ANS\r\n"
              "ANSI:TWO.ANS\r\nDISPLAY:!\r\n"));
    EXPECT_EQ(t.row(5).substr(9, 2), "Hi");
    EXPECT_EQ(t.attr(10, 5), 0x1E);
    EXPECT_EQ(t.row(7).substr(2, 3), "Yo!");  // the runner goes on where the device left the cursor
    // A missing art file does not stop the run: it is created empty, and the lines after it are
    // still carried out.
    EXPECT_TRUE(t.dir.exists("MISSING.ANS"));
    EXPECT_EQ(t.dir.read("MISSING.ANS"), "");
}

TEST(ScriptRunner, AnsiFilesOfWholeBlocksAreCopiedExactly) {
    // The sizes lie just below, at and just above 1024, at twice that and in between, where a copy
    // in blocks could lose or repeat bytes.
    for (size_t size : {1023u, 1024u, 1025u, 2048u, 3000u}) {
        Runner t;
        std::string art;
        for (size_t i = 0; i < size; ++i) art += static_cast<char>('A' + i % 26);
        // The clear sequence takes four bytes, so four letters are dropped to keep the file at
        // exactly the wanted size.
        t.dir.write("BIG.ANS", "\x1B[2J" + art.substr(4));
        EXPECT_FALSE(t.run("T\r\nOUTFILE:OUT.TXT\r\nANSI:BIG.ANS\r\n")) << size;
        // The console keeps the last 25 rows: the tail of the file must be there, in order.
        const std::string tail = art.substr(size - 100);
        std::string screen;
        // Rows are joined without a separator, so a piece of the tail that wraps over two rows is
        // still found.
        for (int r = 1; r <= 25; ++r) screen += t.row(r);
        EXPECT_NE(screen.find(tail.substr(0, 30)), std::string::npos) << size;
        EXPECT_NE(screen.find(tail.substr(70)), std::string::npos) << size;
    }
}

}  // namespace

namespace {

// The shipped demo scripts must run to their end and keep every answer.
TEST(ScriptRunner, DemoScriptsRunToTheirEnd) {
    const std::pair<const char*, const char*> demos[] = {{"MEMBER.VRN", "MEMBER.APP"},
                                                         {"BOARD.VRN", "BOARD.APP"}};
    for (auto [script, out] : demos) {
        Runner t;
        // The demo files are copied into the scratch directory, so the output is not written among
        // the sources.
        for (const auto& e :
             std::filesystem::directory_iterator(std::filesystem::path(VORN_SOURCE_DIR) / "demo"))
            if (e.is_regular_file()) std::filesystem::copy_file(e.path(), t.dir.path() / e.path().filename());
        // Both demos get the same five answers. The checks look for the first and the fourth, so a
        // demo must ask at least four questions; it need not use the fifth.
        for (int i = 0; i < 5; ++i) {
            t.host.text("ans" + std::to_string(i));
            t.host.key(13, 0x1C);
        }
        EXPECT_FALSE(formrun::run_script(t.state, script)) << script;
        const std::string written = t.dir.read(out);
        EXPECT_NE(written.find("ans0\r\n"), std::string::npos) << script;
        EXPECT_NE(written.find("ans3\r\n"), std::string::npos) << script;
    }
}

}  // namespace
