#include "formrun/app_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formapp_fixture.h"
#include "pc/cp437.h"

namespace {

using formapp_test::Rig;
using formrun::Error;
using test_support::WorkDir;

constexpr uint8_t kScanUp = 72, kScanDown = 80;

std::string script(const std::string& title, const std::string& outfile) {
    return title + "\r\nOUTFILE:" + outfile + "\r\nDISPLAY:@Cran " + outfile + "\r\n";
}

std::string padded(std::string s) {
    s.resize(40, ' ');
    return s;
}

TEST(Discovery, TakesTheFirstTenNonEmptyScriptsInDirectoryOrder) {
    WorkDir dir;
    dir.write("A00.VRN", "");  // empty: takes no entry
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i + 10);
        dir.write("A" + n + ".VRN", script("Title " + n, "O" + n));
    }
    // Would end the run with a report if it were opened.
    dir.write("B01.VRN", "\x1A");
    dir.write("B02.VRN", "\x1A");
    dir.write("NOTES.TXT", "x");
    formrun::ScriptList list;
    ASSERT_FALSE(formrun::discover(list));
    ASSERT_EQ(list.count, 10);
    EXPECT_EQ(list.entries[0].file_name, "A11.VRN");
    EXPECT_EQ(list.entries[9].file_name, "A20.VRN");
    EXPECT_EQ(list.entries[0].title, padded("Title 11"));
}

TEST(Discovery, LeavesOutEntriesTheOpenerRefuses) {
    for (std::string_view bad : {"link-out", "link-beside", "CON.VRN", "aux.vrn", "COM1.VRN", "Nul.Vrn"}) {
        test_support::TempDir root;  // holds here and, beside it, here2
        test_support::write_file(root.path("here2/A.VRN"), script("Beside", "O"));
        test_support::write_file(root.path("here/GOOD.VRN"), script("Good", "O"));
        test_support::CurrentDir cwd(root.path("here"));
        if (bad == "link-out") std::filesystem::create_symlink("/etc/passwd", "A.VRN");
        else if (bad == "link-beside") std::filesystem::create_symlink("../here2/A.VRN", "A.VRN");
        else test_support::write_file(bad, script("Bad", "O"));
        formrun::ScriptList list;
        ASSERT_FALSE(formrun::discover(list)) << bad;
        ASSERT_EQ(list.count, 1) << bad;
        EXPECT_EQ(list.entries[0].file_name, "GOOD.VRN") << bad;
    }
}

TEST(Discovery, TitlesAreCutOrPaddedToForty) {
    WorkDir dir;
    dir.write("A.VRN", std::string(50, 'x') + "\r\nOUTFILE:O\r\n");
    dir.write("B.VRN", "abc\r\n");
    dir.write("C.VRN", "\r\nOUTFILE:O\r\n");
    dir.write("D.VRN", "last line without end");
    formrun::ScriptList list;
    ASSERT_FALSE(formrun::discover(list));
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.entries[0].title, std::string(40, 'x'));
    EXPECT_EQ(list.entries[1].title, padded("abc"));
    EXPECT_EQ(list.entries[2].title, std::string(40, ' '));
    EXPECT_EQ(list.entries[3].title, padded("last line without end"));
}

TEST(Discovery, ScriptStartingWithCtrlZHasNoTitle) {
    WorkDir dir;
    dir.write("A.VRN",
              "\x1A"
              "Title\r\n");
    formrun::ScriptList list;
    EXPECT_EQ(formrun::discover(list).error, Error::InputPastEndOfFile);
}

struct Program : Rig {
    WorkDir dir;
    int exit_code = -1;
    bool waiting = false;  // the program was stopped while it waited for a key
    void run() {
        try {
            exit_code = formrun::run(m);
        } catch (const pc::InputEnded&) {
            waiting = true;
        }
    }
};

TEST(Program, NoScriptMessage) {
    for (bool with_empty : {false, true}) {
        Program p;
        if (with_empty) p.dir.write("EMPTY.VRN", "");
        p.run();
        EXPECT_EQ(p.exit_code, 0);
        EXPECT_FALSE(p.waiting);
        test_support::expect_golden(p.host.dump(), "formrun/golden/no_scripts.txt");
    }
}

TEST(Program, BannerEndsWithTheMenuUp) {
    Program p;
    p.dir.write("ONE.VRN", script("First application", "O1"));
    p.dir.write("TWO.VRN", script("|12Second|01, in colour", "O2"));
    p.dir.write("XYZ.VRN", script("Third", "O3"));
    p.run();
    EXPECT_TRUE(p.waiting);
    // 0.99 s and 26 erase steps of 0.05 s before the menu.
    EXPECT_GE(p.host.clock_us, 2'290'000u);
    test_support::expect_golden(p.host.dump(), "formrun/golden/menu_up.txt");
}

struct MenuCase {
    const char* name;
    int scripts;
    std::vector<uint8_t> scans;  // arrow keys pressed in the menu
    int highlighted;
};

TEST(Program, ArrowsMoveTheHighlightAndWrap) {
    const MenuCase cases[] = {
        {"up from the first", 3, {kScanUp}, 3},        {"down from the last", 3, {kScanUp, kScanDown}, 1},
        {"down twice", 3, {kScanDown, kScanDown}, 3},  {"one script", 1, {kScanDown, kScanUp, kScanUp}, 1},
        {"other keys", 3, {kScanDown, 75, 77, 59}, 2},
    };
    for (const MenuCase& c : cases) {
        Program p;
        for (int i = 1; i <= c.scripts; ++i)
            p.dir.write("S" + std::to_string(i) + ".VRN", script("Script " + std::to_string(i), "O"));
        for (uint8_t scan : c.scans) p.host.key(0, scan);
        p.host.key('x');
        p.run();
        ASSERT_TRUE(p.waiting) << c.name;
        for (int k = 1; k <= 10; ++k) {
            const int want = k > c.scripts ? 0x08 : (k == c.highlighted ? 0x09 : 0x01);
            // Rows beyond the list keep the frame's inside: blanks in dark grey.
            EXPECT_EQ(p.attr(21, 5 + k), k == 1 && k > c.scripts ? 0x07 : want) << c.name << " row " << k;
        }
        if (c.scripts == 3 && c.highlighted == 3) {
            test_support::expect_golden(p.host.dump(), "formrun/golden/menu_third.txt");
        }
    }
}

TEST(Program, EnterRunsTheHighlightedScript) {
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{}, "O1"},
        {{kScanDown}, "O2"},
        {{kScanUp}, "O3"},
    };
    for (const auto& [scans, out] : cases) {
        Program p;
        for (int i = 1; i <= 3; ++i)
            p.dir.write("S" + std::to_string(i) + ".VRN", script("Script", "O" + std::to_string(i)));
        for (uint8_t scan : scans) p.host.key(0, scan);
        p.host.key(13, 0x1C);
        p.run();
        EXPECT_EQ(p.exit_code, 0) << out;
        for (const char* o : {"O1", "O2", "O3"}) EXPECT_EQ(p.dir.exists(o), o == std::string(out)) << out;
        EXPECT_EQ(p.row(1).substr(0, 6), std::string("ran ") + out);
    }
}

TEST(Program, EscLeavesAClearedLightGreyScreen) {
    Program p;
    p.dir.write("S1.VRN", script("Script", "O1"));
    p.host.key(0, kScanDown);
    p.host.key(27, 0x01);
    p.run();
    EXPECT_EQ(p.exit_code, 0);
    EXPECT_FALSE(p.dir.exists("O1"));
    EXPECT_EQ(p.screen.fg, 7);
    EXPECT_EQ(p.screen.bg, 0);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(p.row(row), std::string(80, ' ')) << row;
        EXPECT_EQ(p.attr(40, row), 0x07) << row;
    }
}

TEST(Program, TitleCodesActInTheMenu) {
    Program p;
    p.dir.write("S1.VRN", script("@CX", "O1"));
    p.host.key(0, kScanDown);
    p.run();
    ASSERT_TRUE(p.waiting);
    // Each draw clears the screen when it reaches the title.
    EXPECT_EQ(p.row(1).substr(0, 2), "X ");
    EXPECT_EQ(p.row(3), std::string(80, ' '));
}

TEST(Program, ScriptStartingWithCtrlZEndsWithTheReport) {
    Program p;
    p.host.redirected_io = true;
    p.dir.write("BAD.VRN", "\x1A");
    p.run();
    EXPECT_EQ(p.exit_code, 255);
    EXPECT_FALSE(p.waiting);
    const std::string text = p.host.text_dump();
    EXPECT_NE(text.find("Input past end of file in module FORMRUN  at address"), std::string::npos) << text;
}

TEST(Program, FaultInTheChosenScriptIsReported) {
    Program p;
    p.dir.write("S1.VRN", "T\r\nOUTFILE:OUT.TXT\r\nINPUT:05 no label end\r\n");
    p.host.pause_ms(3000);  // keys typed during the banner would wait in the buffer
    p.host.key(13, 0x1C);
    p.host.pause_ms(600);
    p.host.key(' ');
    p.run();
    EXPECT_EQ(p.exit_code, 255) << p.host.text_dump();
    const std::string text = p.host.text_dump();
    EXPECT_NE(text.find("Illegal function call in module FORMRUN"), std::string::npos) << text;
    EXPECT_NE(text.find("Hit any key to return to system"), std::string::npos) << text;
    EXPECT_TRUE(p.dir.exists("OUT.TXT"));
}

// A script deleted while the menu shows it: its name must not run another.
TEST(Program, TheNameOfADeletedScriptRunsNoOtherScript) {
    struct DeletingHost : host::HeadlessHost {
        using HeadlessHost::HeadlessHost;
        // The banner reads the clock first, after discovery.
        pc::LocalTime local_time() override {
            std::filesystem::remove("LONGSCRIPTA.VRN");
            return HeadlessHost::local_time();
        }
    };
    WorkDir dir;
    dir.write("LONGSCRIPTA.VRN", script("A", "OUTA.TXT"));
    dir.write("LONGSCRIPTB.VRN", script("B", "OUTB.TXT"));
    pc::Machine m;
    DeletingHost host{m};
    host.exhaust_after_us = 50'000;
    host.redirected_io = true;
    host.key(13, 0x1C);
    int exit_code = -1;
    try {
        exit_code = formrun::run(m);
    } catch (const pc::InputEnded&) {
    }
    EXPECT_EQ(exit_code, 255);
    const std::string text = host.text_dump();
    EXPECT_NE(text.find("File not found in module FORMRUN"), std::string::npos) << text;
    EXPECT_FALSE(dir.exists("OUTA.TXT"));
    EXPECT_FALSE(dir.exists("OUTB.TXT"));
}

}  // namespace
