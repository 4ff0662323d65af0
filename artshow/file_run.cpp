#include "artshow/file_run.h"

#include <charconv>
#include <filesystem>

#include "artshow/ansi_renderer.h"
#include "artshow/ansi_sys_drawing.h"
#include "artshow/key_reader.h"
#include "artshow/png_picture.h"
#include "artshow/viewer.h"
#include "cli/exit_codes.h"
#include "cli/quote.h"
#include "pc/dos_file.h"

namespace artshow::file_run {

namespace {

// A whole decimal number from lo to hi, or false.
bool number(std::string_view s, uint32_t lo, uint32_t hi, uint32_t& out) {
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

std::string pace_options(const pc::command_line::Result& args, uint8_t& speed_level, uint32_t& line_baud) {
    using pc::command_line::find;
    const auto* speed = find(args, "--speed");
    const auto* baud = find(args, "--baud");
    if (speed && baud) return "--speed and --baud do not go together";
    if (speed) {
        uint32_t level = 0;
        if (!number(speed->args[0], 0, 4, level)) return "--speed takes a speed level, 0 to 4";
        speed_level = uint8_t(level);
    }
    if (baud) {
        if (!number(baud->args[0], 1, kMaxBaud, line_baud))
            return "--baud takes a line speed in bits a second, 1 to " + std::to_string(kMaxBaud);
        speed_level = 0;  // the line is the only pace
    }
    return "";
}

std::string options(const pc::command_line::Result& args, bool taken, Request& r) {
    using pc::command_line::find;
    const bool paced = find(args, "--speed") || find(args, "--baud");
    if (taken) return "";
    if (std::string e = pace_options(args, r.speed, r.baud); !e.empty()) return e;
    std::error_code ec;
    if (args.operands.size() == 1 && std::filesystem::is_directory(std::string(args.operands[0]), ec))
        r.dir = args.operands[0];
    else r.files.assign(args.operands.begin(), args.operands.end());
    if (r.files.empty() && paced) return "--speed and --baud go with FILEs or --record";
    return "";
}

namespace {

// One file through the DOS ANSI console driver, then the viewer's prompt.
ansi::RenderResult draw_ansi_sys(viewer::App& a, pc::dos::File& in, uint8_t mode, const Request& r) {
    video::set_mode(a.v, mode);  // a blank page, the cursor at the top left
    pc::ansi_sys::State driver;
    ansi::RenderResult drawn;
    drawn.dos_error = ansi_sys_drawing::draw(*a.v.m, driver, in, {r.speed, r.baud, true});
    if (drawn.dos_error != 0) return drawn;
    return ansi::closing_prompt(a.v, driver.attr);
}

}  // namespace

int run(pc::Machine& m, const Request& r, std::string& report) {
    viewer::App a;
    viewer::start_up(a, m);
    bool failed = false;
    for (const std::string& file : r.files) {
        // The colours the main screen leaves for Enter: the renderer's clear takes them.
        video::set_colours(a.v, 0, 0);
        uint8_t mode = r.mode;
        bool ice = r.ice;
        int dots = 0;
        if (r.sauce && file != "-") {
            std::string notes;
            dots = picture::follow_sauce(file, r.mode_given, mode, ice, &notes).dots;
            for (size_t at = 0, end; (end = notes.find('\n', at)) != std::string::npos; at = end + 1)
                report += "artshow: " + notes.substr(at, end + 1 - at);
        }
        m.ice = ice;
        m.dots = uint8_t(dots);
        ansi::RenderResult drawn;
        if (file == "-" && r.ansi_sys) {
            // The driver reads a file; the keyboard is read so by the renderer only.
            const bool from_elsewhere = m.host && m.host->redirected() && !pc::dos::stdin_is_console();
            if (!from_elsewhere) {
                report += "artshow: -: --ansi-sys reads standard input only from a file or a pipe\n";
                failed = true;
                continue;
            }
            pc::dos::File in = pc::dos::standard_input();
            drawn = draw_ansi_sys(a, in, mode, r);
        } else if (file == "-") {
            drawn = ansi::render(a.v, "", mode, r.speed, {}, r.baud);
        } else {
            pc::dos::File in;
            if (std::string e = pc::dos::open_host_file(file, in); !e.empty()) {
                report += "artshow: " + pc::quote::name(file) + ": " + e + "\n";
                failed = true;
                continue;
            }
            drawn = r.ansi_sys ? draw_ansi_sys(a, in, mode, r)
                               : ansi::render_fd(a.v, in.fd, mode, r.speed, r.baud);
            pc::dos::close(in);
        }
        if (drawn.dos_error != 0) {
            report += "artshow: " + pc::quote::name(file) + ": cannot be read (DOS error " +
                      std::to_string(drawn.dos_error) + ")\n";
            failed = true;
            continue;
        }
        // An extended key left the prompt: its second byte would pause or
        // stop the next drawing.
        if (drawn.key == 0 && runtime::key_pressed(a.con)) runtime::read_char(a.con);
        if (drawn.key == keys::kEsc || drawn.key == keys::kCtrlC) break;
    }
    viewer::exit_program(a);
    return failed ? pc::exit_code::kNoInput : 0;
}

}  // namespace artshow::file_run
