#include "artshow/file_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "host/headless_host.h"
#include "tests/artshow/name_slot.h"
#include "tests/support/support.h"

namespace {

using artshow::files::FileList;
using artshow_test::slot;

// The buffer holds 15 characters and a terminator, enough for a 12-character 8.3 name; anything
// longer would be cut.
std::string numbered(const char* fmt, int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, fmt, i);
    return buf;
}

struct FileListTest : ::testing::Test {
    test_support::WorkDir dir;
    pc::Machine m;
    host::HeadlessHost host{m};
    artshow::runtime::TextConsole con;
    artshow::video::Video v;
    FileList fl;

    void SetUp() override {
        artshow::runtime::init(con, m);
        artshow::video::init(v, m, con);
        artshow::video::set_mode(v, 0);
    }
    // Numbers start at 1 and are padded to two digits, so up to 99 files the sorted order is also
    // the numeric one and entry i is file i.
    void make(int n, const char* fmt = "F%02d.VOR") {
        for (int i = 1; i <= n; ++i) dir.write(numbered(fmt, i), "x");
    }
    void show(std::string_view mask = "*.VOR") {
        // The order matters: the artists are looked up from the names the scan has just stored,
        // and the drawing shows both.
        artshow::files::scan_and_sort(fl, mask);
        artshow::files::look_up_artists(fl);
        artshow::files::draw_from_top(fl, v);
    }
    // The twelve name cells of a list window row.
    std::string row_names(int window_row) const { return test_support::cell_text(m, 5, window_row + 11, 12); }
    // The name slots the window shows, from its top row.
    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int r = 1; r <= 12; ++r) rows.push_back(row_names(r));
        return rows;
    }
    // Twelve consecutive names, as a full window shows them: first = 2 gives F02 to F13.
    std::vector<std::string> expect_window(int first, const char* fmt = "F%02d.VOR") const {
        std::vector<std::string> rows;
        for (int r = 0; r < 12; ++r) rows.push_back(slot(numbered(fmt, first + r)));
        return rows;
    }
    // Gives the window row, 1 to 12, of the highlight, or 0 when there is none. A row counts only
    // if columns 5 to 18 all have it; a partly highlighted row or a second one fails the test.
    int highlighted_row() const {
        int found = 0;
        for (int r = 12; r <= 23; ++r) {
            bool all = true, none = true;
            for (int c = 5; c <= 18; ++c) {
                // Looks at the background colour only, so the text colour and the top bit do not
                // matter.
                bool hi = (pc::cell_attr(m, c, r) & 0x70) == 0x10;
                all = all && hi;
                none = none && !hi;
            }
            EXPECT_TRUE(all || none) << "row " << r << " half highlighted";
            if (all) {
                EXPECT_EQ(found, 0) << "two highlighted rows";
                // Screen row 12 is window row 1.
                found = r - 11;
            }
        }
        return found;
    }
    std::string field(int col, int row, int width) const {
        return test_support::cell_text(m, col, row, width);
    }
    void down(int n) {
        for (int i = 0; i < n; ++i) artshow::files::step_down(fl, v);
    }
    void up(int n) {
        for (int i = 0; i < n; ++i) artshow::files::step_up(fl, v);
    }
};

TEST_F(FileListTest, NamesSortByCharacterCodeAndPrefixesComeFirst) {
    for (const char* n : {"B.ANS", "ABC.ANS", "A1.ANS", "ABC", "A.ANS", "ABCDEFGH.ANS"}) dir.write(n, "x");
    artshow::files::scan_and_sort(fl, "*.*");
    ASSERT_EQ(fl.count, 6);
    // A dot sorts before digits and letters, so A.ANS precedes A1.ANS and ABC.ANS precedes
    // ABCDEFGH.ANS.
    const char* order[] = {"A.ANS", "A1.ANS", "ABC", "ABC.ANS", "ABCDEFGH.ANS", "B.ANS"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fl.names[i + 1], slot(order[i])) << i + 1;
    EXPECT_EQ(fl.current_file, slot("A.ANS"));
    EXPECT_EQ(fl.index, 1);
}

TEST_F(FileListTest, OnlyTheFirst49InDirectoryOrderAreListed) {
    // Host byte order puts the upper-case names first, so the eleven lower-case
    // names at the end of the directory are the ones left out.
    for (int i = 0; i < 30; ++i) dir.write(numbered("B%02d.VOR", i), "x");
    for (int i = 0; i < 30; ++i) dir.write(numbered("a%02d.vor", i), "x");
    artshow::files::scan_and_sort(fl, "*.VOR");
    // All 30 upper-case names and the first 19 lower-case ones, a00 to a18.
    ASSERT_EQ(fl.count, 49);
    // The lower-case files are listed in upper case and sorted only after the cut, so they come
    // first although the directory gave them last.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(fl.names[i + 1], slot(numbered("A%02d.VOR", i)));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(fl.names[i + 20], slot(numbered("B%02d.VOR", i)));
    // The entry after the last stays empty.
    EXPECT_EQ(fl.names[50], "");
}

TEST_F(FileListTest, OnlyPlainFilesMatchingTheMaskAreListed) {
    dir.write("ONE.VOR", "x");
    dir.write("TWO.ANS", "x");
    dir.write("SUB.VOR/INNER.VOR", "x");  // a directory that matches the mask
    // The mask matches whatever its case.
    artshow::files::scan_and_sort(fl, "*.VoR");
    ASSERT_EQ(fl.count, 1);
    EXPECT_EQ(fl.names[1], slot("ONE.VOR"));
    // A directory part finds the names in that directory, listed bare.
    artshow::files::scan_and_sort(fl, "SUB.VOR\\*.VOR");
    ASSERT_EQ(fl.count, 1);
    EXPECT_EQ(fl.names[1], slot("INNER.VOR"));
}

TEST_F(FileListTest, ARescanReplacesTheWholeList) {
    make(5);
    show();
    // Moves off entry 1 first, so that the check of index below proves the rescan resets it.
    down(3);
    artshow::files::scan_and_sort(fl, "*.NON");
    EXPECT_EQ(fl.count, 0);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(fl.names[i], "");
    EXPECT_EQ(fl.current_file, "");
    EXPECT_EQ(fl.index, 1);
}

TEST_F(FileListTest, AnEmptyListShowsBlankRowsAndFieldsAndDoesNotMove) {
    show("*.NONE");
    EXPECT_EQ(fl.count, 0);
    for (const std::string& r : window()) EXPECT_EQ(r, std::string(12, ' '));
    // The two fields below the list: the current file's name at column 38, row 22, and its artist
    // at column 32, row 24.
    EXPECT_EQ(field(38, 22, 12), std::string(12, ' '));
    EXPECT_EQ(field(32, 24, 22), std::string(22, ' '));
    down(1);
    up(1);
    EXPECT_EQ(fl.index, 1);
    // The highlight stays on the first row even with nothing to select.
    EXPECT_EQ(highlighted_row(), 1);
}

TEST_F(FileListTest, AShortListLeavesBlankRowsAndStopsAtItsEnd) {
    make(5);
    show();
    std::vector<std::string> rows = window();
    for (int r = 0; r < 5; ++r) EXPECT_EQ(rows[r], slot(numbered("F%02d.VOR", r + 1)));
    for (int r = 5; r < 12; ++r) EXPECT_EQ(rows[r], std::string(12, ' '));
    // Nine steps from entry 1 would reach 10; the surplus ones must do nothing.
    down(9);
    EXPECT_EQ(fl.index, 5);
    EXPECT_EQ(highlighted_row(), 5);
    EXPECT_EQ(fl.current_file, slot("F05.VOR"));
}

TEST_F(FileListTest, TheWindowScrollsAtBothEdges) {
    make(20);
    show();
    // Eleven steps go from the first row to the last without scrolling.
    down(11);
    EXPECT_EQ(fl.index, 12);
    EXPECT_EQ(fl.window_row, 12);
    EXPECT_EQ(window(), expect_window(1));
    EXPECT_EQ(highlighted_row(), 12);

    down(1);  // scrolls: entries 2 to 13, 13 on the bottom row
    EXPECT_EQ(fl.index, 13);
    EXPECT_EQ(fl.window_row, 12);
    EXPECT_EQ(window(), expect_window(2));
    EXPECT_EQ(highlighted_row(), 12);
    EXPECT_EQ(field(38, 22, 12), slot("F13.VOR"));

    // Climbs from the bottom row to the top one, so the entries shown must not change: 13 - 11 =
    // 2, on row 1.
    up(11);
    EXPECT_EQ(fl.index, 2);
    EXPECT_EQ(fl.window_row, 1);
    EXPECT_EQ(window(), expect_window(2));
    up(1);  // scrolls back: entries 1 to 12
    EXPECT_EQ(fl.index, 1);
    EXPECT_EQ(window(), expect_window(1));
    EXPECT_EQ(highlighted_row(), 1);
    // The rows that came in are in 15 on 0 like the rest.
    for (int r = 12; r <= 23; ++r) EXPECT_EQ(pc::cell_attr(m, 6, r) & 0x0F, 0x0F) << r;
}

TEST_F(FileListTest, ARedrawBringsBackTheSamePicture) {
    make(30);
    show();
    down(24);  // entry 25 on the bottom row, entries 14 to 25 shown
    up(8);     // entry 17 on window row 4
    ASSERT_EQ(fl.index, 17);
    ASSERT_EQ(fl.window_row, 4);

    artshow::video::set_mode(v, 0);  // as viewing a file leaves the screen
    // Has to rebuild the window from index and window_row alone, since the screen is gone: the top
    // entry is 17 - 4 + 1 = 14.
    artshow::files::redraw(fl, v);
    EXPECT_EQ(window(), expect_window(14));
    EXPECT_EQ(highlighted_row(), 4);
    EXPECT_EQ(fl.index, 17);
    EXPECT_EQ(fl.window_row, 4);
    EXPECT_EQ(field(38, 22, 12), slot("F17.VOR"));
}

TEST_F(FileListTest, FieldsFollowTheHighlight) {
    for (const char* n : {"XY-LOGO.VOR", "QX-ROSE.VOR", "ZZ-NONE.VOR"}) dir.write(n, "x");
    // Sorted, the list is QX, XY, ZZ, so each step down changes the artist.
    show();
    EXPECT_EQ(field(38, 22, 12), slot("QX-ROSE.VOR"));
    EXPECT_EQ(field(32, 24, 22), "Quixote" + std::string(15, ' '));
    EXPECT_EQ(pc::cell_attr(m, 38, 22), 0x71);
    // The field's last column, with text and background the same colour, so nothing written there
    // can be seen.
    EXPECT_EQ(pc::cell_attr(m, 53, 24), 0x77);
    down(1);
    EXPECT_EQ(field(38, 22, 12), slot("XY-LOGO.VOR"));
    EXPECT_EQ(field(32, 24, 22), "Xylo" + std::string(18, ' '));
    down(1);
    EXPECT_EQ(field(32, 24, 22), "UnKnown" + std::string(15, ' '));
    EXPECT_EQ(con.attr, 0x00);  // the colours the renderer then clears with
}

// The artist field names the group's eleven artists, as the members screen
// lists them, by the first three characters of a file's name.
TEST(ArtistLookup, PrefixesMatchWholeAndWithCase) {
    struct Case {
        const char* name;
        std::string_view artist;
    };
    const Case cases[] = {
        // one file of each artist
        {"DR-ART.VOR", "Dr. Raster"},
        {"KZ-WIDE.VOR", "Kilobyte Zero"},
        {"MF-TALL.VOR", "Moonfish"},
        {"NB-NIGHT.VOR", "Nebula"},
        {"PX-SPIN.VOR", "Pixel Vandal"},
        {"QX-PALET.VOR", "Quixote"},
        {"SL-ROOF.VOR", "Slate"},
        {"TW-WEAVE.VOR", "Twilight Weaver"},
        {"VO-VORTX.VOR", "Vortex Overdrive"},
        {"WB-WIRES.VOR", "Wireblade"},
        {"XY-LOGO.VOR", "Xylo"},
        // the prefix alone is a name too; any extension
        {"XY-", "Xylo"},
        {"QX-A.ANS", "Quixote"},
        // no artist: another prefix, another case, no dash, too short
        {"ZZ-BOX.VOR", "UnKnown"},
        {"AB-CD.VOR", "UnKnown"},
        {"xy-LOGO.VOR", "UnKnown"},
        {"Xy-LOGO.VOR", "UnKnown"},
        {"XY_LOGO.VOR", "UnKnown"},
        {"XYLOGO.VOR", "UnKnown"},
        {"XY.VOR", "UnKnown"},
        {"XY", "UnKnown"},
        {"X", "UnKnown"},
    };
    // The name is looked up in its slot form, as the list would pass it.
    for (const Case& c : cases) EXPECT_EQ(artshow::files::artist_of(slot(c.name)), c.artist) << c.name;
}

}  // namespace
