// ARTSHOW: the art viewer on a terminal, or in a window with --window. Works
// on the current directory; `--png OUT FILE` writes a picture of FILE instead.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "artshow/main_screen.h"
#include "artshow/png_picture.h"
#include "artshow/sauce.h"
#include "artshow/usage.h"
#include "host/exit_codes.h"
#include "host/program_host.h"

namespace {

// The window host's mouse driver, behind the viewer's INT 33h.
struct WindowMouse : artshow::console::MouseDriver {
    pc::WindowHost& host;
    explicit WindowMouse(pc::WindowHost& h) : host(h) {}
    void int33(artshow::console::MouseRegs& r) override { host.int33(r.ax, r.bx, r.cx, r.dx); }
};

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
    pc::WindowOptions win;
    std::string error = artshow::picture::options(args, png);
    if (error.empty()) error = pc::window_options(args, win);
    const auto* info = pc::command_line::find(args, "--info");
    if (error.empty() && png.asked && win.window) error = "--png and --window do not go together";
    if (error.empty() && info && (png.asked || win.window)) error = "--info goes alone";
    if (error.empty() && png.ice && !png.asked && !win.window) error = "--ice goes with --png or --window";
    if (!error.empty()) return pc::command_line::refuse(artshow::kProgram, error);
    if (info) return print_info(std::string(info->args[0]));
    if (png.asked) {
        std::string notes;
        const int code = artshow::picture::run(png, error, &notes);
        std::fputs(notes.c_str(), stderr);
        if (code != 0) std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return code;
    }

    pc::Machine m;
    m.ice = png.ice;
    win.mouse = true;   // the key reader reads the mouse driver, where there is one
    pc::ProgramHost host(m, win, "artshow");
    if (!host.opened()) return host.refuse();
    std::optional<WindowMouse> mouse;
    if (host.window()) mouse.emplace(*host.window());
    std::string report;
    int code;
    try {
        code = artshow::main_screen::run(m, report, mouse ? &*mouse : nullptr);
    } catch (const pc::InputEnded&) {
        return host.input_ended();
    }
    // A fatal stop's report goes out only once the terminal (or the window) is given back.
    host.close();
    if (!report.empty()) {
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
    }
    return code;
}
