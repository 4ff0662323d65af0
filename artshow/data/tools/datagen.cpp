// Turns the editable font and screen sources into the C++ arrays of the
// viewer's built-in data, and shows a screen source on a terminal.
//
//   datagen generate DATADIR OUT.cpp   write the arrays
//   datagen preview DATADIR NAME       print screens/NAME.screen in colour
//
// Font source (fonts/*.font): the font text of pc/font_text.h.
//
// Screen source (screens/*.screen): a "legend" of lines "L HH [note]" (one
// letter, the attribute byte in hex), then "text" and "attr", each followed by
// 25 rows framed as |...| holding 80 cells. Text cells are the characters the
// menu font shows (the screens are always shown in it), so its arrows are
// written as ← → ↑ ↓. Lines starting with '#' are comments.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/colour.h"  // the preview shows the colours the program will
#include "pc/cp437.h"
#include "pc/font_text.h"
#include "pc/utf8.h"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;

using Image = std::array<uint8_t, 2 * kCols * kRows>;

struct Error {
    std::string text;
};

// A source that cannot be read is an error, not an empty file.
std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return std::nullopt;
    return text;
}

std::optional<std::vector<std::string>> read_lines(const std::string& path) {
    auto text = read_text(path);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string where(const std::string& path, size_t line) {
    return path + ":" + std::to_string(line + 1) + ": ";
}

std::optional<Error> parse_font(const std::string& path, pc::Font& font) {
    auto text = read_text(path);
    if (!text) return Error{path + ": cannot read"};
    const pc::FontText parsed = pc::parse_font_text(*text);
    if (parsed.error) return Error{where(path, parsed.error_line - 1) + parsed.error};
    font = parsed.font;
    return std::nullopt;
}

// Reads the 25 framed rows that follow a section line; each row yields 80 code points.
std::optional<Error> read_grid(const std::string& path, const std::vector<std::string>& lines, size_t& i,
                               std::array<std::u32string, kRows>& grid) {
    for (int r = 0; r < kRows; ++r) {
        if (++i >= lines.size()) return Error{where(path, i) + "expected 25 rows"};
        auto cells = pc::utf8_code_points(lines[i]);
        if (!cells) return Error{where(path, i) + "not UTF-8"};
        if (cells->size() != kCols + 2 || cells->front() != U'|' || cells->back() != U'|')
            return Error{where(path, i) + "a row is |, 80 cells, | (got " + std::to_string(cells->size()) +
                         " characters)"};
        grid[r] = cells->substr(1, kCols);
    }
    return std::nullopt;
}

std::optional<Error> parse_screen(const std::string& path, const pc::Font& menu, Image& image) {
    auto lines = read_lines(path);
    if (!lines) return Error{path + ": cannot read"};
    // The screens are shown in the menu font: its lowest glyph for a character
    // wins, and glyph 0 is left out so a blank is the space.
    std::map<char32_t, uint8_t> glyph_of;
    for (int g = 255; g >= 1; --g) glyph_of[menu.unicode[g]] = static_cast<uint8_t>(g);

    std::map<char32_t, uint8_t> legend;
    std::array<std::u32string, kRows> text, attr;
    bool have_text = false, have_attr = false;
    enum { kNone, kLegend } section = kNone;
    for (size_t i = 0; i < lines->size(); ++i) {
        const std::string& l = (*lines)[i];
        if (l.empty() || l[0] == '#') continue;
        if (l == "legend") {
            section = kLegend;
        } else if (l == "text" || l == "attr") {
            section = kNone;
            const size_t at = i;
            if (auto e = read_grid(path, *lines, i, l == "text" ? text : attr)) return e;
            (l == "text" ? have_text : have_attr) = true;
            if (l == "attr") {
                for (int r = 0; r < kRows; ++r)
                    for (char32_t c : attr[r])
                        if (!legend.count(c))
                            return Error{where(path, at + 1 + r) + "letter not in the legend"};
            }
        } else if (section == kLegend) {
            unsigned a = 0;
            char letter = 0;
            if (std::sscanf(l.c_str(), " %c %2x", &letter, &a) != 2)
                return Error{where(path, i) + "expected \"L HH\" in the legend"};
            legend[static_cast<unsigned char>(letter)] = static_cast<uint8_t>(a);
        } else {
            return Error{where(path, i) + "expected legend, text or attr"};
        }
    }
    if (!have_text || !have_attr) return Error{path + ": needs both a text and an attr grid"};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            auto g = glyph_of.find(text[r][c]);
            if (g == glyph_of.end())
                return Error{path + ": row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                             ": the menu font has no such character"};
            image[2 * (r * kCols + c)] = g->second;
            image[2 * (r * kCols + c) + 1] = legend.at(attr[r][c]);
        }
    return std::nullopt;
}

void emit_bytes(std::ostream& out, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << "0x"
            << "0123456789ABCDEF"[p[i] >> 4] << "0123456789ABCDEF"[p[i] & 15] << ',';
    }
    out << '\n';
}

// Each array is spelled as a C array and converted with std::to_array, so a
// wrong count of bytes is a type error rather than silent zero padding.
void emit_font(std::ostream& out, const std::string& name, const pc::Font& f) {
    out << "constexpr uint8_t " << name << "Glyphs[] = {";
    emit_bytes(out, f.glyphs.data(), f.glyphs.size());
    out << "};\nconstexpr char32_t " << name << "Unicode[] = {";
    for (int g = 0; g < 256; ++g)
        out << (g % 8 == 0 ? "\n    " : " ") << "0x" << std::hex << static_cast<uint32_t>(f.unicode[g])
            << std::dec << ',';
    out << "\n};\nconstexpr pc::Font " << name << "{std::to_array(" << name << "Glyphs), std::to_array("
        << name << "Unicode)};\n\n";
}

void emit_image(std::ostream& out, const std::string& name, const Image& s) {
    out << "constexpr uint8_t " << name << "Bytes[] = {";
    emit_bytes(out, s.data(), s.size());
    out << "};\nconstexpr ScreenImage " << name << " = std::to_array(" << name << "Bytes);\n\n";
}

int fail(const Error& e) {
    std::fprintf(stderr, "datagen: %s\n", e.text.c_str());
    return 1;
}

int generate(const std::string& dir, const std::string& out_path) {
    pc::Font menu, exit;
    if (auto e = parse_font(dir + "/fonts/menu.font", menu)) return fail(*e);
    if (auto e = parse_font(dir + "/fonts/exit.font", exit)) return fail(*e);
    constexpr auto names = std::to_array<const char*>({"main", "members", "sites"});
    std::array<Image, names.size()> images{};
    for (size_t k = 0; k < names.size(); ++k)
        if (auto e = parse_screen(dir + "/screens/" + names[k] + ".screen", menu, images[k])) return fail(*e);

    std::ostringstream out;
    out << "// Generated by datagen from artshow/data/fonts and artshow/data/screens; edit those.\n"
           "#include \"artshow/data/data.h\"\n\n#include <array>\n\nnamespace artshow::data {\nnamespace "
           "{\n\n";
    emit_font(out, "kMenuFont", menu);
    emit_font(out, "kExitFont", exit);
    emit_image(out, "kMainScreen", images[0]);
    emit_image(out, "kMembersScreen", images[1]);
    emit_image(out, "kSitesScreen", images[2]);
    out << "}  // namespace\n\n"
           "const pc::Font& menu_font() { return kMenuFont; }\n"
           "const pc::Font& exit_font() { return kExitFont; }\n"
           "const ScreenImage& main_screen() { return kMainScreen; }\n"
           "const ScreenImage& members_screen() { return kMembersScreen; }\n"
           "const ScreenImage& sites_screen() { return kSitesScreen; }\n\n"
           "}  // namespace artshow::data\n";
    // Written whole or not at all, so a failed run never leaves a half file for the build.
    const std::string tmp = out_path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << out.str();
        if (!f.flush()) return fail(Error{tmp + ": cannot write"});
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) return fail(Error{out_path + ": cannot write"});
    return 0;
}

int preview(const std::string& dir, const std::string& name) {
    pc::Font menu;
    if (auto e = parse_font(dir + "/fonts/menu.font", menu)) return fail(*e);
    Image image{};
    if (auto e = parse_screen(dir + "/screens/" + name + ".screen", menu, image)) return fail(*e);
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        int last = -1;
        for (int c = 0; c < kCols; ++c) {
            const uint8_t ch = image[2 * (r * kCols + c)], a = image[2 * (r * kCols + c) + 1];
            if (a != last) {
                const uint32_t fg = pc::kVgaPalette[pc::attr_fg(a)];
                const uint32_t bg = pc::kVgaPalette[pc::attr_bg(a)];
                char sgr[64];
                std::snprintf(sgr, sizeof sgr, "\x1b[0;%s38;2;%u;%u;%u;48;2;%u;%u;%um",
                              pc::attr_blinks(a) ? "5;" : "", fg >> 16, fg >> 8 & 255, fg & 255, bg >> 16,
                              bg >> 8 & 255, bg & 255);
                out += sgr;
                last = a;
            }
            pc::append_utf8(out, ch == 0 ? U' ' : menu.unicode[ch]);
        }
        out += "\x1b[0m\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "generate") return generate(args[1], args[2]);
    if (args.size() == 3 && args[0] == "preview") return preview(args[1], args[2]);
    std::fprintf(stderr,
                 "usage: datagen generate DATADIR OUT.cpp\n"
                 "       datagen preview DATADIR main|members|sites\n");
    return 2;
}
