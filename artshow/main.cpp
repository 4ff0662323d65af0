// ARTSHOW: the art viewer on a terminal, or in a window with --window. Works
// on the current directory; `--png OUT FILE` writes a picture of FILE instead,
// `--record OUT FILE` an animation of its drawing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "artshow/main_screen.h"
#include "artshow/png_picture.h"
#include "artshow/recording.h"
#include "artshow/sauce.h"
#include "artshow/usage.h"
#include "pc/exit_codes.h"
#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"

namespace {

// The window host's mouse driver, behind the viewer's INT 33h.
struct WindowMouse : artshow::console::MouseDriver {
    pc::WindowHost& host;
    explicit WindowMouse(pc::WindowHost& h) : host(h) {}
    void int33(artshow::console::MouseRegs& r) override { host.int33(r.ax, r.bx, r.cx, r.dx); }
};

// Runs the viewer on an open host; a fatal stop's report goes out only once
// the host has given the terminal (or the window) back.
template <typename HostT>
int run_viewer(pc::Machine& m, HostT& host, artshow::console::MouseDriver* mouse) {
    std::string report;
    const int code = artshow::main_screen::run(m, report, mouse);
    host.close();
    if (!report.empty()) {
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
    }
    return code;
}

// --info FILE: the record as text; a file without one is no failure.
int print_info(const std::string& file) {
    artshow::sauce::Result r;
    if (std::string e = artshow::sauce::read_file(file, r); !e.empty()) {
        std::fprintf(stderr, "artshow: %s: %s\n", file.c_str(), e.c_str());
        return pc::exit_code::kNoInput;
    }
    const std::string text = artshow::sauce::describe(r);
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "artshow: cannot write: %s\n", std::strerror(errno));
        return pc::exit_code::kCannotWrite;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto args = pc::command_line::parse(artshow::kProgram, argc, argv);
    if (args.action != pc::command_line::Action::run)
        return pc::command_line::finish(artshow::kProgram, args);
    artshow::picture::Request png;
    artshow::recording::Request rec;
    pc::WindowOptions win;
    std::string error = artshow::picture::options(args, png);
    if (error.empty()) error = artshow::recording::options(args, png.mode, rec);
    if (error.empty()) error = pc::window_options(args, win);
    const auto* info = pc::command_line::find(args, "--info");
    if (error.empty() && png.asked && win.window) error = "--png and --window do not go together";
    if (error.empty() && rec.asked && win.window) error = "--record and --window do not go together";
    if (error.empty() && info && (png.asked || rec.asked || win.window)) error = "--info goes alone";
    if (error.empty() && png.ice && !png.asked && !win.window) error = "--ice goes with --png or --window";
    if (!error.empty()) return pc::command_line::refuse(artshow::kProgram, error);
    if (info) return print_info(std::string(info->args[0]));
    if (rec.asked) {
        const int code = artshow::recording::run(rec, error);
        if (code != 0) std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return code;
    }
    if (png.asked) {
        std::string notes;
        const int code = artshow::picture::run(png, error, &notes);
        std::fputs(notes.c_str(), stderr);
        if (code != 0) std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return code;
    }

    pc::Machine m;
    m.ice = png.ice;
    if (win.window) {
        win.mouse = true;   // the key reader reads the mouse driver
        std::unique_ptr<pc::WindowHost> host = pc::WindowHost::open(m, win, "artshow", error);
        if (!host) {
            std::fprintf(stderr, "artshow: %s\n", error.c_str());
            return pc::exit_code::kNoDisplay;
        }
        WindowMouse mouse(*host);
        return run_viewer(m, *host, &mouse);
    }
    std::unique_ptr<pc::TerminalHost> host = pc::TerminalHost::open(m, error);
    if (!host) {
        std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return pc::exit_code::kNoDisplay;
    }
    return run_viewer(m, *host, nullptr);
}
