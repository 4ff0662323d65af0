#include "artshow/recording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include "artshow/art_file.h"
#include "artshow/art_screen.h"
#include "artshow/png_picture.h"
#include "cli/output_file.h"
#include "host/headless_host.h"
#include "host/pacing.h"
#include "host/terminal/asciicast.h"
#include "host/terminal/frame_renderer.h"
#include "host/terminal/terminal_mode.h"
#include "host/window/gif.h"
#include "host/window/rasterizer.h"
#include "pc/colour.h"
#include "pc/dos_file.h"
#include "pc/rom_font.h"

namespace artshow::recording {
namespace {

// The frames of a display that shows `count` frames every `period_us`:
// frame k begins at the first microsecond not before k * period_us / count.
struct Frames {
    uint64_t period_us, count;
    uint64_t start_us(uint64_t k) const { return (k * period_us + count - 1) / count; }
    uint64_t first_at_or_after(uint64_t us) const { return us == 0 ? 0 : (us - 1) * count / period_us + 1; }
};
constexpr Frames kVgaFrames{1'000'000, 70};  // as host::raster::phase_at_us counts them
constexpr Frames kTerminalFrames{host::pacing::kFrameUs, 1};

// Where the frames go. The screen stands still while the drawing waits.
struct Recorder {
    virtual ~Recorder() = default;
    // Video memory stays as it is from `from_us` until `to_us`.
    virtual void still(uint64_t from_us, uint64_t to_us) = 0;
};

// The headless host, showing each wait of the drawing to a recorder first.
class RecordingHost : public host::HeadlessHost {
public:
    RecordingHost(pc::Machine& m, Recorder& r) : HeadlessHost(m), recorder_(r) {}
    void sleep_until_us(uint64_t t) override {
        const uint64_t now = now_us();
        if (t > now) recorder_.still(now, t);
        HeadlessHost::sleep_until_us(t);
    }

private:
    Recorder& recorder_;
};

bool any_blinks(const host::raster::View& v) {
    if (v.ice) return false;
    for (size_t i = 0; i < size_t(v.columns) * v.rows; ++i)
        if (pc::attr_blinks(v.cells[2 * i + 1])) return true;
    return false;
}

// The window's frames of the drawing.
struct GifRecorder : Recorder {
    pc::Machine& m;
    host::gif::Animation anim;
    explicit GifRecorder(pc::Machine& machine) : m(machine) {}
    void still(uint64_t from_us, uint64_t to_us) override { gif_still(anim, m, from_us, to_us); }
};

// The terminal host's frames: what it writes, at most 60 times a second.
struct CastRecorder : Recorder {
    pc::Machine& m;
    host::FrameRenderer renderer;
    std::string events;
    std::string frame;
    explicit CastRecorder(pc::Machine& machine) : m(machine) {
        renderer.truecolor = true;  // the VGA's colours, as on a truecolor terminal
    }
    void show(uint64_t at_us) {
        frame.clear();
        if (host::render_frame(renderer, m, frame)) events += host::asciicast::output(at_us, frame);
    }
    void still(uint64_t from_us, uint64_t to_us) override {
        const uint64_t k = kTerminalFrames.first_at_or_after(from_us);
        if (kTerminalFrames.start_us(k) < to_us) show(kTerminalFrames.start_us(k));
    }
    // The last frame at the end of the drawing, and after the hold what the
    // host writes as it gives the terminal back.
    void close(uint64_t end_us, uint64_t hold_us) {
        show(end_us);
        renderer.exact = true;
        frame.clear();
        host::render_frame(renderer, m, frame);
        frame += host::terminal_mode::restore_sequence(m, 0, 0);
        events += host::asciicast::output(end_us + hold_us, frame);
    }
};

std::string write_file(const std::string& path, const std::string& bytes) {
    cli::output_file::File f;
    std::string e = cli::output_file::open(f, path);
    if (e.empty()) e = cli::output_file::write_all(f.fd, bytes);
    if (e.empty()) return cli::output_file::commit(f);
    cli::output_file::discard(f);
    return e;
}

host::raster::View vga_view(const pc::Machine& m, uint64_t frame) {
    host::raster::View v = host::raster::view_of(m, host::raster::phase_at_frame(frame));
    v.cursor = false;  // as in the picture --png makes
    return v;
}

}  // namespace

void gif_still(host::gif::Animation& a, const pc::Machine& m, uint64_t from_us, uint64_t to_us) {
    uint64_t k = kVgaFrames.first_at_or_after(from_us);
    if (kVgaFrames.start_us(k) >= to_us) return;
    host::raster::View v = vga_view(m, k);
    host::gif::frame(a, v, kVgaFrames.start_us(k));
    if (!any_blinks(v)) return;
    // Blinking text turns every 16 frames while the screen stands.
    for (k = (k / 16 + 1) * 16; kVgaFrames.start_us(k) < to_us; k += 16) {
        v.phase = host::raster::phase_at_frame(k);
        host::gif::frame(a, v, kVgaFrames.start_us(k));
    }
}

uint64_t gif_hold(host::gif::Animation& a, const pc::Machine& m, uint64_t end_us, uint64_t hold_us) {
    host::raster::View v = vga_view(m, kVgaFrames.first_at_or_after(end_us));
    if (hold_us == 0 || !any_blinks(v)) {
        v.phase = {};
        host::gif::frame(a, v, end_us);
        return end_us + hold_us;
    }
    host::gif::frame(a, v, end_us);
    uint64_t last = kVgaFrames.first_at_or_after(end_us + hold_us);
    while (last % 32 != 16) ++last;  // frames 0-15 of every 32 show the text
    const uint64_t until = kVgaFrames.start_us(last);
    gif_still(a, m, end_us, until);
    return until;
}

namespace {

// The cast's last frames after the drawing ended at `end_us`, written to OUT.
std::string write_cast(CastRecorder& cast, const pc::Machine& m, uint64_t end_us, const request::Request& r) {
    cast.close(end_us, r.hold_us);
    return write_file(r.out, host::asciicast::header(m.columns, host::visible_rows(m)) + cast.events);
}

// The exit code of a recording whose writing ended in `e` ("" or the reason).
int written(const request::Request& r, const std::string& e, std::string& error) {
    if (e.empty()) return 0;
    error = picture::shown_out(r.out) + ": " + e;
    return cli::exit_code::kNoPicture;
}

// A picture of a format art/ reads, which has no drawing order of its own:
// the GIF shows it whole from the start, in its font and palette (the first
// frame is the last); the cast shows the terminal's screen of it, the rows
// coming as the FILE drawings show them.
int record_picture(const request::Request& r, art::Picture& p, std::string& error, std::string* notes) {
    const std::string& file = r.files.at(0);
    p.ice = p.ice || r.drawing.ice;
    std::string e;
    if (r.format == request::Format::gif) {
        cli::output_file::File out;
        host::gif::Animation anim;
        e = cli::output_file::open(out, r.out);
        if (e.empty()) {
            const int fd = ::fcntl(out.fd, F_DUPFD_CLOEXEC, 3);  // as run() does
            e = fd < 0 ? std::strerror(errno) : host::gif::open(anim, fd);
        }
        if (e.empty()) {
            host::gif::picture(
                anim, host::raster::view_of(p, pc::rom_font(), request::stretched(r.drawing, p)), r.hold_us);
            e = host::gif::finish(anim, r.hold_us);
        } else {
            host::gif::abandon(anim);
        }
        if (e.empty()) e = cli::output_file::commit(out);
        else cli::output_file::discard(out);
    } else {
        pc::Machine m;
        CastRecorder cast{m};
        RecordingHost host{m, cast};
        picture::Drawing d;
        picture::set_up(host, m, d);
        const uint8_t mode = r.drawing.mode_given ? r.drawing.mode : art_screen::mode_for(p);
        if (const std::string note = art_screen::cut_note(p, mode); !note.empty() && notes)
            *notes += picture::shown_file(file) + ": " + note + "\n";
        pc::Font font;
        art_screen::show(d.v, p, mode, r.drawing.speed, font);
        e = write_cast(cast, m, host.now_us(), r);
    }
    return written(r, e, error);
}

}  // namespace

int run(const request::Request& r, std::string& error, std::string* notes) {
    using request::Format;
    const std::string& file = r.files.at(0);
    request::Drawing dr = r.drawing;
    art_file::Art art;
    if (file != "-") {
        bool refused = false;
        error = art_file::load_named(file, art, refused, notes);
        if (!error.empty()) return refused ? cli::exit_code::kNoInput : cli::exit_code::kNoPicture;
        if (art::has_reader(art.format)) return record_picture(r, art.picture, error, notes);
    }
    int dots = 0;  // --sauce for the renderer's drawing; a picture takes its record itself
    if (dr.sauce) dots = request::follow_sauce(file, dr, notes).dots;
    pc::dos::File in;
    if (error = picture::open_file(file, art, in); !error.empty()) return cli::exit_code::kNoPicture;
    pc::Machine m;
    m.ice = dr.ice;
    m.dots = uint8_t(dots);
    m.aspect = dr.aspect;
    GifRecorder gif{m};
    CastRecorder cast{m};
    Recorder& recorder = r.format == Format::gif ? static_cast<Recorder&>(gif) : cast;
    cli::output_file::File out;
    if (r.format == Format::gif) {
        std::string e = cli::output_file::open(out, r.out);
        if (e.empty()) {
            // The animation closes its own descriptor; an unnamed temporary
            // file needs out.fd open until it takes its name.
            const int fd = ::fcntl(out.fd, F_DUPFD_CLOEXEC, 3);
            e = fd < 0 ? std::strerror(errno) : host::gif::open(gif.anim, fd);
        }
        if (!e.empty()) {
            cli::output_file::discard(out);
            pc::dos::close(in);
            error = picture::shown_out(r.out) + ": " + e;
            return cli::exit_code::kNoPicture;
        }
    }
    RecordingHost host{m, recorder};
    picture::Drawing d;  // as --png draws: the same last screen
    const ansi::RenderResult drawn = picture::draw(host, m, in, dr, d);
    pc::dos::close(in);
    const uint64_t end_us = host.now_us();
    if (drawn.dos_error != 0) {
        if (r.format == Format::gif) host::gif::abandon(gif.anim);
        cli::output_file::discard(out);
        error = picture::shown_file(file) + ": cannot be read (DOS error " + std::to_string(drawn.dos_error) +
                ")";
        return cli::exit_code::kNoPicture;
    }
    std::string e;
    if (r.format == Format::gif) {
        const uint64_t until = gif_hold(gif.anim, m, end_us, r.hold_us);
        e = host::gif::finish(gif.anim, until);
        if (e.empty()) e = cli::output_file::commit(out);
        else cli::output_file::discard(out);
    } else {
        e = write_cast(cast, m, end_us, r);
    }
    return written(r, e, error);
}

}  // namespace artshow::recording
