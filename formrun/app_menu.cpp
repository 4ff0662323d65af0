#include "formrun/app_menu.h"

#include <array>
#include <vector>

#include "formrun/runtime/error_report.h"
#include "pc/cp437.h"

namespace formrun {

namespace {

namespace con = runtime;

constexpr std::string_view kMask = "*.VRN";
constexpr std::string_view kNoScriptMessage =
    "@C~R10~C28|15S|07or|08ry |15n|07o |15V|12o|08R|04N |15a|07pp|08's |15f|07ou|08nd|09!";
constexpr std::string_view kCodedBy =
    "@C~R01~C01~c01|15C|11o|03ded |15B|11y|09:|15V|11antho|03lmere|08[|15V|12o|08R|04N|09]~d99";
constexpr std::string_view kEraseOne = "~D05@B";
// Counts only what shows, not the colour codes: 6 for the first word and its space, 3 for "By:",
// 11 for the name, 6 for the bracketed tag. It must change together with kCodedBy.
constexpr int kCodedByLength = 26;
// The character after the version number is byte 92h.
constexpr std::string_view kTitleLine =
    "|15V|12o|08R|04N |09Application Generator Version |111|08.|110|14\x92 |08- "
    "|09Coded By|08:|15V|11antho|03lmere|09[|15V|12o|08R|04N|09]";
constexpr std::string_view kWallUnit = "|15V|12o|08R|04N |08'94 |09\xFA ";
constexpr int kWallUnits = 160;  // 11 characters each: rows 3 to 24 exactly

// One position per menu line, just inside the left border at column 20. A 40-character title fills
// columns 21 to 60, up to the right border at 61. More scripts would need a taller frame too.
constexpr auto kRowPrefix = std::to_array<std::string_view>({
    "~r06~c21",
    "~r07~c21",
    "~r08~c21",
    "~r09~c21",
    "~r10~c21",
    "~r11~c21",
    "~r12~c21",
    "~r13~c21",
    "~r14~c21",
    "~r15~c21",
});
static_assert(kRowPrefix.size() == kMaxScripts);
constexpr std::string_view kPlainRow = "|01";
constexpr std::string_view kHighlightRow = "|09";

constexpr uint8_t kScanUp = 72, kScanDown = 80;
constexpr uint8_t kEnter = 13, kEsc = 27;

// Frame and hint, written readably and turned into code page 437 once.
std::vector<std::string> frame_strings() {
    std::vector<std::string> out;
    out.push_back(pc::cp437_from_utf8("~r05~c20|15┘|07└|08──────────────────────────────────────|07┘|15└"));
    out.push_back(pc::cp437_from_utf8("~r06~c20|07┐                                        ┌"));
    for (int row = 7; row <= 15; ++row) {
        std::string r = "~r00~c20|08│                                        │";
        // Overwrites the two zeros of "~r00", so row 12 gives '1' and '2'.
        r[2] = static_cast<char>('0' + row / 10);
        r[3] = static_cast<char>('0' + row % 10);
        out.push_back(pc::cp437_from_utf8(r));
    }
    out.push_back(pc::cp437_from_utf8("~r16~c20|07┘                                        └"));
    out.push_back(pc::cp437_from_utf8("~r17~c20|15┐|07┌|08──────────────────────────────────────|07┐|15┌"));
    out.push_back(pc::cp437_from_utf8("~r19~c20|01░▒▓|17|09 Highlight an Application, ESC=Quit |16|01▓▒░"));
    return out;
}

Error title_of(std::string_view name, std::string& title) {
    ScriptReader r;
    if (Error e = open_script(r, name); e != Error::None) return e;
    const Error e = read_line(r, title);
    // Closed before the read's result is looked at, so a failed read leaves no script open.
    close_script(r);
    if (e != Error::None) return e;
    title.resize(kTitleWidth, ' ');
    return Error::None;
}

bool is_no_match(Error e) { return e == Error::FileNotFound; }

}  // namespace

Fault discover(ScriptList& list) {
    list.count = 0;
    con::Find find;
    std::string name;
    Error e = con::find_first(find, kMask, name);
    while (list.count < kMaxScripts) {
        if (is_no_match(e)) break;
        if (e != Error::None) return {e, kAtDiscovery};
        con::File f;
        uint32_t length = 0;
        // A file gone since the search is a fault here, while FileNotFound from the search itself
        // just ends the list.
        if (e = con::open_read(name, false, f); e != Error::None) return {e, kAtDiscovery};
        e = con::length(f, length);
        con::close(f);
        if (e != Error::None) return {e, kAtDiscovery};
        // An empty file takes no slot: count stays, and the next script found fills the same
        // entry.
        if (length > 0) {
            ScriptEntry& entry = list.entries[list.count];
            entry.file_name = name;
            if (e = title_of(name, entry.title); e != Error::None) return {e, kAtTitle};
            ++list.count;
        }
        // An eleventh script is never looked at.
        if (list.count == kMaxScripts) break;
        e = con::find_next(find, name);
    }
    return {};
}

Error draw_banner(State& s) {
    if (Error e = display_text(s, kCodedBy); e != Error::None) return e;
    std::string erase;
    for (int i = 0; i < kCodedByLength; ++i) erase += kEraseOne;
    if (Error e = display_text(s, erase); e != Error::None) return e;
    if (Error e = display_text(s, kTitleLine); e != Error::None) return e;
    if (Error e = display_text(s, "~r02~c01|08" + std::string(80, '\xC4')); e != Error::None) return e;
    // The wall units carry no position, so each goes on where the last ended; this places the
    // first. The frame follows because it is drawn over the wall.
    if (Error e = display_text(s, "~r03~c01"); e != Error::None) return e;
    for (int i = 0; i < kWallUnits; ++i) {
        if (Error e = display_text(s, kWallUnit); e != Error::None) return e;
    }
    for (const std::string& f : frame_strings()) {
        if (Error e = display_text(s, f); e != Error::None) return e;
    }
    return Error::None;
}

// Wraps selection and writes it back: with 3 scripts, 4 becomes 1 and 0 becomes 3. All ten rows
// are redrawn, so the old highlight disappears without its place being remembered. The list must
// hold at least one entry.
Error draw_menu(State& s, const ScriptList& list, int& selection) {
    if (selection > list.count) selection = 1;
    if (selection < 1) selection = list.count;
    for (int k = 1; k <= kMaxScripts; ++k) {
        std::string row(kRowPrefix[k - 1]);
        row += k == selection ? kHighlightRow : kPlainRow;
        if (k <= list.count) row += list.entries[k - 1].title;
        if (Error e = display_text(s, row); e != Error::None) return e;
    }
    return Error::None;
}

Fault run_menu(State& s, const ScriptList& list, MenuChoice& choice, int& selection) {
    selection = 1;
    if (Error e = draw_menu(s, list, selection); e != Error::None) return {e, kAtMenu};
    for (;;) {
        con::Key k;
        if (!con::poll_key(*s.screen, k)) continue;
        int step = 0;
        // An arrow key has no character, only a scan code. Without the test for 0, a keypad digit
        // with the same scan code would move the highlight too.
        if (k.ch == 0 && k.scan == kScanDown) step = 1;
        else if (k.ch == 0 && k.scan == kScanUp) step = -1;
        else if (k.ch == kEsc) {
            choice = MenuChoice::Quit;
            return {};
        } else if (k.ch == kEnter) {
            choice = MenuChoice::Run;
            return {};
        }
        if (step != 0) {
            // May step one past either end; draw_menu wraps it before the next key is read, so
            // Enter finds a valid entry.
            selection += step;
            if (Error e = draw_menu(s, list, selection); e != Error::None) return {e, kAtMenu};
        }
    }
}

int run(pc::Machine& m) {
    con::Screen screen;
    con::init(screen, m);
    State s;
    s.screen = &screen;

    auto fatal = [&](const Fault& f) { return con::report_fatal(screen, f.error, f.where); };

    ScriptList list;
    if (Fault f = discover(list)) return fatal(f);
    if (list.count == 0) {
        // Finding no scripts is a normal end with code 0; only a failure to show the message is
        // reported.
        if (Error e = display_text(s, kNoScriptMessage); e != Error::None) return fatal({e, kAtBanner});
        return 0;
    }
    if (Error e = draw_banner(s); e != Error::None) return fatal({e, kAtBanner});
    MenuChoice choice = MenuChoice::Quit;
    int selection = 1;
    if (Fault f = run_menu(s, list, choice, selection)) return fatal(f);
    if (choice == MenuChoice::Quit) {
        con::set_colors(screen, 7, 0);
        con::clear(screen);
        return 0;
    }
    if (Fault f = run_script(s, list.entries[selection - 1].file_name)) return fatal(f);
    return 0;
}

}  // namespace formrun
