/*
 * Collects up to 49 file names from a directory search, sorts them and shows them twelve at a time
 * with one entry highlighted, its name and artist repeated in two fields below the list's top.
 * scan_and_sort comes first, then look_up_artists, because the sort moves names without their
 * artists; draw_from_top then shows the result. The state lives in FileList, where index and
 * window_row move together, so the top row shows entry index - window_row + 1. List drawing
 * narrows the text window and must restore the whole screen before the fields are drawn, as cursor
 * positions count from the window's corner.
 */
#include "artshow/file_list.h"

#include <algorithm>
#include <array>
#include <utility>

#include "artshow/runtime/dir_search.h"

namespace artshow::files {
namespace {

struct Artist {
    std::string_view prefix;  // two upper-case letters and "-"
    std::string_view name;    // at most 22 characters
};

constexpr auto kArtists = std::to_array<Artist>({
    // prefix  display name
    {"QX-", "Quixote"},
    {"NB-", "Nebula"},
    {"DR-", "Dr. Raster"},
    {"KZ-", "Kilobyte Zero"},
    {"MF-", "Moonfish"},
    {"PX-", "Pixel Vandal"},
    {"SL-", "Slate"},
    {"TW-", "Twilight Weaver"},
    {"VO-", "Vortex Overdrive"},
    {"WB-", "Wireblade"},
    {"XY-", "Xylo"},
});
static_assert(kArtists.size() == 11);
// Checked at compile time: artist_of compares exactly three characters, and a name over 22 would
// not be erased completely by the blanks draw_artist_field writes.
static_assert(std::all_of(kArtists.begin(), kArtists.end(), [](const Artist& a) {
    return a.prefix.size() == 3 && a.prefix[0] >= 'A' && a.prefix[0] <= 'Z' && a.prefix[1] >= 'A' &&
           a.prefix[1] <= 'Z' && a.prefix[2] == '-' && a.name.size() <= kArtistWidth;
}));

// The list window: names are written 13 columns wide, the highlight and the
// scrolling take one column more.
constexpr uint8_t kLeft = 5, kNameRight = 17, kRight = 18, kTop = 12, kBottom = 23;
constexpr uint8_t kFileFieldCol = 38, kFileFieldRow = 22;
constexpr uint8_t kArtistFieldCol = 32, kArtistFieldRow = 24;
constexpr uint8_t kSearchAttr = 0x20;

runtime::TextConsole& con(video::Video& v) { return *v.con; }

// Any number outside 1 to 50 gives an empty string, so drawing may run past the end of the list.
// The empty string is static because a reference to it is returned.
const std::string& slot(const std::array<std::string, kSlots + 1>& slots, int i) {
    static const std::string empty;
    return i >= 1 && i <= kSlots ? slots[static_cast<size_t>(i)] : empty;
}

void whole_screen(video::Video& v) { runtime::set_window(con(v), 1, 1, 80, 25); }

void highlight_row(video::Video& v, int row) {
    video::highlight(v, kLeft, static_cast<uint8_t>(row), kRight, static_cast<uint8_t>(row));
}
void unhighlight_row(video::Video& v, int row) {
    video::unhighlight(v, kLeft, static_cast<uint8_t>(row), kRight, static_cast<uint8_t>(row));
}

// Must follow each change of index, since the fields and the scrolling steps write current_file
// and not the slot itself.
void copy_current(FileList& fl) {
    fl.current_file = slot(fl.names, fl.index);
    fl.current_artist = slot(fl.artists, fl.index);
}

void draw_fields(FileList& fl, video::Video& v) {
    draw_current_file_field(fl, v);
    draw_artist_field(fl, v);
}

// Writes twelve rows from entry `first` on; the last row gets no line break,
// which would scroll the window.
void draw_rows(FileList& fl, video::Video& v, int first, int highlight_window_row) {
    // Twelve rows are written even when fewer entries remain; the cleared or out-of-range slots
    // print as nothing and leave their rows blank.
    runtime::no_sound(con(v));
    runtime::set_window(con(v), kLeft, kTop, kNameRight, kBottom);
    video::set_colours(v, 15, 0);
    runtime::clear_window(con(v));
    for (int r = 1; r <= kWindowRows; ++r) {
        runtime::write(con(v), slot(fl.names, first + r - 1));
        if (r < kWindowRows) runtime::line_break(con(v));
    }
    // Window rows count from 1 and screen rows from kTop, so window row 5 is screen row 5 + 12 - 1
    // = 16.
    highlight_row(v, highlight_window_row + kTop - 1);
    whole_screen(v);
}

// Done before each search call so that no characters of an earlier, longer name remain behind the
// new one. A.TXT thus fills its slot as 5 characters, a 0 and 6 spaces.
void fill_name_field(runtime::SearchRecord& r) {
    std::fill_n(r.bytes.begin() + runtime::SearchRecord::kName, runtime::SearchRecord::kNameBytes,
                uint8_t{' '});
}

}  // namespace

std::string_view artist_of(std::string_view name_slot) {
    // QX-ART.ANS gives "QX-" and so Quixote. The comparison is case-sensitive, and a name shorter
    // than three characters, even an empty one, simply matches no prefix.
    std::string_view prefix = name_slot.substr(0, 3);
    for (const Artist& a : kArtists)
        if (a.prefix == prefix) return a.name;
    return kUnknownArtist;
}

void scan_and_sort(FileList& fl, std::string_view mask) {
    // Uses the count of the previous scan, so it has to run before count is reset; otherwise old
    // names would show below a shorter new list.
    for (int i = 1; i <= fl.count; ++i) fl.names[static_cast<size_t>(i)].clear();

    runtime::DirSearch d;
    fill_name_field(d.dta);
    bool found = runtime::find_first(d, mask, kSearchAttr) == pc::dos::Error::None;
    fl.count = 0;
    // Stops at the first search error or after 49 entries; further matches are left out.
    for (int i = 1; found && i <= kMaxEntries; ++i) {
        ++fl.count;
        const uint8_t* field = d.dta.bytes.data() + runtime::SearchRecord::kName;
        fl.names[static_cast<size_t>(i)].assign(field, field + kNameWidth);
        fill_name_field(d.dta);
        found = runtime::find_next(d) == pc::dos::Error::None;
    }

    // Exchange sort; std::string compares its characters as unsigned bytes.
    for (int a = 1; a < fl.count; ++a)
        for (int b = a + 1; b <= fl.count; ++b)
            if (fl.names[static_cast<size_t>(a)] > fl.names[static_cast<size_t>(b)])
                std::swap(fl.names[static_cast<size_t>(a)], fl.names[static_cast<size_t>(b)]);

    // With no match, slot 1 is empty, so current_file becomes empty while index still is 1 and
    // count is 0.
    fl.current_file = fl.names[1];
    fl.index = 1;
    // The mask may carry a 0 and bytes after it; the directory part is taken only from what
    // precedes the 0. Without a 0, find gives npos and the whole mask is used.
    std::string_view pattern = mask.substr(0, mask.find('\0'));
    fl.dir = std::string(pc::dos::dir_part(pattern));
}

void look_up_artists(FileList& fl) {
    for (int i = 1; i <= fl.count; ++i)
        fl.artists[static_cast<size_t>(i)] = artist_of(fl.names[static_cast<size_t>(i)]);
}

void clear_list_window(video::Video& v) {
    runtime::set_window(con(v), kLeft, kTop, kRight, kBottom);
    video::set_colours(v, 15, 0);
    runtime::clear_window(con(v));
    whole_screen(v);
}

// The name field shows current_file as it stands, which after scan_and_sort is entry 1; the artist
// is looked up again from index.
void draw_from_top(FileList& fl, video::Video& v) {
    draw_rows(fl, v, 1, 1);
    fl.window_row = 1;
    fl.index = 1;
    draw_fields(fl, v);
}

void redraw(FileList& fl, video::Video& v) {
    // Keeps the highlighted entry on its row: with index 20 and window_row 5 the top entry is 16,
    // and row 5 shows 16 + 5 - 1 = 20.
    draw_rows(fl, v, fl.index - fl.window_row + 1, fl.window_row);
    draw_fields(fl, v);
}

void step_up(FileList& fl, video::Video& v) {
    if (fl.index <= 1) return;
    if (fl.window_row > 1) {
        video::hide_cursor(v);
        // The new row is highlighted before the old one is restored. From window row 5 this is
        // screen row 15; after the decrement, window_row + kTop gives 16, the row just left.
        highlight_row(v, fl.window_row + kTop - 2);
        --fl.window_row;
        --fl.index;
        copy_current(fl);
        unhighlight_row(v, fl.window_row + kTop);
    } else {
        // The list scrolls down: only the new top name is written.
        video::set_colours(v, 15, 0);
        runtime::set_window(con(v), kLeft, kTop, kRight, kBottom);
        // The highlight is taken off before the scroll, or it would move down to the second row
        // together with the old top name.
        unhighlight_row(v, kTop);
        runtime::insert_line(con(v));
        --fl.index;
        copy_current(fl);
        runtime::go_to(con(v), 1, 1);
        runtime::write(con(v), fl.current_file);
        runtime::line_break(con(v));
        highlight_row(v, kTop);
        fl.window_row = 1;
        whole_screen(v);
    }
    draw_fields(fl, v);
}

void step_down(FileList& fl, video::Video& v) {
    if (fl.index >= fl.count) return;
    if (fl.window_row < kWindowRows) {
        video::hide_cursor(v);
        // Mirrors step_up: from window row 5 the new row is 17, and after the increment 6 + 12 - 2
        // = 16 is the row left.
        highlight_row(v, fl.window_row + kTop);
        ++fl.window_row;
        ++fl.index;
        copy_current(fl);
        unhighlight_row(v, fl.window_row + kTop - 2);
    } else {
        // The list scrolls up; no line break after the new bottom name, which
        // would scroll the window once more.
        video::set_colours(v, 15, 0);
        runtime::set_window(con(v), kLeft, kTop, kRight, kBottom);
        // Taken off first for the same reason as in step_up: the old bottom row is about to move
        // up one.
        unhighlight_row(v, kBottom);
        // Deleting the line at the window's top moves the other rows up and frees the bottom row
        // for the new name.
        runtime::go_to(con(v), 1, 1);
        runtime::delete_line(con(v));
        ++fl.index;
        copy_current(fl);
        runtime::go_to(con(v), 1, kWindowRows);
        runtime::write(con(v), fl.current_file);
        highlight_row(v, kBottom);
        fl.window_row = kWindowRows;
        whole_screen(v);
    }
    draw_fields(fl, v);
}

void draw_current_file_field(FileList& fl, video::Video& v) {
    video::set_colours(v, 7, 7);
    runtime::go_to(con(v), kFileFieldCol, kFileFieldRow);
    // Blanks the full width first, so a shorter name leaves nothing of the one before it. This
    // needs the whole-screen window.
    runtime::write(con(v), std::string(kNameWidth, ' '));
    video::set_colours(v, 1, 7);
    runtime::go_to(con(v), kFileFieldCol, kFileFieldRow);
    runtime::write(con(v), fl.current_file);
    runtime::line_break(con(v));
    video::set_colours(v, 0, 0);
}

void draw_artist_field(FileList& fl, video::Video& v) {
    // The cursor is put back at the end, so drawing this field leaves the position where the
    // caller had it.
    uint8_t x = runtime::where_x(con(v)), y = runtime::where_y(con(v));
    video::set_colours(v, 7, 7);
    runtime::go_to(con(v), kArtistFieldCol, kArtistFieldRow);
    runtime::write(con(v), std::string(kArtistWidth, ' '));
    runtime::line_break(con(v));
    video::set_colours(v, 1, 7);
    runtime::go_to(con(v), kArtistFieldCol, kArtistFieldRow);
    // Refreshed from index here, so the field is right even when the caller did not run
    // copy_current.
    fl.current_artist = slot(fl.artists, fl.index);
    runtime::write(con(v), fl.current_artist);
    runtime::line_break(con(v));
    runtime::go_to(con(v), x, y);
    video::set_colours(v, 0, 0);
}

}  // namespace artshow::files
