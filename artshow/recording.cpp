#include "artshow/recording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>

#include "artshow/file_run.h"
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

namespace artshow::recording {
namespace {

constexpr uint64_t kMaxHoldUs = 600'000'000;

// 256 MiB, 64 KiB, 1000 bytes.
std::string size_text(uint64_t n) {
    if (n != 0 && n % (1u << 20) == 0) return std::to_string(n >> 20) + " MiB";
    if (n != 0 && n % (1u << 10) == 0) return std::to_string(n >> 10) + " KiB";
    return std::to_string(n) + " bytes";
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() > tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The frames of a display that shows `count` frames every `period_us`:
// frame k begins at the first microsecond not before k * period_us / count.
struct Frames {
    uint64_t period_us, count;
    uint64_t start_us(uint64_t k) const { return (k * period_us + count - 1) / count; }
    uint64_t first_at_or_after(uint64_t us) const { return us == 0 ? 0 : (us - 1) * count / period_us + 1; }
};
constexpr Frames kVgaFrames{1'000'000, 70};  // as pc::raster::phase_at_us counts them
constexpr Frames kTerminalFrames{pc::pacing::kFrameUs, 1};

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
class RecordingHost : public pc::HeadlessHost {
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

bool any_blinks(const pc::raster::View& v) {
    if (v.ice) return false;
    for (size_t i = 0; i < size_t(v.columns) * v.rows; ++i)
        if (pc::attr_blinks(v.cells[2 * i + 1])) return true;
    return false;
}

// The window's frames of the drawing.
struct GifRecorder : Recorder {
    pc::Machine& m;
    pc::gif::Animation anim;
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
    pc::FrameRenderer renderer;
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
        if (written == 0) put_line(pc::asciicast::header(m.columns, pc::visible_rows(m)));
        put_line(pc::asciicast::output(at_us, data));
    }
    void put_line(const std::string& line) {
        out += line;
        written += line.size();
        if (out.size() >= kFlushBytes) flush();
    }
    void flush() {
        if (error.empty()) error = pc::output_file::write_all(fd, out);
        out.clear();
    }
    uint64_t bytes() const override { return written; }
    std::string failed() const override { return error; }
    void show(uint64_t at_us) {
        frame.clear();
        if (pc::render_frame(renderer, m, frame)) put(at_us, frame);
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
        pc::render_frame(renderer, m, frame);
        frame += pc::terminal_mode::restore_sequence(m, 0, 0);
        put(end_us + hold_us, frame);
        flush();
    }
};

pc::raster::View vga_view(const pc::Machine& m, uint64_t frame) {
    pc::raster::View v = pc::raster::view_of(m, pc::raster::phase_at_frame(frame));
    v.cursor = false;  // as in the picture --png makes
    return v;
}

}  // namespace

void gif_still(pc::gif::Animation& a, const pc::Machine& m, uint64_t from_us, uint64_t to_us) {
    uint64_t k = kVgaFrames.first_at_or_after(from_us);
    if (kVgaFrames.start_us(k) >= to_us) return;
    pc::raster::View v = vga_view(m, k);
    pc::gif::frame(a, v, kVgaFrames.start_us(k));
    if (!any_blinks(v)) return;
    // Blinking text turns every 16 frames while the screen stands.
    for (k = (k / 16 + 1) * 16; kVgaFrames.start_us(k) < to_us; k += 16) {
        v.phase = pc::raster::phase_at_frame(k);
        pc::gif::frame(a, v, kVgaFrames.start_us(k));
    }
}

uint64_t gif_hold(pc::gif::Animation& a, const pc::Machine& m, uint64_t end_us, uint64_t hold_us) {
    pc::raster::View v = vga_view(m, kVgaFrames.first_at_or_after(end_us));
    if (hold_us == 0 || !any_blinks(v)) {
        v.phase = {};
        pc::gif::frame(a, v, end_us);
        return end_us + hold_us;
    }
    pc::gif::frame(a, v, end_us);
    uint64_t last = kVgaFrames.first_at_or_after(end_us + hold_us);
    while (last % 32 != 16) ++last;  // frames 0-15 of every 32 show the text
    const uint64_t until = kVgaFrames.start_us(last);
    gif_still(a, m, end_us, until);
    return until;
}

std::string options(const pc::command_line::Result& args, const picture::Request& png, Request& r) {
    using pc::command_line::find;
    const auto* rec = find(args, "--record");
    const auto* hold = find(args, "--hold");
    if (!rec) {
        if (hold) return "--hold goes with --record";
        return "";
    }
    r.asked = true;
    r.out = std::string(rec->args[0]);
    r.mode = png.mode;
    r.mode_given = png.mode_given;
    r.ice = png.ice;
    r.sauce = png.sauce;
    r.ansi_sys = png.ansi_sys;
    if (r.out == "-" || ends_with(r.out, ".gif")) r.format = Format::gif;  // "-" as --png writes its picture
    else if (ends_with(r.out, ".cast")) r.format = Format::cast;
    else return "--record writes OUT.gif or OUT.cast, or a GIF to - (standard output)";
    if (find(args, "--png") || find(args, "--screen")) return "--record does not go with --png or --screen";
    if (args.operands.size() != 1) return "--record OUT takes one FILE";
    r.file = std::string(args.operands[0]);
    if (std::string e = file_run::pace_options(args, r.speed, r.baud); !e.empty()) return e;
    if (hold) {
        const std::string s(hold->args[0]);
        char* end = nullptr;
        const double v = s.empty() || s[0] == '-' ? -1 : std::strtod(s.c_str(), &end);
        if (!(v >= 0 && v * 1e6 <= double(kMaxHoldUs)) || end != s.c_str() + s.size())
            return "--hold takes seconds, 0 to " + std::to_string(kMaxHoldUs / 1'000'000);
        r.hold_us = uint64_t(std::llround(v * 1e6));
    }
    return "";
}

int run(const Request& r, std::string& error, std::string* notes) {
    uint8_t mode = r.mode;
    bool ice = r.ice;
    int dots = 0;
    if (r.sauce) dots = picture::follow_sauce(r.file, r.mode_given, mode, ice, notes).dots;
    pc::dos::File in;
    if (std::string e = pc::dos::open_host_file(r.file, in); !e.empty()) {
        error = r.file + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    pc::Machine m;
    m.ice = ice;
    m.dots = uint8_t(dots);
    GifRecorder gif{m};
    CastRecorder cast{m};
    Recorder& recorder = r.format == Format::gif ? static_cast<Recorder&>(gif) : cast;
    pc::output_file::File out;
    std::string e = pc::output_file::open(out, r.out);
    if (e.empty() && r.format == Format::gif) {
        // The animation closes its own descriptor; an unnamed temporary
        // file needs out.fd open until it takes its name.
        const int fd = ::fcntl(out.fd, F_DUPFD_CLOEXEC, 3);
        e = fd < 0 ? std::strerror(errno) : pc::gif::open(gif.anim, fd);
    }
    cast.fd = out.fd;
    if (!e.empty()) {
        pc::output_file::discard(out);
        pc::dos::close(in);
        error = r.out + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    const auto give_up = [&](const std::string& why) {
        if (r.format == Format::gif) pc::gif::abandon(gif.anim);
        pc::output_file::discard(out);
        error = why;
        return pc::exit_code::kNoPicture;
    };
    const std::string too_large = r.out + ": the recording would be larger than " + size_text(r.max_bytes) +
                                  ", the most --record writes";
    RecordingHost host{m, recorder, r.max_bytes};
    picture::Drawing d;  // as --png draws: the same last screen
    d.keep_rows = false;
    ansi::RenderResult drawn;
    try {
        if (r.ansi_sys) drawn.dos_error = picture::draw_ansi_sys(host, m, in, mode, {r.speed, r.baud}, d);
        else drawn = picture::draw(host, m, in.fd, mode, r.speed, r.baud, d);
    } catch (const Stop&) {
        pc::dos::close(in);
        const std::string e = recorder.failed();
        return give_up(e.empty() ? too_large : r.out + ": " + e);
    }
    pc::dos::close(in);
    const uint64_t end_us = host.now_us();
    if (drawn.dos_error != 0)
        return give_up(r.file + ": cannot be read (DOS error " + std::to_string(drawn.dos_error) + ")");
    if (r.format == Format::gif) {
        const uint64_t until = gif_hold(gif.anim, m, end_us, r.hold_us);
        e = pc::gif::finish(gif.anim, until);
    } else {
        cast.close(end_us, r.hold_us);
        e = cast.error;
    }
    if (e.empty() && recorder.bytes() > r.max_bytes) return give_up(too_large);
    if (e.empty()) e = pc::output_file::commit(out);
    else pc::output_file::discard(out);
    if (!e.empty()) {
        error = r.out + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    return 0;
}

}  // namespace artshow::recording
