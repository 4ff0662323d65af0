// ARTSHOW: the art viewer on a terminal, or in a window with --window. Works
// on the current directory or DIR; `artshow FILE...` draws the FILEs in turn;
// `--png OUT FILE...` writes pictures of them instead, `--record OUT FILE` an
// animation of its drawing.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "art/sauce.h"
#include "artshow/art_file.h"
#include "artshow/art_list.h"
#include "artshow/file_run.h"
#include "artshow/gallery.h"
#include "artshow/pack_files.h"
#include "artshow/png_picture.h"
#include "artshow/recording.h"
#include "artshow/request.h"
#include "artshow/text_picture.h"
#include "artshow/usage.h"
#include "artshow/viewer.h"
#include "cli/exit_codes.h"
#include "cli/quote.h"
#include "host/program_host.h"

namespace {

// --info FILE: the record as text; a file without one is no failure.
// --info PACK, DIR or several: the table of their art files.
int print_info(const artshow::request::Request& req) {
    std::string text;
    struct stat st {};
    const bool dir = ::stat(req.info.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (req.files.size() == 1 && !dir && artshow::pack::kind_of_file(req.info) == artshow::pack::Kind::none) {
        art::sauce::Result r;
        if (std::string e = artshow::art_file::read_sauce(req.info, r); !e.empty()) {
            std::fprintf(stderr, "artshow: %s: %s\n", cli::quote::name(req.info).c_str(), e.c_str());
            return cli::exit_code::kNoInput;
        }
        text = art::sauce::describe(r);
    } else {
        artshow::art_list::List list;
        if (std::string e = artshow::art_list::collect(req, req.files, list); !e.empty()) {
            std::fprintf(stderr, "artshow: %s\n", e.c_str());
            return cli::exit_code::kNoInput;
        }
        text = artshow::art_list::table(list);
    }
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "artshow: cannot write: %s\n", std::strerror(errno));
        return cli::exit_code::kCannotWrite;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto args = cli::command_line::parse(artshow::kProgram, argc, argv);
    if (args.action != cli::command_line::Action::run)
        return cli::command_line::finish(artshow::kProgram, args);
    artshow::request::Request r;
    host::WindowOptions win;
    std::string error = host::window_options(args, win);
    if (!error.empty()) return cli::command_line::refuse(artshow::kProgram, error);

    // Packs among the operands are unpacked before the command line is read
    // on: a lone one is the viewer's directory, the others their files.
    using cli::command_line::find;
    artshow::pack_files::Opened packs;
    std::vector<std::string> operands(args.operands.begin(), args.operands.end());
    // --info and --gallery read their packs themselves (one FILE alone is its record).
    const bool listed = find(args, "--info") || find(args, "--gallery");
    const bool viewer_run =
        !find(args, "--png") && !find(args, "--record") && !find(args, "--text") && !listed;
    if (std::string e = listed ? "" : artshow::pack_files::open(operands, viewer_run, packs); !e.empty()) {
        std::fprintf(stderr, "artshow: %s\n", e.c_str());
        return cli::exit_code::kNoInput;
    }
    args.operands.assign(operands.begin(), operands.end());
    r.shown = packs.shown;
    error = artshow::request::parse(args, r);
    if (!error.empty()) return cli::command_line::refuse(artshow::kProgram, error);
    if (!r.dir.empty() && r.shown.count(r.dir)) {
        // A pack is only read: the window's Print Screen writes where the user started.
        char here[4096];
        if (::getcwd(here, sizeof here)) win.shots = std::string(here) + "/";
        if (!find(args, "--mask")) r.mask = "*.*";  // its art is seldom named *.VOR
    }
    if (!r.dir.empty() && ::chdir(r.dir.c_str()) != 0)
        return cli::command_line::refuse(artshow::kProgram,
                                         artshow::request::shown(r, r.dir) + ": " + std::strerror(errno),
                                         cli::exit_code::kNoInput);
    using artshow::request::Run;
    if (r.run == Run::kInfo) return print_info(r);
    if (r.run == Run::kGallery) {
        artshow::art_list::List list;
        if (std::string e = artshow::art_list::collect(r, r.files, list); !e.empty()) {
            std::fprintf(stderr, "artshow: %s\n", e.c_str());
            return cli::exit_code::kNoInput;
        }
        if (list.pieces.empty()) {
            std::fprintf(stderr, "artshow: no art files to show\n");
            return cli::exit_code::kNoInput;
        }
        return artshow::gallery::write(r, list, artshow::gallery::title_of(r.files[0]), stderr);
    }
    if (r.run == Run::kRecord || r.run == Run::kText) {
        std::string notes;
        const int code = r.run == Run::kRecord ? artshow::recording::run(r, error, &notes)
                                               : artshow::text_picture::run(r, error, &notes);
        std::fputs(notes.c_str(), stderr);
        if (code != 0) std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return code;
    }
    if (r.run == Run::kPng) return artshow::picture::run_all(r, stderr);

    if (r.run == Run::kFiles) {
        size_t drawable = 0;
        const std::string unreadable = artshow::file_run::unreadable(r, drawable);
        if (drawable == 0) {  // nothing to show: the screen stays as it was
            std::fputs(unreadable.c_str(), stderr);
            return cli::exit_code::kNoInput;
        }
    }

    pc::Machine m;
    m.ice = r.drawing.ice;
    win.mouse = true;  // the key reader reads the mouse driver, where there is one
    host::ProgramHost host(m, win, "artshow");
    if (!host.opened()) return host.refuse();
    std::string report;
    const bool viewer = r.run == Run::kViewer;
    int code;
    try {
        code = viewer ? artshow::viewer::run(m, report, r.mask)
                      : artshow::file_run::run(m, r, report, [&](const art::Picture* p) {
                            if (host.window()) host.window()->show_picture(p);
                        });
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
