#include "artshow/viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "artshow/data/data.h"
#include "artshow/runtime/lock_keys.h"
#include "host/headless_host.h"
#include "tests/artshow/name_slot.h"
#include "tests/support/support.h"

namespace {

namespace vw = artshow::viewer;
using artshow_test::slot;

constexpr uint8_t kScanF1 = 59, kScanF2 = 60, kScanUp = 72, kScanLeft = 75, kScanRight = 77, kScanDown = 80,
                  kScanAltX = 45;

// One run of the viewer on a fresh machine, with the keys scripted up front.
struct Session {
    pc::Machine m;
    host::HeadlessHost host{m};
    vw::App app;
    std::string report;

    // Runs until the viewer ends (its exit code) or waits for a key the
    // script does not hold (nullopt).
    std::optional<int> run() {
        vw::start_up(app, m);
        try {
            return vw::main_loop(app, report);
        } catch (const pc::InputEnded&) {
            return std::nullopt;
        }
    }
    void ext(uint8_t scan, int times = 1) {
        for (int i = 0; i < times; ++i) host.key(0, scan);
    }
    std::string text(int col, int row, int width) const {
        return test_support::cell_text(m, col, row, width);
    }
    int highlighted_row() const {
        for (int r = 12; r <= 23; ++r)
            if ((pc::cell_attr(m, 5, r) & 0x70) == 0x10) return r - 11;
        return 0;
    }
    bool screen_is(const artshow::data::ScreenImage& img) const {
        return std::memcmp(m.video.data(), img.data(), img.size()) == 0;
    }
};

struct ViewerTest : ::testing::Test {
    test_support::WorkDir dir;
};

TEST_F(ViewerTest, TheFirstMainScreenShowsTheSettingsInTheirFields) {
    dir.write("XY-LOGO.VOR", "x");
    dir.write("AB-NOPE.VOR", "x");
    Session s;
    EXPECT_EQ(s.run(), std::nullopt);
    EXPECT_EQ(s.text(45, 10, 4), "1.10");
    EXPECT_EQ(pc::cell_attr(s.m, 45, 10), 0x71);
    EXPECT_EQ(pc::cell_attr(s.m, 46, 10), 0x79);
    EXPECT_EQ(pc::cell_attr(s.m, 47, 10), 0x71);
    EXPECT_EQ(s.text(37, 15, 11), "CGA(80x25) ");
    EXPECT_EQ(s.text(39, 17, 8), "FaSt    ");
    EXPECT_EQ(s.text(35, 19, 5), "*.VoR");
    for (int c = 37; c < 48; ++c) EXPECT_EQ(pc::cell_attr(s.m, c, 15), 0x03);
    EXPECT_EQ(s.text(38, 22, 12), slot("AB-NOPE.VOR"));
    EXPECT_EQ(s.text(32, 24, 7), "UnKnown");
    EXPECT_EQ(s.m.font, &artshow::data::menu_font());
    EXPECT_GT(s.m.cursor_start, s.m.cursor_end);  // hidden
    EXPECT_EQ(s.app.s.speed, 1);
}

TEST_F(ViewerTest, SpeedStepsStopAtBothEnds) {
    struct Case {
        int lefts, rights;  // Left presses first, then Right presses
        uint8_t level;
        const char* label;
    };
    const Case cases[] = {
        {0, 1, 0, "No DeLaY"}, {0, 3, 0, "No DeLaY"}, {1, 0, 2, "MeDiuM  "}, {2, 0, 3, "sLoW    "},
        {3, 0, 4, "SuX!    "}, {6, 0, 4, "SuX!    "}, {6, 1, 3, "sLoW    "}, {4, 5, 0, "No DeLaY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lefts) + " left, " + std::to_string(c.rights) + " right");
        Session s;
        s.ext(kScanLeft, c.lefts);
        s.ext(kScanRight, c.rights);
        EXPECT_EQ(s.run(), std::nullopt);
        EXPECT_EQ(s.app.s.speed, c.level);
        EXPECT_EQ(s.app.s.speed_label, c.label);
        EXPECT_EQ(s.text(39, 17, 8), c.label);
    }
}

TEST_F(ViewerTest, MaskEntryRules) {
    struct Case {
        const char* typed;  // up to and including the Enter
        const char* mask;
    };
    const Case cases[] = {
        {"*.ans\r", "*.ANS"},
        {"\r", ""},
        {"abcdefghijklmno\r", "ABCDEFGHIJKL"},
        {"\b\bab\bc\r", "AC"},
        {"A\x1b"
         "b\r",
         "A\x1b"
         "B"},
        {"abcdefghijkl\b\bxy\r", "ABCDEFGHIJXY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Session s;
        s.host.text(" ");
        s.host.text(c.typed);
        EXPECT_EQ(s.run(), std::nullopt);
        EXPECT_EQ(s.app.s.mask, c.mask);
        std::string field = c.mask;
        field.resize(13, ' ');
        EXPECT_EQ(s.text(35, 19, 13), field);
    }
}

TEST_F(ViewerTest, AnExtendedKeyInTheMaskEndsThePatternDosSees) {
    dir.write("AB.VOR", "x");
    Session s;
    s.host.text(" *.VOR");
    s.ext(kScanUp);  // stores 0 and the scan code
    s.host.text("\r");
    EXPECT_EQ(s.run(), std::nullopt);
    EXPECT_EQ(s.app.s.mask, std::string("*.VOR\0H", 7));
    EXPECT_EQ(s.app.list.count, 1);
}

TEST_F(ViewerTest, MaskEntryTurnsCapsLockOnAndBack) {
    for (bool caps_before : {false, true}) {
        SCOPED_TRACE(caps_before);
        Session during;
        during.m.bda[0x17] = caps_before ? 0x40 : 0x00;
        during.host.text(" aB");  // the entry still waits after these
        EXPECT_EQ(during.run(), std::nullopt);
        EXPECT_TRUE(artshow::runtime::caps_lock_on(during.m));
        EXPECT_EQ(during.text(35, 19, 3), "AB ");
        EXPECT_GT(during.m.cursor_start, during.m.cursor_end);

        Session after;
        after.m.bda[0x17] = caps_before ? 0x40 : 0x00;
        after.host.text(" aB\r");
        EXPECT_EQ(after.run(), std::nullopt);
        EXPECT_EQ(artshow::runtime::caps_lock_on(after.m), caps_before);
        EXPECT_EQ(after.app.s.mask, "AB");
    }
}

TEST_F(ViewerTest, ANewMaskRescansAndBlanksOldArtists) {
    dir.write("XY-ONE.VOR", "x");
    dir.write("QX-TWO.ANS", "x");
    Session s;
    s.host.text(" *.ans\r");
    EXPECT_EQ(s.run(), std::nullopt);
    EXPECT_EQ(s.app.list.count, 1);
    EXPECT_EQ(s.text(5, 12, 12), slot("QX-TWO.ANS"));
    EXPECT_EQ(s.text(5, 13, 12), std::string(12, ' '));
    EXPECT_EQ(s.text(32, 24, 7), "Quixote");
    EXPECT_EQ(s.app.list.artists[2], std::string(22, ' '));

    Session empty;  // the empty mask lists nothing
    empty.host.text(" *.ans\r \r");
    EXPECT_EQ(empty.run(), std::nullopt);
    EXPECT_EQ(empty.app.list.count, 0);
    EXPECT_EQ(empty.text(5, 12, 12), std::string(12, ' '));
    EXPECT_EQ(empty.text(32, 24, 22), std::string(22, ' '));
    EXPECT_EQ(empty.text(38, 22, 12), std::string(12, ' '));
}

TEST_F(ViewerTest, InfoScreensCloseOnlyOnEscOrTheirOwnKey) {
    dir.write("A.VOR", "x");
    struct Case {
        uint8_t open;
        const artshow::data::ScreenImage& (*image)();
        uint8_t other, close;  // close 0: Esc
    };
    const Case cases[] = {
        {kScanF1, artshow::data::members_screen, kScanF2, 0},
        {kScanF2, artshow::data::sites_screen, kScanF1, 0},
        {kScanF1, artshow::data::members_screen, kScanF2, kScanF1},
        {kScanF2, artshow::data::sites_screen, kScanF1, kScanF2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.open) * 1000 + c.close);
        Session open;
        open.ext(c.open);
        open.ext(c.other);
        open.host.text("x");
        EXPECT_EQ(open.run(), std::nullopt);
        EXPECT_TRUE(open.screen_is(c.image()));

        Session closed;
        closed.ext(c.open);
        closed.ext(c.other);
        closed.host.text("x");
        if (c.close) closed.ext(c.close);
        else closed.host.key(27, 1);
        EXPECT_EQ(closed.run(), std::nullopt);  // Esc closed the screen, not the program
        EXPECT_EQ(closed.text(35, 19, 5), "*.VoR");
        EXPECT_EQ(closed.text(39, 17, 8), "FaSt    ");
        EXPECT_EQ(closed.text(45, 10, 4), "1.10");
        EXPECT_EQ(closed.text(5, 12, 12), slot("A.VOR"));
        EXPECT_EQ(closed.highlighted_row(), 1);
    }
}

TEST_F(ViewerTest, KeysWithoutARowChangeNothing) {
    dir.write("A.VOR", "x");
    dir.write("B.VOR", "x");
    Session idle;
    EXPECT_EQ(idle.run(), std::nullopt);
    Session s;
    s.host.text("qP0");
    s.ext(0x3D);          // F3
    s.ext(kScanUp);       // Up on the first entry
    s.ext(kScanDown, 3);  // Down past the last entry
    s.ext(kScanUp);
    EXPECT_EQ(s.run(), std::nullopt);
    EXPECT_EQ(s.m.video, idle.m.video);
    EXPECT_EQ(s.app.s.screen_mode, 0);
}

TEST_F(ViewerTest, TabStepsTheScreenModeAndEnterDrawsInIt) {
    dir.write("A.VOR", "\x1b[2JHi");
    struct Case {
        int tabs;
        const char* label;
        uint8_t bios_mode, columns, rows;  // what Enter then sets
    };
    const Case cases[] = {
        {0, "CGA(80x25) ", 0x03, 80, 25},  {1, "EGA(80x60) ", 0x4E, 80, 60},
        {2, "VGA(132x80)", 0x21, 132, 60}, {3, "VGA(100x40)", 0x2A, 100, 40},
        {4, "VGA(132x40)", 0x22, 132, 40}, {5, "VGA(132x25)", 0x23, 132, 25},
        {6, "VGA(80x25) ", 0x2C, 80, 25},  {7, "CGA(80x25) ", 0x03, 80, 25},
        {9, "VGA(132x80)", 0x21, 132, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabs);
        Session shown;
        for (int i = 0; i < c.tabs; ++i) shown.host.key(9, 15);
        EXPECT_EQ(shown.run(), std::nullopt);
        EXPECT_EQ(shown.text(37, 15, 11), c.label);
        for (int col = 37; col < 48; ++col) EXPECT_EQ(pc::cell_attr(shown.m, col, 15), 0x03);
        EXPECT_EQ(shown.text(36, 15, 1), " ");  // the box inside, untouched
        EXPECT_EQ(shown.text(39, 17, 8), "FaSt    ");

        Session viewed;
        for (int i = 0; i < c.tabs; ++i) viewed.host.key(9, 15);
        viewed.host.text("\r");  // the prompt then waits for a key
        EXPECT_EQ(viewed.run(), std::nullopt);
        EXPECT_EQ(viewed.m.mode, c.bios_mode);
        EXPECT_EQ(viewed.m.columns, c.columns);
        EXPECT_EQ(viewed.m.rows, c.rows);
        EXPECT_EQ(viewed.text(1, 1, 2), "Hi");
    }

    Session back;  // the setting outlives the view; the main screen stays in 80x25
    back.host.key(9, 15);
    back.host.text("\r");
    back.host.pause_ms(500);
    back.host.text(" ");
    EXPECT_EQ(back.run(), std::nullopt);
    EXPECT_EQ(back.m.columns, 80);
    EXPECT_EQ(back.m.rows, 25);
    EXPECT_EQ(back.text(37, 15, 11), "EGA(80x60) ");
}

TEST_F(ViewerTest, ViewingComesBackToTheSameEntryWithoutARescan) {
    for (int i = 1; i <= 30; ++i)
        dir.write((i < 10 ? "F0" : "F") + std::to_string(i) + ".VOR", "\x1b[2JHi\r\n");
    Session s;
    s.ext(kScanDown, 24);
    s.ext(kScanUp, 8);  // entry 17 on window row 4
    s.host.text("\r");
    s.host.pause_ms(500);  // the prompt cycles
    s.ext(kScanDown);      // leaves the prompt; its second byte is ignored
    EXPECT_EQ(s.run(), std::nullopt);
    EXPECT_EQ(s.app.list.index, 17);  // a rescan would have gone back to 1
    EXPECT_EQ(s.app.list.window_row, 4);
    EXPECT_EQ(s.highlighted_row(), 4);
    EXPECT_EQ(s.text(5, 12, 12), slot("F14.VOR"));
    EXPECT_EQ(s.text(38, 22, 12), slot("F17.VOR"));
    EXPECT_EQ(s.m.font, &artshow::data::menu_font());
    EXPECT_EQ(s.text(39, 17, 8), "FaSt    ");
    EXPECT_FALSE(s.app.s.first_pass);
}

TEST_F(ViewerTest, ViewingUsesTheSpeedLevel) {
    // 200 drawn cells. A key that comes while the drawing runs is taken by it
    // and the prompt stays; one that comes later leaves the prompt.
    dir.write("A.VOR", std::string(200, '#'));
    struct Case {
        int lefts;  // -1: one Right
        uint32_t key_after_ms;
        bool drawing_done;
    };
    const Case cases[] = {
        {-1, 5, true}, {0, 150, false}, {0, 250, true}, {3, 750, false}, {3, 850, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lefts) + " " + std::to_string(c.key_after_ms));
        Session s;
        if (c.lefts < 0) s.ext(kScanRight);
        s.ext(kScanLeft, c.lefts < 0 ? 0 : c.lefts);
        s.host.text("\r");
        s.host.pause_ms(c.key_after_ms);
        s.host.text(" ");
        EXPECT_EQ(s.run(), std::nullopt);
        if (c.drawing_done) EXPECT_EQ(s.text(39, 17, 8), s.app.s.speed_label);
        else EXPECT_EQ(s.text(28, 25, 25), "Press Any Key To Continue");
    }
}

TEST_F(ViewerTest, AFileListedUnderItsAliasOpens) {
    dir.write("Long Name Art.vor", "\x1b[2JHi");
    Session s;
    s.host.text("\r");  // the prompt then waits for a key
    EXPECT_EQ(s.run(), std::nullopt);
    EXPECT_EQ(s.app.list.count, 1);
    EXPECT_EQ(s.app.list.names[1].find('~'), 6u) << s.app.list.names[1];
    EXPECT_EQ(s.report, "");
    EXPECT_EQ(s.text(1, 1, 2), "Hi");
    EXPECT_EQ(s.text(28, 25, 25), "Press Any Key To Continue");
}

TEST_F(ViewerTest, AFileListedFromAnotherDirectoryOpensThere) {
    std::filesystem::create_directories(dir.path() / "work");
    dir.write("sub/IN-SUB.VOR", "\x1b[2Jsub");
    dir.write("UP.VOR", "\x1b[2Jup");
    std::filesystem::current_path(dir.path() / "work");
    for (const char* mask : {"..\\SUB\\*.VOR", "../*.VOR"}) {
        Session s;
        s.host.text(std::string(" ") + mask + "\r\r");
        EXPECT_EQ(s.run(), std::nullopt) << mask;
        EXPECT_EQ(s.app.list.count, 1) << mask;
        EXPECT_EQ(s.report, "") << mask;
        EXPECT_EQ(s.text(1, 1, 3), mask[3] == 'S' ? "sub" : "up ") << mask;
    }
    std::filesystem::current_path(dir.path());
}

TEST_F(ViewerTest, AFileThatCannotBeOpenedStopsTheProgram) {
    // The highlighted file goes away while the main screen waits. A file
    // listed after it does not take its ~N name, so that one is not drawn.
    struct Case {
        std::vector<const char*> files;  // the first is highlighted and deleted
        const char* listed;
    };
    const Case cases[] = {
        {{"GONE.VOR"}, "GONE.VOR"},
        {{"LONGNAMEA.VOR", "LONGNAMEB.VOR"}, "LONGNA~1.VOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        test_support::WorkDir here;
        for (const char* f : c.files) here.write(f, std::string("\x1b[2J") + f);
        Session s;
        static std::filesystem::path target;
        target = here.path(c.files[0]);
        vw::start_up(s.app, s.m);
        s.app.keys.filter = [](uint8_t&) { std::filesystem::remove(target); };
        s.host.text("\r");
        EXPECT_EQ(vw::main_loop(s.app, s.report), 2);
        EXPECT_EQ(s.app.list.names[1].substr(0, std::string_view(c.listed).size()), c.listed);
        EXPECT_EQ(s.report.rfind("Runtime error 002 at ", 0), 0u) << s.report;
        EXPECT_NE(s.m.font, &artshow::data::exit_font());  // no exit sequence
        EXPECT_EQ(s.text(1, 1, 1), " ");                   // nothing drawn
    }
}

TEST_F(ViewerTest, TheExitRestoresTheMachine) {
    struct Case {
        uint8_t ch, scan;
    };
    const Case cases[] = {{27, 1}, {3, 0x2E}, {0, kScanAltX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ch) * 1000 + c.scan);
        Session s;
        s.m.bda[0x17] = 0x40 | 0x10 | 0x03;  // Caps and Scroll on, shift keys down
        vw::start_up(s.app, s.m);
        // Lock keys the user toggles while the viewer runs.
        static pc::Machine* target;
        target = &s.m;
        s.app.keys.filter = [](uint8_t&) { target->bda[0x17] ^= 0x70; };
        s.host.key(c.ch, c.scan);
        EXPECT_EQ(vw::main_loop(s.app, s.report), 0);
        EXPECT_EQ(s.report, "");
        EXPECT_EQ(s.m.bda[0x17], 0x40 | 0x10 | 0x03);
        EXPECT_EQ(s.m.font, &artshow::data::exit_font());
        EXPECT_LE(s.m.cursor_start, s.m.cursor_end);  // shown again
        EXPECT_EQ(s.text(1, 1, int(vw::kCredit.size()) + 1), std::string(vw::kCredit) + " ");
        EXPECT_EQ(pc::cell_attr(s.m, 1, 1), 0x09);
        EXPECT_EQ(s.text(1, 2, 80), std::string(80, ' '));
        EXPECT_EQ(pc::cell_attr(s.m, 1, 2), 0x07);
        EXPECT_EQ(s.app.con.y, 2);
    }
}

// The whole main screen, text and attributes, as a fixture to diff by eye.
// VORN_UPDATE_GOLDEN=1 rewrites it after a deliberate change of the images.
TEST_F(ViewerTest, GoldenMainScreen) {
    dir.write("XY-LOGO.VOR", "x");
    dir.write("QX-ROSE.VOR", "x");
    dir.write("ZZ-WHO.VOR", "x");
    dir.write("short.vor", "x");
    Session s;
    s.ext(kScanDown);
    EXPECT_EQ(s.run(), std::nullopt);
    test_support::expect_golden(s.host.dump(), "artshow/golden/main_screen.txt");
}

}  // namespace
