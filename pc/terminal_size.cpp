/*
 * Decides whether a terminal can show a screen and words the notice for one that cannot.
 * too_small_notice wraps the wordings in turn and stops at the first that fits. If none does, the
 * last one tried is still in `lines` and gets cut.
 */
#include "pc/terminal_size.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace pc {
namespace {

// Longest first. Arguments: needed columns and rows, then the terminal's.
constexpr auto kWordings = std::to_array<const char*>({
    "Terminal too small: %dx%d needed, have %dx%d",
    "Terminal too small: %dx%d needed",
    "Too small: need %dx%d",
    "Need %dx%d",
    "%dx%d",
});
static_assert(kWordings.size() == 5);

// Words of `text` in lines of at most `width`; a longer word gets a line of its own.
std::vector<std::string> wrap(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        // The 1 is the joining blank: at width 10, "Need 80x25" just fits.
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

}  // namespace

bool screen_fits(TermSize have, int cols, int rows) {
    return have.cols <= 0 || (have.cols >= cols && have.rows >= rows);
}

std::string too_small_notice(TermSize have, int cols, int rows) {
    const size_t width = have.cols > 0 ? size_t(have.cols) : 80;
    const size_t height = have.rows > 0 ? size_t(have.rows) : 1;
    std::vector<std::string> lines;
    // For 80x25 on a 20x2 terminal the first wording wraps to three lines and fails; the second
    // gives "Terminal too small:" and "80x25 needed", and is taken.
    for (const char* wording : kWordings) {
        char text[96];
        std::snprintf(text, sizeof text, wording, cols, rows, have.cols, have.rows);
        lines = wrap(text, width);
        bool fits = lines.size() <= height;
        // The line count is not enough, as wrap leaves a long word wider than the terminal.
        for (const std::string& l : lines) fits = fits && l.size() <= width;
        if (fits) break;
    }
    std::string out;
    for (size_t i = 0; i < lines.size() && i < height; ++i) {
        if (i) out += '\n';
        // On a 4x1 terminal "80x25" is cut to "80x2".
        out += lines[i].substr(0, width);
    }
    return out;
}

}  // namespace pc
