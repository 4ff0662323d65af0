#include "artshow/png_picture.h"

#include <algorithm>

#include "artshow/ansi_renderer.h"
#include "artshow/console/text_console.h"
#include "artshow/video.h"
#include "pc/colour.h"
#include "pc/dos_file.h"
#include "pc/headless_host.h"
#include "pc/png.h"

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

std::string options(const pc::command_line::Result& args, Request& r) {
    using pc::command_line::find;
    if (const auto* g = find(args, "--png")) {
        r.asked = true;
        r.out = std::string(g->args[0]);
        r.file = std::string(g->args[1]);
    }
    r.screen = find(args, "--screen") != nullptr;
    if (const auto* g = find(args, "--mode")) {
        const std::string_view n = g->args[0];
        if (n.size() != 1 || n[0] < '0' || n[0] > '6') return "--mode takes a mode table entry, 0 to 6";
        r.mode = uint8_t(n[0] - '0');
    }
    if (!r.asked && r.screen) return "--screen goes with --png";
    if (!r.asked && r.mode != 0 && !find(args, "--record")) return "--mode goes with --png or --record";
    return "";
}

ansi::RenderResult draw(pc::HeadlessHost& host, pc::Machine& m, int fd, uint8_t mode, uint8_t speed,
                        uint32_t baud, Drawing& d) {
    host.exhaust_after_us = UINT64_MAX / 2;   // no keys come, and none are waited for
    host.poll_cost_us = 0;
    console::init(d.con, m);
    video::init(d.v, m, d.con);
    d.v.scrolled_off = &d.scrolled_off;
    return ansi::render_fd(d.v, fd, mode, speed, baud);
}

int run(const Request& r, std::string& error) {
    const std::string& file = r.file;
    pc::dos::File in;
    if (std::string e = pc::dos::open_host_file(file, in); !e.empty()) {
        error = file + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    pc::Machine m;
    pc::HeadlessHost host{m};
    Drawing d;
    const ansi::RenderResult drawn = draw(host, m, in.fd, r.mode, 0, 0, d);
    const video::Video& v = d.v;
    std::vector<uint8_t>& cells = d.scrolled_off;
    pc::dos::close(in);
    if (drawn.dos_error != 0) {
        error = file + ": cannot be read (DOS error " + std::to_string(drawn.dos_error) + ")";
        return pc::exit_code::kNoPicture;
    }
    if (cells.size() > video::kMaxScrolledOffRows * 2 * size_t(m.columns) && !r.screen) {
        error = file + ": the drawing is taller than " + std::to_string(video::kMaxScrolledOffRows) +
                " rows; --screen gives its last screen";
        return pc::exit_code::kNoPicture;
    }
    // The drawing rows on screen: above the scroll row, within the page.
    const int columns = m.columns;
    const int screen_rows = std::min<int>(v.row_limit - 1, m.rows);
    pc::raster::View view = pc::raster::view_of(m);
    view.cursor = false;
    if (r.screen) {
        view.rows = m.rows;
    } else {
        cells.insert(cells.end(), m.video.data(), m.video.data() + 2 * size_t(columns) * screen_rows);
        auto row_at = [&](int r) { return cells.data() + 2 * size_t(columns) * r; };
        int rows = int(cells.size() / (2 * size_t(columns)));
        while (rows > 1 && blank_row(row_at(rows - 1), columns)) --rows;
        // Drawing starts on the last row and scrolls up: the blank screen
        // above that row is not part of it, unless the art moved up into it.
        int first = 0;
        while (first < v.row_limit - 2 && first < rows - 1 && blank_row(row_at(first), columns)) ++first;
        view.cells = row_at(first);
        view.rows = rows - first;
    }
    if (std::string e = pc::png::save(view, r.out); !e.empty()) {
        error = r.out + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    return 0;
}

}  // namespace artshow::picture
