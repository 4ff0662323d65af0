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
    // Adding count - 1 rounds the division up: at 70 frames a second, frame 1 starts at 14286, not
    // 14285.
    uint64_t start_us(uint64_t k) const { return (k * period_us + count - 1) / count; }
    // The inverse of start_us: 14286 gives frame 1 and 14287 gives frame 2. Zero is handled apart
    // because us - 1 would wrap around.
    uint64_t first_at_or_after(uint64_t us) const { return us == 0 ? 0 : (us - 1) * count / period_us + 1; }
};
constexpr Frames kVgaFrames{1'000'000, 70};  // as host::raster::phase_at_us counts them
constexpr Frames kTerminalFrames{host::pacing::kFrameUs, 1};

// 256 MiB, 64 KiB, 1000 bytes.
std::string size_text(uint64_t n) {
    if (n != 0 && n % (1u << 20) == 0) return std::to_string(n >> 20) + " MiB";
    if (n != 0 && n % (1u << 10) == 0) return std::to_string(n >> 10) + " KiB";
    return std::to_string(n) + " bytes";
}

// Where the frames go. The screen stands still while the drawing waits.
struct Recorder {
    virtual ~Recorder() = default;
    // Video memory stays as it is from `from_us` until `to_us`.
    virtual void still(uint64_t from_us, uint64_t to_us) = 0;
    // The recording's size so far, and the first write that failed.
    virtual uint64_t bytes() const = 0;
    virtual std::string failed() const = 0;
};

// A recording grown past its bound, or one that can no longer be written:
// thrown from the drawing's wait, which has no other way out of the
// drawing's loop, and caught in run().
struct Stop {};

// The headless host, showing each wait of the drawing to a recorder first.
class RecordingHost : public host::HeadlessHost {
public:
    RecordingHost(pc::Machine& m, Recorder& r, uint64_t max_bytes)
        : HeadlessHost(m), recorder_(r), max_bytes_(max_bytes) {}
    void sleep_until_us(uint64_t t) override {
        const uint64_t now = now_us();
        if (t > now) recorder_.still(now, t);
        if (recorder_.bytes() > max_bytes_ || !recorder_.failed().empty()) throw Stop{};
        HeadlessHost::sleep_until_us(t);
    }

private:
    Recorder& recorder_;
    uint64_t max_bytes_;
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
    uint64_t bytes() const override { return anim.bytes; }
    std::string failed() const override { return anim.error; }
};

// The terminal host's frames: what it writes, at most 60 times a second,
// written to `fd` as they come (the header before the first), so that a
// recording of any length needs no more memory than a short one.
struct CastRecorder : Recorder {
    static constexpr size_t kFlushBytes = 64 * 1024;
    pc::Machine& m;
    host::FrameRenderer renderer;
    int fd = -1;
    std::string out;  // lines not yet written
    uint64_t written = 0;
    std::string error;  // the first write that failed; nothing is written after it
    std::string frame;
    explicit CastRecorder(pc::Machine& machine) : m(machine) {
        renderer.truecolor = true;  // the VGA's colours, as on a truecolor terminal
    }
    void put(uint64_t at_us, std::string_view data) {
        // The mode is set before the drawing's first wait and never changes.
        if (written == 0) put_line(host::asciicast::header(m.columns, host::visible_rows(m)));
        put_line(host::asciicast::output(at_us, data));
    }
    void put_line(const std::string& line) {
        out += line;
        written += line.size();
        if (out.size() >= kFlushBytes) flush();
    }
    void flush() {
        if (error.empty()) error = cli::output_file::write_all(fd, out);
        out.clear();
    }
    uint64_t bytes() const override { return written; }
    std::string failed() const override { return error; }
    void show(uint64_t at_us) {
        frame.clear();
        if (host::render_frame(renderer, m, frame)) put(at_us, frame);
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
        put(end_us + hold_us, frame);
        flush();
    }
};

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

// The exit code of a recording whose writing ended in `e` ("" or the reason).
int written(const request::Request& r, const std::string& e, std::string& error) {
    if (e.empty()) return 0;
    error = picture::shown_out(r.out) + ": " + e;
    return cli::exit_code::kNoPicture;
}

std::string too_large(uint64_t max_bytes) {
    return "the recording would be larger than " + size_text(max_bytes) + ", the most --record writes";
}

// OUT takes its place, or stays as it was when `e` says why not.
std::string settle(cli::output_file::File& out, std::string e, uint64_t bytes, uint64_t max_bytes) {
    if (e.empty() && bytes > max_bytes) e = too_large(max_bytes);
    if (e.empty()) return cli::output_file::commit(out);
    cli::output_file::discard(out);
    return e;
}

// A picture of a format art/ reads, which has no drawing order of its own:
// the GIF shows it whole from the start, in its font and palette (the first
// frame is the last); the cast shows the terminal's screen of it, the rows
// coming as the FILE drawings show them.
int record_picture(const request::Request& r, art::Picture& p, std::string& error, std::string* notes,
                   uint64_t max_bytes) {
    const std::string& file = r.files.at(0);
    p.ice = p.ice || r.drawing.ice;
    cli::output_file::File out;
    std::string e = cli::output_file::open(out, r.out);
    if (r.format == request::Format::gif) {
        host::gif::Animation anim;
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
        return written(r, settle(out, e, anim.bytes, max_bytes), error);
    }
    pc::Machine m;
    CastRecorder cast{m};
    cast.fd = out.fd;
    if (e.empty()) {
        RecordingHost host{m, cast, max_bytes};
        picture::Drawing d;
        picture::set_up(host, m, d);
        const uint8_t mode = r.drawing.mode_given ? r.drawing.mode : art_screen::mode_for(p);
        if (const std::string note = art_screen::cut_note(p, mode); !note.empty() && notes)
            *notes += request::shown(r, file) + ": " + note + "\n";
        pc::Font font;
        try {
            art_screen::show(d.v, p, mode, r.drawing.speed, font);
            cast.close(host.now_us(), r.hold_us);
            e = cast.error;
        } catch (const Stop&) {
            e = cast.error.empty() ? too_large(max_bytes) : cast.error;
        }
    }
    return written(r, settle(out, e, cast.bytes(), max_bytes), error);
}

}  // namespace

int run(const request::Request& r, std::string& error, std::string* notes, uint64_t max_bytes) {
    using request::Format;
    const std::string& file = r.files.at(0);
    request::Drawing dr = r.drawing;
    art_file::Art art;
    if (file != "-" || dr.canvas) {
        bool refused = false;
        error =
            art_file::load_named(file, art, refused, notes, request::shown(r, file), {dr.canvas, dr.sauce});
        if (!error.empty()) return refused ? cli::exit_code::kNoInput : cli::exit_code::kNoPicture;
        if (art_file::is_picture(art)) return record_picture(r, art.picture, error, notes, max_bytes);
    }
    int dots = 0;  // --sauce for the renderer's drawing; a picture takes its record itself
    if (dr.sauce) dots = request::follow_sauce(r, file, dr, notes).dots;
    pc::dos::File in;
    if (error = picture::open_file(r, file, art, in); !error.empty()) return cli::exit_code::kNoPicture;
    pc::Machine m;
    m.ice = dr.ice;
    m.dots = uint8_t(dots);
    m.aspect = dr.aspect;
    GifRecorder gif{m};
    CastRecorder cast{m};
    Recorder& recorder = r.format == Format::gif ? static_cast<Recorder&>(gif) : cast;
    cli::output_file::File out;
    std::string e = cli::output_file::open(out, r.out);
    if (e.empty() && r.format == Format::gif) {
        // The animation closes its own descriptor; an unnamed temporary
        // file needs out.fd open until it takes its name.
        const int fd = ::fcntl(out.fd, F_DUPFD_CLOEXEC, 3);
        e = fd < 0 ? std::strerror(errno) : host::gif::open(gif.anim, fd);
    }
    cast.fd = out.fd;
    if (!e.empty()) {
        cli::output_file::discard(out);
        pc::dos::close(in);
        return written(r, e, error);
    }
    const auto give_up = [&](const std::string& why) {
        if (r.format == Format::gif) host::gif::abandon(gif.anim);
        cli::output_file::discard(out);
        error = why;
        return cli::exit_code::kNoPicture;
    };
    RecordingHost host{m, recorder, max_bytes};
    picture::Drawing d;  // as --png draws: the same last screen
    d.keep_rows = false;
    ansi::RenderResult drawn;
    try {
        drawn = picture::draw(host, m, in, dr, d);
    } catch (const Stop&) {
        pc::dos::close(in);
        const std::string failed = recorder.failed();
        return give_up(picture::shown_out(r.out) + ": " + (failed.empty() ? too_large(max_bytes) : failed));
    }
    pc::dos::close(in);
    const uint64_t end_us = host.now_us();
    if (drawn.dos_error != 0)
        return give_up(request::shown(r, file) + ": cannot be read (DOS error " +
                       std::to_string(drawn.dos_error) + ")");
    if (r.format == Format::gif) {
        const uint64_t until = gif_hold(gif.anim, m, end_us, r.hold_us);
        e = host::gif::finish(gif.anim, until);
    } else {
        cast.close(end_us, r.hold_us);
        e = cast.error;
    }
    return written(r, settle(out, e, recorder.bytes(), max_bytes), error);
}

}  // namespace artshow::recording
