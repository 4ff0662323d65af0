#include "artshow/file_run.h"

#include "artshow/ansi_renderer.h"
#include "artshow/key_reader.h"
#include "artshow/viewer.h"
#include "cli/exit_codes.h"
#include "cli/quote.h"
#include "pc/dos_file.h"
#include "pc/host.h"

namespace artshow::file_run {

namespace {

// The driver reads a file; the keyboard is read so by the renderer only.
constexpr std::string_view kAnsiSysStdin = "--ansi-sys reads standard input only from a file or a pipe";

}  // namespace

std::string unreadable(const request::Request& r, size_t& drawable) {
    std::string report;
    drawable = 0;
    for (const std::string& file : r.files) {
        pc::dos::File in;
        if (file == "-" && r.drawing.ansi_sys && pc::dos::stdin_is_console()) {
            report += "artshow: -: " + std::string(kAnsiSysStdin) + "\n";
        } else if (file == "-") {
            ++drawable;  // what else standard input is, the host tells once it is open
        } else if (std::string e = pc::dos::open_host_file(file, in); !e.empty()) {
            report += "artshow: " + request::shown(r, file) + ": " + e + "\n";
        } else {
            pc::dos::close(in);
            ++drawable;
        }
    }
    return report;
}

int run(pc::Machine& m, const request::Request& r, std::string& report) {
    viewer::App a;
    viewer::start_up(a, m);
    a.v.ctrl_c_ends = true;
    bool failed = false;
    for (const std::string& file : r.files) {
        // The colours the main screen leaves for Enter: the renderer's clear takes them.
        video::set_colours(a.v, 0, 0);
        request::Drawing dr = r.drawing;
        int dots = 0;
        if (dr.sauce && file != "-") {
            std::string notes;
            dots = request::follow_sauce(r, file, dr, &notes).dots;
            for (size_t at = 0, end; (end = notes.find('\n', at)) != std::string::npos; at = end + 1)
                report += "artshow: " + notes.substr(at, end + 1 - at);
        }
        m.ice = dr.ice;
        m.dots = uint8_t(dots);
        m.aspect = dr.aspect;
        ansi::RenderResult drawn;
        if (file == "-" && dr.ansi_sys) {
            const bool from_elsewhere = m.host && m.host->redirected() && !pc::dos::stdin_is_console();
            if (!from_elsewhere) {
                report += "artshow: -: " + std::string(kAnsiSysStdin) + "\n";
                failed = true;
                continue;
            }
            pc::dos::File in = pc::dos::standard_input();
            drawn = request::draw(a.v, &in, dr);
        } else if (file == "-") {
            drawn = request::draw(a.v, nullptr, dr);
        } else {
            pc::dos::File in;
            if (std::string e = pc::dos::open_host_file(file, in); !e.empty()) {
                report += "artshow: " + request::shown(r, file) + ": " + e + "\n";
                failed = true;
                continue;
            }
            drawn = request::draw(a.v, &in, dr);
            pc::dos::close(in);
        }
        if (drawn.dos_error != 0) {
            report += "artshow: " + request::shown(r, file) + ": cannot be read (DOS error " +
                      std::to_string(drawn.dos_error) + ")\n";
            failed = true;
            continue;
        }
        // An extended key left the prompt: its second byte would pause or
        // stop the next drawing.
        if (drawn.key == 0 && runtime::key_pressed(a.con)) runtime::read_char(a.con);
        if (drawn.key == keys::kCtrlC) {  // while drawing or at the prompt: the run ends, as in a shell
            viewer::exit_program(a);
            return cli::exit_code::kInterrupted;
        }
        if (drawn.key == keys::kEsc) break;
    }
    viewer::exit_program(a);
    return failed ? cli::exit_code::kNoInput : 0;
}

}  // namespace artshow::file_run
