#include "artshow/png_picture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "art/sauce.h"
#include "artshow/ansi_renderer.h"
#include "artshow/art_file.h"
#include "artshow/every_core.h"
#include "artshow/runtime/text_console.h"
#include "artshow/video.h"
#include "cli/output_file.h"
#include "cli/quote.h"
#include "host/headless_host.h"
#include "host/window/png.h"
#include "pc/colour.h"
#include "pc/dos_file.h"
#include "pc/rom_font.h"

namespace artshow::picture {
namespace {

// A row that shows nothing but black: blanks on a black background.
bool blank_row(const uint8_t* row, int columns) {
    for (int c = 0; c < columns; ++c) {
        const uint8_t ch = row[2 * c], attr = row[2 * c + 1];
        if ((ch != 0 && ch != ' ' && ch != 0xFF) || pc::attr_bg(attr) != 0) return false;
    }
    return true;
}

// A name with more before ".png", in any case (as --record takes OUT.gif).
bool png_name(std::string_view name) {
    if (name.size() <= 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// A plain file that starts as every PNG file does.
bool holds_png(const std::string& path) {
    constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<uint8_t, kSignature.size()> head{};
    struct stat st {};
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool got = plain && ::read(fd, head.data(), head.size()) == ssize_t(head.size());
    ::close(fd);
    return got && head == kSignature;
}

}  // namespace

std::string shown_out(const std::string& out) {
    return out == "-" ? "standard output" : cli::quote::name(out);
}

std::string open_file(const request::Request& r, const std::string& file, const art_file::Art& art,
                      pc::dos::File& in) {
    if (file == "-") {
        in = pc::dos::standard_input();
        return "";
    }
    if (std::string e = art_file::open_for_renderer(file, art, in); !e.empty())
        return request::shown(r, file) + ": " + e;
    return "";
}

std::string out_error(const request::Request& r) {
    const auto same = [&](const std::string& out) -> std::string {
        const size_t i = cli::output_file::same_file(out, r.files);
        if (i == std::string::npos) return "";
        return "--png " + shown_out(out) + " is the FILE " + request::shown(r, r.files[i]) + " itself";
    };
    if (r.into_dir) {
        for (const std::string& f : r.files)
            if (const std::string path = picture_path(r.out, f); !path.empty())
                if (std::string e = same(path); !e.empty()) return e;
        return "";
    }
    if (std::string e = same(r.out); !e.empty()) return e;
    struct stat st {};
    const bool exists = ::stat(r.out.c_str(), &st) == 0;
    if (r.out == "-" || png_name(r.out) || (exists && !S_ISREG(st.st_mode)) || holds_png(r.out)) return "";
    return "--png " + cli::quote::name(r.out) +
           ": OUT ends in .png, or is a PNG file, a directory, a device, a pipe or -";
}

void set_up(host::HeadlessHost& host, pc::Machine& m, Drawing& d) {
    host.exhaust_after_us = UINT64_MAX / 2;  // no keys come, and none are waited for
    host.poll_cost_us = 0;
    runtime::init(d.con, m);
    video::init(d.v, m, d.con);
}

ansi::RenderResult draw(host::HeadlessHost& host, pc::Machine& m, pc::dos::File& in,
                        const request::Drawing& dr, Drawing& d) {
    set_up(host, m, d);
    d.v.scrolled_off = &d.scrolled_off;
    d.v.keep_rows = d.keep_rows;
    return request::draw(d.v, &in, dr);
}

std::string picture_path(const std::string& dir, const std::string& file) {
    const std::string name = std::filesystem::path(file).stem().string();
    if (name.empty() || name == "." || name == "..") return "";
    return (std::filesystem::path(dir) / (name + ".png")).string();
}

int run_all(const request::Request& r, std::FILE* err) {
    struct Done {
        int code = cli::exit_code::kNoPicture;
        std::string error, notes;
    };
    std::vector<Done> done(r.files.size());
    every_core::run(r.files.size(), [&](size_t i) {
        const std::string& file = r.files[i];
        Done& d = done[i];
        const std::string out = r.into_dir ? picture_path(r.out, file) : r.out;
        if (out.empty()) d.error = request::shown(r, file) + ": no file name to name its picture after";
        else d.code = run(r, file, out, d.error, &d.notes);
    });
    // What went wrong, in the FILEs' order; the first failure's exit code.
    int failed = 0;
    for (const Done& d : done) {
        std::fputs(d.notes.c_str(), err);
        if (d.code != 0) {
            std::fprintf(err, "artshow: %s\n", d.error.c_str());
            if (failed == 0) failed = d.code;
        }
    }
    return failed;
}

std::string draw_file(const request::Request& r, const std::string& path, Drawn& out, std::string* notes,
                      int* code) {
    int failure = cli::exit_code::kNoPicture;
    if (!code) code = &failure;
    *code = cli::exit_code::kNoPicture;
    request::Drawing dr = r.drawing;
    // What --sauce could not follow, for the renderer's drawing; a picture
    // takes its record itself.
    std::string sauce_notes;
    if (dr.sauce) out.hints = request::follow_sauce(r, path, dr, &sauce_notes);
    const std::string file = request::shown(r, path);
    art_file::Art& art = out.art;
    if (path != "-" || dr.canvas) {
        bool refused = false;
        std::string error = art_file::load_named(path, art, refused, notes, file, {dr.canvas, dr.sauce});
        if (!error.empty()) {
            if (refused) *code = cli::exit_code::kNoInput;
            return error;
        }
        if (art_file::is_picture(art)) {
            art.picture.ice = art.picture.ice || dr.ice;
            out.picture = true;
            out.view =
                host::raster::view_of(art.picture, pc::rom_font(), request::stretched(dr, art.picture));
            return "";
        }
    }
    if (notes) *notes += sauce_notes;
    pc::dos::File in;
    if (std::string e = open_file(r, path, art, in); !e.empty()) return e;
    pc::Machine& m = out.m;
    Drawing& d = out.d;
    d.keep_rows = !r.screen;
    const ansi::RenderResult drawn = draw(out.host, m, in, dr, d);
    const video::Video& v = d.v;
    std::vector<uint8_t>& cells = d.scrolled_off;
    pc::dos::close(in);
    if (drawn.dos_error != 0)
        return file + ": cannot be read (DOS error " + std::to_string(drawn.dos_error) + ")";
    // The drawing rows on screen: above the scroll row, within the page.
    const int columns = m.columns;
    const size_t row_bytes = 2 * size_t(columns);
    const int screen_rows = dr.ansi_sys ? m.rows : std::min<int>(v.row_limit - 1, m.rows);
    host::raster::View& view = out.view;
    view = host::raster::view_of(m);
    view.cursor = false;
    view.ice = dr.ice;
    view.dots = out.hints.dots;
    view.aspect = dr.aspect;
    if (r.screen) {
        view.rows = m.rows;
        return "";
    }
    const bool store_full = v.too_tall;
    cells.insert(cells.end(), m.video.data(), m.video.data() + row_bytes * screen_rows);
    auto row_at = [&](size_t r) { return cells.data() + row_bytes * r; };
    size_t rows = cells.size() / row_bytes;
    while (rows > 1 && blank_row(row_at(rows - 1), columns)) --rows;
    // Drawing starts on the last row and scrolls up: the blank screen
    // above that row is not part of it, unless the art moved up into it.
    size_t first = 0;
    while (!dr.ansi_sys && first + 2 < v.row_limit && first + 1 < rows && blank_row(row_at(first), columns))
        ++first;
    if (store_full || rows - first > video::kMaxScrolledOffRows)
        return file + ": the drawing is taller than " + std::to_string(video::kMaxScrolledOffRows) +
               " rows; --screen gives its last screen";
    view.cells = row_at(first);
    view.rows = int(rows - first);
    return "";
}

std::string save(const Drawn& d, const std::string& path) {
    return host::png::save(d.view, path, d.hints.text);
}

int run(const request::Request& r, const std::string& path, const std::string& out_path, std::string& error,
        std::string* notes) {
    auto drawn = std::make_unique<Drawn>();
    int code = 0;
    if (error = draw_file(r, path, *drawn, notes, &code); !error.empty()) return code;
    if (std::string e = save(*drawn, out_path); !e.empty()) {
        error = shown_out(out_path) + ": " + e;
        return cli::exit_code::kNoPicture;
    }
    return 0;
}

}  // namespace artshow::picture
