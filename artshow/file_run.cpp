#include "artshow/file_run.h"

#include "artshow/ansi_renderer.h"
#include "artshow/art_file.h"
#include "artshow/art_screen.h"
#include "artshow/key_reader.h"
#include "artshow/viewer.h"
#include "cli/exit_codes.h"
#include "cli/quote.h"
#include "pc/dos_file.h"
#include "pc/host.h"

namespace artshow::file_run {

namespace {

// The driver and the canvas read a file; the keyboard is read so by the renderer only.
std::string stdin_refused(const request::Drawing& d) {
    return std::string(d.canvas ? "--canvas" : "--ansi-sys") +
           " reads standard input only from a file or a pipe";
}

// Lines for the user, each after the program's name.
void add_lines(std::string& report, const std::string& lines) {
    for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
        report += "artshow: " + lines.substr(at, end + 1 - at);
}

// A file of a format art/ reads, shown as a picture, then the prompt: true
// when it was one, or when it could not be read or drawn (with `not_drawn`
// set and the reason in `report`); false for the renderer's files.
bool drawn_as_picture(const request::Request& r, viewer::App& a, const std::string& file,
                      const request::Drawing& dr, art_file::Art& art, pc::Font& font,
                      const PictureShown& shown, ansi::RenderResult& drawn, std::string& report,
                      bool& not_drawn) {
    bool refused = false;
    std::string notes;
    const std::string e =
        art_file::load_named(file, art, refused, &notes, request::shown(r, file), {dr.canvas, dr.sauce});
    add_lines(report, notes);
    if (!e.empty()) {
        report += "artshow: " + e + "\n";
        not_drawn = true;
        return true;
    }
    if (!art_file::is_picture(art)) return false;
    art::Picture& p = art.picture;
    p.ice = p.ice || dr.ice;
    const uint8_t mode = dr.mode_given ? dr.mode : art_screen::mode_for(p);
    if (const std::string note = art_screen::cut_note(p, mode); !note.empty())
        report += "artshow: " + request::shown(r, file) + ": " + note + "\n";
    if (shown) shown(&p);
    art_screen::show(a.v, p, mode, dr.speed, font);
    drawn = ansi::closing_prompt(a.v, 0x07);
    if (shown) shown(nullptr);
    return true;
}

}  // namespace

std::string unreadable(const request::Request& r, size_t& drawable) {
    std::string report;
    drawable = 0;
    for (const std::string& file : r.files) {
        art_file::Art art;
        bool refused = false;
        if (file == "-" && (r.drawing.ansi_sys || r.drawing.canvas) && pc::dos::stdin_is_console()) {
            report += "artshow: -: " + stdin_refused(r.drawing) + "\n";
        } else if (file == "-") {
            ++drawable;  // what else standard input is, the host tells once it is open
        } else if (std::string e = art_file::load_named(file, art, refused, nullptr, request::shown(r, file),
                                                        {r.drawing.canvas, r.drawing.sauce});
                   !e.empty()) {
            report += "artshow: " + e + "\n";  // cannot be read, or no screen can show it
        } else {
            ++drawable;
        }
    }
    return report;
}

int run(pc::Machine& m, const request::Request& r, std::string& report, const PictureShown& shown) {
    viewer::App a;
    viewer::start_up(a, m);
    a.v.ctrl_c_ends = true;
    bool failed = false;
    // A picture's own, shown until the next mode set; kept past the run, which
    // may end at its prompt with the font still loaded.
    static pc::Font font;
    for (const std::string& file : r.files) {
        // The colours the main screen leaves for Enter: the renderer's clear takes them.
        video::set_colours(a.v, 0, 0);
        request::Drawing dr = r.drawing;
        int dots = 0;
        // What --sauce could not follow; a picture takes its record itself.
        std::string sauce_notes;
        if (dr.sauce && file != "-") dots = request::follow_sauce(r, file, dr, &sauce_notes).dots;
        m.ice = dr.ice;
        m.dots = uint8_t(dots);
        m.aspect = dr.aspect;
        ansi::RenderResult drawn;
        bool not_drawn = false;
        const bool from_elsewhere = m.host && m.host->redirected() && !pc::dos::stdin_is_console();
        if (file == "-" && (dr.ansi_sys || dr.canvas) && !from_elsewhere) {
            report += "artshow: -: " + stdin_refused(dr) + "\n";
            failed = true;
            continue;
        }
        if (file == "-" && dr.ansi_sys) {
            pc::dos::File in = pc::dos::standard_input();
            drawn = request::draw(a.v, &in, dr);
        } else if (file == "-" && !dr.canvas) {
            drawn = request::draw(a.v, nullptr, dr);
        } else if (art_file::Art art;
                   drawn_as_picture(r, a, file, dr, art, font, shown, drawn, report, not_drawn)) {
            if (not_drawn) {
                failed = true;
                continue;
            }
        } else {
            add_lines(report, sauce_notes);
            pc::dos::File in;
            if (std::string e = art_file::open_for_renderer(file, art, in); !e.empty()) {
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
