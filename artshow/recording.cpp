#include "artshow/recording.h"

#include <algorithm>
#include <cctype>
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

// A name with more before `tail` (lower case), in any case.
bool ends_with(std::string_view s, std::string_view tail) {
    if (s.size() <= tail.size()) return false;
    s.remove_prefix(s.size() - tail.size());
    return std::equal(s.begin(), s.end(), tail.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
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
};

// The headless host, showing each wait of the drawing to a recorder first.
class RecordingHost : public pc::HeadlessHost {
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
};

// The terminal host's frames: what it writes, at most 60 times a second.
struct CastRecorder : Recorder {
    pc::Machine& m;
    pc::FrameRenderer renderer;
    std::string events;
    std::string frame;
    explicit CastRecorder(pc::Machine& machine) : m(machine) {
        renderer.truecolor = true;  // the VGA's colours, as on a truecolor terminal
    }
    void show(uint64_t at_us) {
        frame.clear();
        if (pc::render_frame(renderer, m, frame)) events += pc::asciicast::output(at_us, frame);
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
        events += pc::asciicast::output(end_us + hold_us, frame);
    }
};

std::string write_file(const std::string& path, const std::string& bytes) {
    pc::output_file::File f;
    std::string e = pc::output_file::open(f, path);
    if (e.empty()) e = pc::output_file::write_all(f.fd, bytes);
    if (e.empty()) return pc::output_file::commit(f);
    pc::output_file::discard(f);
    return e;
}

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
    if (pc::output_file::same_file(r.out, {&r.file, 1}) != std::string::npos)
        return "--record " + picture::shown_out(r.out) + " is the FILE " + picture::shown_file(r.file) +
               " itself";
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
    if (error = picture::open_file(r.file, in); !error.empty()) return pc::exit_code::kNoPicture;
    pc::Machine m;
    m.ice = ice;
    m.dots = uint8_t(dots);
    GifRecorder gif{m};
    CastRecorder cast{m};
    Recorder& recorder = r.format == Format::gif ? static_cast<Recorder&>(gif) : cast;
    pc::output_file::File out;
    if (r.format == Format::gif) {
        std::string e = pc::output_file::open(out, r.out);
        if (e.empty()) {
            // The animation closes its own descriptor; an unnamed temporary
            // file needs out.fd open until it takes its name.
            const int fd = ::fcntl(out.fd, F_DUPFD_CLOEXEC, 3);
            e = fd < 0 ? std::strerror(errno) : pc::gif::open(gif.anim, fd);
        }
        if (!e.empty()) {
            pc::output_file::discard(out);
            pc::dos::close(in);
            error = picture::shown_out(r.out) + ": " + e;
            return pc::exit_code::kNoPicture;
        }
    }
    RecordingHost host{m, recorder};
    picture::Drawing d;  // as --png draws: the same last screen
    ansi::RenderResult drawn;
    if (r.ansi_sys) drawn.dos_error = picture::draw_ansi_sys(host, m, in, mode, {r.speed, r.baud}, d);
    else drawn = picture::draw(host, m, in.fd, mode, r.speed, r.baud, d);
    pc::dos::close(in);
    const uint64_t end_us = host.now_us();
    if (drawn.dos_error != 0) {
        if (r.format == Format::gif) pc::gif::abandon(gif.anim);
        pc::output_file::discard(out);
        error = picture::shown_file(r.file) + ": cannot be read (DOS error " +
                std::to_string(drawn.dos_error) + ")";
        return pc::exit_code::kNoPicture;
    }
    std::string e;
    if (r.format == Format::gif) {
        const uint64_t until = gif_hold(gif.anim, m, end_us, r.hold_us);
        e = pc::gif::finish(gif.anim, until);
        if (e.empty()) e = pc::output_file::commit(out);
        else pc::output_file::discard(out);
    } else {
        cast.close(end_us, r.hold_us);
        e = write_file(r.out, pc::asciicast::header(m.columns, pc::visible_rows(m)) + cast.events);
    }
    if (!e.empty()) {
        error = picture::shown_out(r.out) + ": " + e;
        return pc::exit_code::kNoPicture;
    }
    return 0;
}

}  // namespace artshow::recording
