#include "artshow/art_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "artshow/art_file.h"
#include "artshow/png_picture.h"
#include "cli/quote.h"
#include "pc/cp437.h"
#include "pc/utf8.h"

namespace artshow::art_list {
namespace {

namespace fs = std::filesystem;

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// What an extension says a file is, when no SAUCE record says it.
// clang-format off
constexpr auto kFormats = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"ANS", "ANSi"},     {"ICE", "ANSi"},      {"VOR", "ANSi"},    {"LIT", "ANSi"},  {"DRK", "ANSi"},
    {"ASC", "ASCII"},    {"TXT", "ASCII"},     {"NFO", "ASCII"},   {"DIZ", "ASCII"},
    {"BIN", "BinaryText"}, {"XB", "XBin"},     {"ADF", "ArtWorx"}, {"IDF", "iCE Draw"},
    {"TND", "TundraDraw"}, {"PCB", "PCBoard"}, {"AVT", "Avatar"},
});
// clang-format on
static_assert(kFormats.size() == 16);

std::string format_of(const std::string& name) {
    const std::string ext = upper(fs::path(name).extension().string());
    for (const auto& [e, format] : kFormats)
        if (!ext.empty() && ext.substr(1) == e) return std::string(format);
    return "?";
}

bool is_diz(const std::string& name) {
    const std::string u = upper(fs::path(name).filename().string());
    return u == "FILE_ID.DIZ" || u == "FILE_ID.ANS";
}

// The escape sequences of an ANSI DIZ left out of its text: a cursor move
// right (ESC[nC, how such files skip blanks) as blanks, the others as nothing.
std::string without_escapes(std::string_view b) {
    std::string out;
    for (size_t at = 0; at < b.size(); ++at) {
        if (b[at] != '\x1b' || at + 1 >= b.size() || b[at + 1] != '[') {
            out += b[at];
            continue;
        }
        size_t end = at + 2;
        while (end < b.size() && (std::isdigit(static_cast<unsigned char>(b[end])) || b[end] == ';')) ++end;
        if (end >= b.size()) break;
        if (b[end] == 'C') {
            const std::string_view n = b.substr(at + 2, end - at - 2);
            const int count = n.empty() ? 1 : std::min(std::atoi(std::string(n).c_str()), 80);
            out.append(size_t(std::max(count, 0)), ' ');
        }
        at = end;
    }
    return out;
}

// A pack's text as lines of UTF-8: code page 437, CR LF or LF, ended by a
// byte 26; a control byte shows as its glyph.
std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(16384, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    bytes = without_escapes(bytes.substr(0, bytes.find('\x1a')));
    std::string out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += pc::cp437_to_utf8(line) + "\n";
        at = end + 1;
    }
    return out;
}

// An XBin file's own header: "XBIN", 26, then its width and height.
bool xbin_size(const std::string& path, int& columns, int& rows) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[9] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (in.gcount() < 9 || std::string_view(reinterpret_cast<char*>(h), 5) != "XBIN\x1a") return false;
    columns = h[5] | h[6] << 8;
    rows = h[7] | h[8] << 8;
    return true;
}

// The art files of a directory, sorted as the packs' are.
std::vector<std::string> art_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && pack_files::is_art(e.path().filename().string()))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
    return names;
}

void measure(const request::Request& r, Piece& p) {
    art::sauce::Result found;
    if (art_file::read_sauce(p.path, found).empty()) p.sauce = found.record;
    if (p.sauce) {
        p.format = art::sauce::format(*p.sauce);
        p.columns = art::sauce::width(*p.sauce);
        p.rows = art::sauce::lines(*p.sauce);
    } else {
        p.format = format_of(p.path);
    }
    if (p.columns > 0 && p.rows > 0) return;
    if (xbin_size(p.path, p.columns, p.rows)) return;
    struct stat st;
    if (p.format == "BinaryText" &&
        ::stat(p.path.c_str(), &st) == 0) {  // two bytes a cell, 160 wide unless said
        if (p.columns <= 0) p.columns = 160;
        p.rows = int(uint64_t(st.st_size) / (2 * uint64_t(p.columns)));
        return;
    }
    auto drawn = std::make_unique<picture::Drawn>();
    if (!picture::draw_file(r, p.path, *drawn).empty()) return;
    if (p.columns <= 0) p.columns = drawn->picture ? drawn->art.picture.columns : drawn->m.columns;
    if (p.rows <= 0) p.rows = drawn->picture ? art::rows(drawn->art.picture) : drawn->view.rows;
}

}  // namespace

std::string harmless(std::string_view s) {
    std::string out;
    while (!s.empty()) {
        const pc::Utf8Char c = pc::decode_utf8(s);
        const auto byte = static_cast<unsigned char>(s[0]);
        if (c.status != pc::Utf8Status::Ok || c.code < 0x20 || c.code == 0x7f) {
            pc::append_utf8(out, pc::cp437_to_unicode(byte));
            s.remove_prefix(1);
            continue;
        }
        if (c.code >= 0x80 && c.code < 0xa0) out += '?';
        else out += s.substr(0, c.length);
        s.remove_prefix(c.length);
    }
    return out;
}

std::string collect(const request::Request& r, const std::vector<std::string>& operands, List& out) {
    std::vector<std::string> files = operands;
    if (std::string e = pack_files::open(files, false, out.packs); !e.empty()) return e;
    request::Request drawing = r;
    drawing.shown = out.packs.shown;
    drawing.screen = false;
    auto add = [&](const std::string& path, const std::string& name, const std::string& inner) {
        if (is_diz(path)) {
            out.diz.push_back({name, text_of(path)});
            return;
        }
        Piece p;
        p.path = path;
        p.name = name;
        p.inner = inner;
        measure(drawing, p);
        out.pieces.push_back(std::move(p));
    };
    for (const std::string& f : files) {
        const auto shown = out.packs.shown.find(f);
        struct stat st;
        if (::stat(f.c_str(), &st) != 0) return cli::quote::name(f) + ": " + std::strerror(errno);
        if (S_ISDIR(st.st_mode)) {
            const std::vector<std::string> names = art_in(f);
            if (names.empty()) return cli::quote::name(f) + ": no art files in the directory";
            for (const std::string& n : names) add(f + "/" + n, (fs::path(f) / n).string(), n);
        } else if (shown == out.packs.shown.end()) {
            add(f, f, fs::path(f).filename().string());
        } else {
            const pack::Pack* in = nullptr;  // the pack it came from
            for (const pack::Pack& p : out.packs.packs)
                if (f.compare(0, p.root.size() + 1, p.root + "/") == 0) in = &p;
            add(f, shown->second, in ? f.substr(in->root.size() + 1) : shown->second);
        }
    }
    // FILE_ID.DIZ first, before FILE_ID.ANS of the same pack.
    std::stable_sort(out.diz.begin(), out.diz.end(), [](const Diz& a, const Diz& b) {
        return upper(a.name).ends_with(".DIZ") > upper(b.name).ends_with(".DIZ");
    });
    return "";
}

std::string date_of(const art::sauce::Record& r) {
    const std::string& d = r.date;
    return pc::cp437_to_utf8(d.size() == 8 ? d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2)
                                           : d);
}

std::string table(const List& list) {
    std::string out;
    for (const Diz& d : list.diz) out += harmless(d.name) + ":\n" + d.text + "\n";
    struct Row {
        std::array<std::string, 7> cells;
    };
    std::vector<Row> rows;
    rows.push_back({{"NAME", "FORMAT", "SIZE", "TITLE", "AUTHOR", "GROUP", "DATE"}});
    for (const Piece& p : list.pieces) {
        Row row;
        row.cells[0] = harmless(p.name);
        row.cells[1] = p.format;
        row.cells[2] =
            p.columns > 0 && p.rows > 0 ? std::to_string(p.columns) + "x" + std::to_string(p.rows) : "?";
        if (p.sauce) {
            row.cells[3] = pc::cp437_to_utf8(p.sauce->title);
            row.cells[4] = pc::cp437_to_utf8(p.sauce->author);
            row.cells[5] = pc::cp437_to_utf8(p.sauce->group);
            row.cells[6] = date_of(*p.sauce);
        }
        rows.push_back(row);
    }
    // Each column as wide as its widest text, counted in characters.
    auto width = [](const std::string& s) {
        return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::array<size_t, 7> widths{};
    for (const Row& row : rows)
        for (size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(widths[i], width(row.cells[i]));
    for (const Row& row : rows) {
        std::string line;
        for (size_t i = 0; i < widths.size(); ++i) {
            line += row.cells[i];
            if (i + 1 < widths.size()) line += std::string(widths[i] - width(row.cells[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

}  // namespace artshow::art_list
