#include "artshow/gallery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "artshow/every_core.h"
#include "artshow/png_picture.h"
#include "artshow/recording.h"
#include "cli/exit_codes.h"
#include "cli/output_file.h"
#include "cli/quote.h"
#include "host/window/png.h"
#include "pc/cp437.h"
#include "pc/rom_font.h"

namespace artshow::gallery {
namespace {

constexpr int kThumbWidth = 360;
constexpr int kThumbHeight = 400;

// What drawing a piece left for its pages.
struct Drawn {
    std::string error;          // "" when both pictures were written
    int width = 0, height = 0;  // the full picture's
    int thumb_w = 0, thumb_h = 0;
    bool recorded = false;  // --recordings: img/NNN.gif written
};

std::string number(size_t i) {
    std::string n = std::to_string(i + 1);
    return std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n;
}

std::string name_of(const art_list::Piece& p) { return escaped(art_list::harmless(p.inner)); }
std::string field(const std::string& cp437) { return escaped(pc::cp437_to_utf8(cp437)); }

// No script, nothing from elsewhere: even a page a hostile pack got markup
// into could run nothing and fetch nothing but the gallery's own pictures.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src 'self'; "
    "style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n"
    "<style>\n"
    "body{background:#111;color:#ccc;font-family:sans-serif;margin:1em}\n"
    "a{color:#5cf}h1{font-size:1.4em}h2{font-size:1.1em}\n"
    "img{image-rendering:pixelated;image-rendering:crisp-edges}img.top{max-width:100%;height:auto}\n"
    "pre.diz{font-family:monospace;line-height:1.1;color:#ddd;background:#000;display:inline-block;padding:."
    "5em}\n"
    ".grid{display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start}\n"
    ".piece{display:block;width:360px;text-decoration:none;color:#ccc;background:#000;padding:4px}\n"
    ".piece span{display:block;font-size:.85em;overflow-wrap:anywhere}\n"
    "table.sauce th{text-align:left;padding-right:1em}\n"
    "</style>\n";

std::string page_top(const std::string& title) {
    return std::string(kHead) + "<title>" + title + "</title>\n</head>\n<body>\n";
}

// What the index shows above the grid: a FILE_ID.ANS or an .NFO drawn.
struct Top {
    std::string path, name;  // name: as shown, PACK.zip/NAME
    std::string text;        // a FILE_ID.ANS's text, shown when it cannot be drawn
};

// `name` ends in `ext` (upper case), in any case.
bool ends_in(const std::string& name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - ext.size() + i])) != ext[i])
            return false;
    return true;
}

// The folder of a DIZ's name: PACK.zip/FILE_ID.DIZ -> PACK.zip.
std::string folder_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash);
}

std::string top_number(size_t i) { return "top-" + std::to_string(i + 1); }

std::string index_page(const std::vector<art_list::Piece>& pieces, const std::vector<art_list::Diz>& dizzes,
                       const std::vector<Top>& tops, const std::string& title,
                       const std::vector<Drawn>& drawn, const std::vector<Drawn>& top_drawn) {
    std::string h = page_top(title) + "<h1>" + title + "</h1>\n";
    auto text = [&](const std::string& name, const std::string& body) {
        h += "<pre class=\"diz\" title=\"" + escaped(art_list::harmless(name)) + "\">" + escaped(body) +
             "</pre>\n";
    };
    auto picture = [&](size_t t) {
        const Drawn& d = top_drawn[t];
        const std::string name = escaped(art_list::harmless(tops[t].name));
        h += "<p><img class=\"top\" src=\"img/" + top_number(t) + ".png\" width=\"" +
             std::to_string(d.width) + "\" height=\"" + std::to_string(d.height) + "\" alt=\"" + name +
             "\" title=\"" + name + "\"></p>\n";
    };
    // A folder's FILE_ID.ANS is drawn instead of its DIZ's text.
    auto has_ans = [&](const std::string& folder) {
        return std::any_of(tops.begin(), tops.end(),
                           [&](const Top& t) { return t.text.size() && folder_of(t.name) == folder; });
    };
    for (const art_list::Diz& d : dizzes)
        if (!ends_in(d.name, ".ANS") && !has_ans(folder_of(d.name))) text(d.name, d.text);
    for (size_t t = 0; t < tops.size(); ++t) {
        if (top_drawn[t].error.empty()) picture(t);
        else if (!tops[t].text.empty()) text(tops[t].name, tops[t].text);
    }
    h += "<div class=\"grid\">\n";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const art_list::Piece& p = pieces[i];
        h += "<a class=\"piece\" href=\"" + number(i) + ".html\">";
        if (drawn[i].error.empty())
            h += "<img src=\"img/" + number(i) + "-t.png\" width=\"" + std::to_string(drawn[i].thumb_w) +
                 "\" height=\"" + std::to_string(drawn[i].thumb_h) + "\" alt=\"" + name_of(p) + "\">";
        h += "<span>" + name_of(p) + "</span>";
        if (p.sauce && !p.sauce->title.empty()) h += "<span>" + field(p.sauce->title) + "</span>";
        if (p.sauce && !p.sauce->author.empty()) h += "<span>by " + field(p.sauce->author) + "</span>";
        h += "</a>\n";
    }
    return h + "</div>\n</body>\n</html>\n";
}

std::string piece_page(const std::vector<art_list::Piece>& pieces, size_t i, const std::string& title,
                       const Drawn& d) {
    const art_list::Piece& p = pieces[i];
    std::string h = page_top(name_of(p) + " - " + title) + "<p><a href=\"index.html\">" + title + "</a>";
    if (i > 0) h += " | <a href=\"" + number(i - 1) + ".html\">previous</a>";
    if (i + 1 < pieces.size()) h += " | <a href=\"" + number(i + 1) + ".html\">next</a>";
    h += "</p>\n<h1>" + name_of(p) + "</h1>\n<table class=\"sauce\">\n";
    auto row = [&](std::string_view key, const std::string& value) {
        if (!value.empty()) h += "<tr><th>" + std::string(key) + "</th><td>" + value + "</td></tr>\n";
    };
    row("Format", escaped(p.format));
    if (p.columns > 0 && p.rows > 0) row("Size", std::to_string(p.columns) + " x " + std::to_string(p.rows));
    if (p.sauce) {
        row("Title", field(p.sauce->title));
        row("Author", field(p.sauce->author));
        row("Group", field(p.sauce->group));
        row("Date", escaped(art_list::date_of(*p.sauce)));
        std::string comments;
        for (const std::string& c : p.sauce->comments) comments += field(c) + "<br>";
        row("Comments", comments);
    }
    h += "</table>\n";
    if (d.error.empty())
        h += "<p><img src=\"img/" + number(i) + ".png\" width=\"" + std::to_string(d.width) + "\" height=\"" +
             std::to_string(d.height) + "\" alt=\"" + name_of(p) + "\"></p>\n";
    else h += "<p>No picture: " + escaped(d.error) + "</p>\n";
    if (d.recorded)
        h += "<h2>Drawn at speed 1</h2>\n<p><img src=\"img/" + number(i) + ".gif\" alt=\"the drawing of " +
             name_of(p) + "\"></p>\n";
    return h + "</body>\n</html>\n";
}

// Draws `path` as --png --canvas --sauce draws it, and writes its picture
// img/NAME.png and, unless it is one of the index's own, its thumbnail.
Drawn draw_piece(const request::Request& r, const std::string& path, const std::string& img,
                 const std::string& name, bool thumbnailed = true) {
    Drawn out;
    auto drawn = std::make_unique<picture::Drawn>();
    if (out.error = picture::draw_file(r, path, *drawn); !out.error.empty()) return out;
    const host::raster::View& v = drawn->view;
    out.width = host::raster::width_of(v);
    out.height = host::raster::height_of(v);
    const std::string full = img + "/" + name + ".png", small = img + "/" + name + "-t.png";
    if (std::string e = picture::save(*drawn, full); !e.empty()) {
        out.error = cli::quote::name(full) + ": " + e;
        return out;
    }
    if (!thumbnailed) return out;
    const host::raster::Image t = thumbnail(v, kThumbWidth, kThumbHeight);
    out.thumb_w = t.width;
    out.thumb_h = t.height;
    if (std::string e = host::png::save_image(t, small); !e.empty())
        out.error = cli::quote::name(small) + ": " + e;
    return out;
}

std::string make_dir(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? "" : cli::quote::name(dir) + ": not a directory";
    if (::mkdir(dir.c_str(), 0777) != 0) return cli::quote::name(dir) + ": " + std::strerror(errno);
    return "";
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// A thumbnail of a picture `full_w` x `full_h` whose cell rows `draw` gives.
template <typename Draw>
host::raster::Image shrunk(int full_w, int full_h, int rows_in_all, int cell_height, int width,
                           int max_height, Draw draw) {
    const int k = std::max(1, (full_w + width - 1) / width);
    host::raster::Image t;
    t.width = full_w / k;
    t.height = std::min(full_h / k, max_height);
    if (t.width <= 0 || t.height <= 0) return {};
    // Only the cell rows the thumbnail shows are drawn.
    const int rows = std::min(rows_in_all, (t.height * k + cell_height - 1) / cell_height);
    std::vector<uint32_t> band(size_t(full_w) * rows * cell_height);
    draw(rows, band.data(), size_t(full_w));
    t.pixels.resize(size_t(t.width) * t.height);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            t.pixels[size_t(y) * t.width + x] = band[size_t(y) * k * full_w + size_t(x) * k];
    return t;
}

}  // namespace

host::raster::Image thumbnail(const host::raster::View& v, int width, int max_height) {
    return shrunk(
        host::raster::width_of(v), host::raster::lines_of(v), v.rows, v.cell_height, width, max_height,
        [&](int rows, uint32_t* out, size_t stride) { host::raster::draw_rows(v, 0, rows, out, stride); });
}

std::string title_of(const std::string& operand) {
    const std::string trimmed = operand.substr(0, operand.find_last_not_of('/') + 1);
    return trimmed.empty() ? operand : trimmed.substr(trimmed.rfind('/') + 1);
}

int write(const request::Request& r, const art_list::List& list, const std::string& title, std::FILE* err,
          uint64_t max_recording) {
    const std::string img = r.out + "/img";
    for (const std::string& d : {r.out, img})
        if (std::string e = make_dir(d); !e.empty()) {
            std::fprintf(err, "artshow: %s\n", e.c_str());
            return cli::exit_code::kNoPicture;
        }
    request::Request drawing = r;
    drawing.shown = list.packs.shown;
    // As the artist meant it: the editors' canvas (wide art whole) and the
    // record's hints, unless the DOS driver's reading is asked for.
    drawing.drawing.sauce = true;
    drawing.drawing.canvas = !drawing.drawing.ansi_sys;
    drawing.drawing.speed = 0;
    drawing.screen = false;
    // The recordings as --record --speed 1 makes them, with the options given.
    request::Request recorded = r;
    recorded.shown = list.packs.shown;
    recorded.run = request::kRecord;
    recorded.format = request::Format::gif;
    recorded.drawing.speed = 1;
    // A pack's FILE_ID.ANS and its NFOs are drawn at the top of the index, not in the grid.
    std::vector<art_list::Piece> pieces;
    std::vector<Top> tops;
    for (const art_list::Diz& d : list.diz)
        if (ends_in(d.name, ".ANS")) tops.push_back({d.path, d.name, d.text});
    for (const art_list::Piece& p : list.pieces) {
        if (ends_in(p.inner, ".NFO")) tops.push_back({p.path, p.name, ""});
        else pieces.push_back(p);
    }
    std::vector<Drawn> top_drawn(tops.size());
    every_core::run(tops.size(), [&](size_t t) {
        top_drawn[t] = draw_piece(drawing, tops[t].path, img, top_number(t), false);
    });
    std::vector<Drawn> drawn(pieces.size());
    std::vector<std::string> no_recording(pieces.size());
    every_core::run(pieces.size(), [&](size_t i) {
        drawn[i] = draw_piece(drawing, pieces[i].path, img, number(i));
        if (!r.recordings) return;
        request::Request one = recorded;
        one.files = {pieces[i].path};
        one.out = img + "/" + number(i) + ".gif";
        std::string e;
        if (recording::run(one, e, nullptr, max_recording) == 0) drawn[i].recorded = true;
        else no_recording[i] = request::shown(one, one.files[0]) + ": no recording: " + e;
    });

    const std::string shown_title = escaped(art_list::harmless(title));
    bool failed = false;
    auto report = [&](const std::string& e) {
        std::fprintf(err, "artshow: %s\n", e.c_str());
        failed = true;
    };
    for (const Drawn& d : top_drawn)
        if (!d.error.empty()) report(d.error);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!drawn[i].error.empty()) report(drawn[i].error);
        if (!no_recording[i].empty()) report(no_recording[i]);
        const std::string page = r.out + "/" + number(i) + ".html";
        if (std::string e = cli::output_file::write_whole(page, piece_page(pieces, i, shown_title, drawn[i]));
            !e.empty())
            report(cli::quote::name(page) + ": " + e);
    }
    const std::string index = r.out + "/index.html";
    if (std::string e = cli::output_file::write_whole(
            index, index_page(pieces, list.diz, tops, shown_title, drawn, top_drawn));
        !e.empty())
        report(cli::quote::name(index) + ": " + e);
    return failed ? cli::exit_code::kNoPicture : 0;
}

}  // namespace artshow::gallery
