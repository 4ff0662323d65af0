#include "host/terminal/terminal_size.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace host {
namespace {

// Longest first. Arguments: needed columns and rows, then the terminal's.
// Keys do nothing under the notice but the one that leaves: each says which.
constexpr auto kWordings = std::to_array<const char*>({
    "Terminal too small: %dx%d needed, have %dx%d. Enlarge it, or press Ctrl-C to quit.",
    "Terminal too small: %dx%d needed, have %dx%d. Ctrl-C quits.",
    "Terminal too small: %dx%d needed. Ctrl-C quits.",
    "Too small: need %dx%d. Ctrl-C quits.",
    "Need %dx%d. Ctrl-C quits.",
    "Need %dx%d, ^C quits",
    "%dx%d ^C quits",
    "%dx%d ^C",
});
static_assert(kWordings.size() == 8);

// Words of `text` in lines of at most `width`; a longer word gets a line of its own.
std::vector<std::string> wrap(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

int needed_rows(int rows) { return rows > kViewportSlack ? rows - kViewportSlack : 1; }

}  // namespace

bool screen_fits(TermSize have, int cols, int rows) {
    return have.cols <= 0 || (have.cols >= cols && have.rows >= needed_rows(rows));
}

int viewport_top(int top, int rows, int shown, int cursor_row, int first_changed, int last_changed) {
    const int most = rows > shown ? rows - shown : 0;
    top = std::clamp(top, 0, most);
    const auto keep = [&](int first, int last) {  // rows first..last in view; they fit
        if (first < top) top = first;
        else if (last >= top + shown) top = last - shown + 1;
    };
    if (first_changed < 0) {
        if (cursor_row >= 0) keep(cursor_row, cursor_row);
        return top;
    }
    int lo = first_changed, hi = last_changed;
    if (cursor_row >= 0 && std::max(hi, cursor_row) - std::min(lo, cursor_row) < shown) {
        lo = std::min(lo, cursor_row);
        hi = std::max(hi, cursor_row);
    }
    if (hi - lo >= shown) {
        // More changed than fits: the part around the cursor, else the first rows.
        if (cursor_row >= lo && cursor_row <= hi) lo = hi = cursor_row;
        else hi = lo + shown - 1;
    }
    keep(lo, hi);
    return std::clamp(top, 0, most);
}

std::string too_small_notice(TermSize have, int cols, int rows) {
    rows = needed_rows(rows);
    const size_t width = have.cols > 0 ? size_t(have.cols) : 80;
    const size_t height = have.rows > 0 ? size_t(have.rows) : 1;
    std::vector<std::string> lines;
    for (const char* wording : kWordings) {
        char text[128];
        std::snprintf(text, sizeof text, wording, cols, rows, have.cols, have.rows);
        lines = wrap(text, width);
        bool fits = lines.size() <= height;
        for (const std::string& l : lines) fits = fits && l.size() <= width;
        if (fits) break;
    }
    std::string out;
    for (size_t i = 0; i < lines.size() && i < height; ++i) {
        if (i) out += '\n';
        out += lines[i].substr(0, width);
    }
    return out;
}

}  // namespace host
