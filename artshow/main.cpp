// ARTSHOW: the art viewer on a terminal, or in a window with --window. Works
// on the current directory or DIR; `artshow FILE...` draws the FILEs in turn;
// `--png OUT FILE...` writes pictures of them instead, `--record OUT FILE` an
// animation of its drawing.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "artshow/file_run.h"
#include "artshow/png_picture.h"
#include "artshow/recording.h"
#include "artshow/sauce.h"
#include "artshow/usage.h"
#include "artshow/viewer.h"
#include "cli/exit_codes.h"
#include "host/program_host.h"

namespace {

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
    artshow::file_run::Request files;
    std::string error = artshow::picture::options(args, png);
    if (error.empty()) error = artshow::recording::options(args, png, rec);
    if (error.empty()) error = pc::window_options(args, win);
    if (error.empty()) error = artshow::file_run::options(args, png.asked || rec.asked, files);
    files.mode = png.mode;
    files.mode_given = png.mode_given;
    files.ice = png.ice;
    files.sauce = png.sauce;
    files.ansi_sys = png.ansi_sys;
    const bool drawing = png.asked || rec.asked || !files.files.empty();
    const auto* info = pc::command_line::find(args, "--info");
    if (error.empty() && png.asked && win.window) error = "--png and --window do not go together";
    if (error.empty() && rec.asked && win.window) error = "--record and --window do not go together";
    if (error.empty() && info && (png.asked || rec.asked || win.window || !args.operands.empty()))
        error = "--info goes alone";
    if (error.empty() && png.sauce && !drawing) error = "--sauce goes with --png, --record or FILEs";
    if (error.empty() && png.ansi_sys && !drawing) error = "--ansi-sys goes with --png, --record or FILEs";
    if (error.empty() && png.sauce && rec.asked && rec.file == "-")
        error = "--sauce does not go with standard input ('-')";
    if (error.empty() && png.mode_given && !drawing) error = "--mode goes with --png, --record or FILEs";
    if (!error.empty()) return pc::command_line::refuse(artshow::kProgram, error);
    if (!files.dir.empty() && ::chdir(files.dir.c_str()) != 0)
        return pc::command_line::refuse(artshow::kProgram, files.dir + ": " + std::strerror(errno),
                                        pc::exit_code::kNoInput);
    if (info) return print_info(std::string(info->args[0]));
    if (rec.asked) {
        std::string notes;
        const int code = artshow::recording::run(rec, error, &notes);
        std::fputs(notes.c_str(), stderr);
        if (code != 0) std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return code;
    }
    if (png.asked) return artshow::picture::run_all(png, stderr);

    pc::Machine m;
    m.ice = png.ice;
    win.mouse = true;  // the key reader reads the mouse driver, where there is one
    pc::ProgramHost host(m, win, "artshow");
    if (!host.opened()) return host.refuse();
    std::string report;
    const bool viewer = files.files.empty();
    int code;
    try {
        code = viewer ? artshow::viewer::run(m, report) : artshow::file_run::run(m, files, report);
    } catch (const pc::InputEnded&) {
        code = host.input_ended();  // the files that failed so far are still named
    }
    // A fatal stop's report (on standard output, as DOS wrote it) and the
    // files that could not be read (on standard error) go out only once the
    // terminal (or the window) is given back.
    host.close();
    if (!report.empty()) {
        std::FILE* out = viewer ? stdout : stderr;
        std::fputs(report.c_str(), out);
        std::fflush(out);
    }
    return code;
}
