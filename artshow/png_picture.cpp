#include "artshow/png_picture.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "artshow/ansi_renderer.h"
#include "artshow/ansi_sys_drawing.h"
#include "artshow/runtime/text_console.h"
#include "artshow/sauce.h"
#include "artshow/video.h"
#include "host/headless_host.h"
#include "host/window/png.h"
#include "pc/colour.h"
#include "pc/cp437.h"
#include "pc/dos_file.h"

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

}  // namespace

Hints follow_sauce(const std::string& file, bool mode_given, uint8_t& mode, bool& ice, std::string* notes) {
    Hints h;
    sauce::Result found;
    auto note = [&](const std::string& s) {
        if (notes) *notes += file + ": " + s + "\n";
    };
    if (!sauce::read_file(file, found).empty()) return h;  // the drawing says why
    for (const std::string& p : found.problems) note("SAUCE record damaged: " + p);
    if (!found.record) return h;
    const sauce::Record& rec = *found.record;
    if (sauce::ice(rec)) ice = true;
    h.dots = sauce::letter_spacing(rec);
    if (const int w = sauce::width(rec); w > 0 && !mode_given) {
        mode = video::mode_for_columns(w);
        if (video::mode_columns(mode) != w)
            note("no screen mode has " + std::to_string(w) + " columns; drawing in mode " +
                 std::to_string(mode) + " (" + std::to_string(video::mode_columns(mode)) + " columns)");
    }
    const std::pair<const char*, const std::string*> fields[] = {
        {"Title", &rec.title}, {"Author", &rec.author}, {"Group", &rec.group}};
    for (const auto& [key, value] : fields)
        if (!value->empty()) h.text.push_back({key, pc::cp437_to_utf8(*value)});
    return h;
}

std::string options(const pc::command_line::Result& args, Request& r) {
    using pc::command_line::find;
    if (const auto* g = find(args, "--png")) {
        r.asked = true;
        r.out = std::string(g->args[0]);
        r.files.assign(args.operands.begin(), args.operands.end());
        if (r.files.empty()) return "--png needs FILE";
        r.file = r.files[0];
        std::error_code ec;
        r.into_dir = r.out != "-" && std::filesystem::is_directory(r.out, ec);
        if (!r.into_dir && r.files.size() > 1)
            return "--png OUT takes one FILE; for more, OUT is a directory";
    }
    r.screen = find(args, "--screen") != nullptr;
    if (const auto* g = find(args, "--mode")) {
        const std::string_view n = g->args[0];
        if (n.size() != 1 || n[0] < '0' || n[0] > '6') return "--mode takes a mode table entry, 0 to 6";
        r.mode = uint8_t(n[0] - '0');
        r.mode_given = true;
    }
    r.ice = find(args, "--ice") != nullptr;
    r.sauce = find(args, "--sauce") != nullptr;
    if (!r.asked && r.screen) return "--screen goes with --png";
    r.ansi_sys = find(args, "--ansi-sys") != nullptr;
    const bool from_stdin = std::find(r.files.begin(), r.files.end(), "-") != r.files.end();
    if (from_stdin && r.sauce) return "--sauce does not go with standard input ('-')";
    if (r.into_dir) {
        // Two pictures of one name: the second would replace the first unseen.
        std::map<std::string, const std::string*> by_path;
        for (const std::string& f : r.files) {
            if (f == "-") return "standard input ('-') has no name to write under " + r.out;
            const std::string path = picture_path(r.out, f);
            if (path.empty()) continue;
            const auto [it, fresh] = by_path.emplace(path, &f);
            if (!fresh) return *it->second + " and " + f + " would both be written to " + path;
        }
    }
    return "";
}

namespace {

void set_up(pc::HeadlessHost& host, pc::Machine& m, Drawing& d) {
    host.exhaust_after_us = UINT64_MAX / 2;  // no keys come, and none are waited for
    host.poll_cost_us = 0;
    runtime::init(d.con, m);
    video::init(d.v, m, d.con);
}

}  // namespace

ansi::RenderResult draw(pc::HeadlessHost& host, pc::Machine& m, int fd, uint8_t mode, uint8_t speed,
                        uint32_t baud, Drawing& d) {
    set_up(host, m, d);
    d.v.scrolled_off = &d.scrolled_off;
    d.v.keep_rows = d.keep_rows;
    return ansi::render_fd(d.v, fd, mode, speed, baud);
}

int draw_ansi_sys(pc::HeadlessHost& host, pc::Machine& m, pc::dos::File& in, uint8_t mode,
                  const ansi_sys_drawing::Pace& pace, Drawing& d) {
    set_up(host, m, d);
    video::set_mode(d.v, mode);  // a blank page, the cursor at the top left
    d.driver = {};
    d.driver.scrolled_off = d.keep_rows ? &d.scrolled_off : nullptr;
    d.driver.scrolled_off_rows = video::kScrolledOffStore;
    return ansi_sys_drawing::draw(m, d.driver, in, pace);
}

std::string picture_path(const std::string& dir, const std::string& file) {
    const std::string name = std::filesystem::path(file).stem().string();
    if (name.empty() || name == "." || name == "..") return "";
    return (std::filesystem::path(dir) / (name + ".png")).string();
}

int run_all(const Request& r, std::FILE* err) {
    bool failed = false;
    for (const std::string& file : r.files) {
        Request one = r;
        one.file = file;
        std::string error, notes;
        int code = pc::exit_code::kNoPicture;
        if (r.into_dir) one.out = picture_path(r.out, file);
        if (one.out.empty()) error = file + ": no file name to name its picture after";
        else code = run(one, error, &notes);
        std::fputs(notes.c_str(), err);
        if (code != 0) {
            std::fprintf(err, "artshow: %s\n", error.c_str());
            failed = true;
        }
    }
    return failed ? pc::exit_code::kNoPicture : 0;
}

int run(const Request& req, std::string& error, std::string* notes) {
    Request r = req;
    Hints hints;
    if (r.sauce) hints = follow_sauce(r.file, r.mode_given, r.mode, r.ice, notes);
    const std::string file = r.file == "-" ? "standard input" : r.file;
    pc::dos::File in;
    if (r.file == "-") in = pc::dos::standard_input();
    else if (std::string e = pc::dos::open_host_file(file, in); !e.empty()) {
        error = file + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    pc::Machine m;
    pc::HeadlessHost host{m};
    Drawing d;
    d.keep_rows = !r.screen;
    ansi::RenderResult drawn;
    if (r.ansi_sys) drawn.dos_error = draw_ansi_sys(host, m, in, r.mode, {}, d);
    else drawn = draw(host, m, in.fd, r.mode, 0, 0, d);
    const video::Video& v = d.v;
    std::vector<uint8_t>& cells = d.scrolled_off;
    pc::dos::close(in);
    if (drawn.dos_error != 0) {
        error = file + ": cannot be read (DOS error " + std::to_string(drawn.dos_error) + ")";
        return pc::exit_code::kNoPicture;
    }
    // The drawing rows on screen: above the scroll row, within the page.
    const int columns = m.columns;
    const size_t row_bytes = 2 * size_t(columns);
    const int screen_rows = r.ansi_sys ? m.rows : std::min<int>(v.row_limit - 1, m.rows);
    pc::raster::View view = pc::raster::view_of(m);
    view.cursor = false;
    view.ice = r.ice;
    view.dots = hints.dots;
    if (r.screen) {
        view.rows = m.rows;
    } else {
        const bool store_full = v.too_tall || d.driver.store_full;
        cells.insert(cells.end(), m.video.data(), m.video.data() + row_bytes * screen_rows);
        auto row_at = [&](size_t r) { return cells.data() + row_bytes * r; };
        size_t rows = cells.size() / row_bytes;
        while (rows > 1 && blank_row(row_at(rows - 1), columns)) --rows;
        // Drawing starts on the last row and scrolls up: the blank screen
        // above that row is not part of it, unless the art moved up into it.
        size_t first = 0;
        while (!r.ansi_sys && first + 2 < v.row_limit && first + 1 < rows &&
               blank_row(row_at(first), columns))
            ++first;
        if (store_full || rows - first > video::kMaxScrolledOffRows) {
            error = file + ": the drawing is taller than " + std::to_string(video::kMaxScrolledOffRows) +
                    " rows; --screen gives its last screen";
            return pc::exit_code::kNoPicture;
        }
        view.cells = row_at(first);
        view.rows = int(rows - first);
    }
    const std::string out = r.out == "-" ? "standard output" : r.out;
    if (std::string e = pc::png::save(view, r.out, hints.text); !e.empty()) {
        error = out + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    return 0;
}

}  // namespace artshow::picture
