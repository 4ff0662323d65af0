#include "host/window/gif.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pc/colour.h"

namespace host::gif {
namespace {

uint64_t centiseconds(uint64_t us) { return (us + 5'000) / 10'000; }

// The first failure is the one told. A write (and the close, which writes
// the last buffered bytes) says why in errno: a full disk is named so.
void fail(Animation& a, int code) {
    if (!a.error.empty()) return;
    const bool written =
        code == E_GIF_ERR_WRITE_FAILED || code == E_GIF_ERR_DISK_IS_FULL || code == E_GIF_ERR_CLOSE_FAILED;
    if (written && errno != 0) a.error = std::strerror(errno);
    else a.error = GifErrorString(code) ? GifErrorString(code) : "cannot write the GIF";
}

bool ok(Animation& a, int result) {
    if (result == GIF_OK) return true;
    fail(a, a.gif ? a.gif->Error : E_GIF_ERR_WRITE_FAILED);
    return false;
}

// Whether cell i looks the same on both screens: blinking cells also differ
// when the phases do.
bool same_look(const uint8_t* x, raster::Phase px, const uint8_t* y, raster::Phase py, size_t i, bool ice) {
    const uint8_t attr = x[2 * i + 1];
    if (x[2 * i] != y[2 * i] || attr != y[2 * i + 1]) return false;
    return !pc::attr_blinks(attr, ice) || px.text_shown == py.text_shown;
}

struct Rect {
    int col0, row0, col1, row1;  // cells, inclusive
};

// The cells that differ from what is shown; the whole screen for the first
// frame, one cell when nothing differs (a frame needs an image).
Rect changed(const Animation& a, const Shot& s) {
    if (!a.has_shown || a.shown.font != s.font || a.shown.ice != s.ice)
        return {0, 0, s.columns - 1, s.rows - 1};
    Rect r{s.columns, s.rows, -1, -1};
    for (int row = 0; row < s.rows; ++row)
        for (int col = 0; col < s.columns; ++col)
            if (!same_look(s.cells.data(), s.phase, a.shown.cells.data(), a.shown.phase,
                           size_t(row) * s.columns + col, s.ice)) {
                r.col0 = std::min(r.col0, col), r.row0 = std::min(r.row0, row);
                r.col1 = std::max(r.col1, col), r.row1 = std::max(r.row1, row);
            }
    if (r.col1 < 0) return {0, 0, 0, 0};
    return r;
}

bool put_delay(Animation& a, int delay_cs) {
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delay_cs, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    return ok(a, EGifPutExtension(a.gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext));
}

bool put_image(Animation& a, const uint8_t* pixels, size_t stride, int x, int y, int w, int h) {
    if (!ok(a, EGifPutImageDesc(a.gif, x, y, w, h, false, nullptr))) return false;
    for (int line = 0; line < h; ++line)
        if (!ok(a, EGifPutLine(a.gif, const_cast<uint8_t*>(pixels + size_t(line) * stride + x), w)))
            return false;
    return true;
}

// The first frame also sets the screen up: its size, the palette, the loop.
// `palette`: 2, 4, ... 256 colours.
bool put_screen(Animation& a, int width, int height, std::span<const uint32_t> palette) {
    std::vector<GifColorType> colours(palette.size());
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = {GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8), GifByteType(palette[i])};
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    if (!map) return fail(a, E_GIF_ERR_NOT_ENOUGH_MEM), false;
    EGifSetGifVersion(a.gif, true);
    const bool put = ok(a, EGifPutScreenDesc(a.gif, width, height, 8, 0, map));
    GifFreeMapObject(map);
    if (!put) return false;
    // The application extension browsers read as "loop for ever".
    static constexpr GifByteType kLoop[] = {1, 0, 0};
    return ok(a, EGifPutExtensionLeader(a.gif, APPLICATION_EXT_FUNC_CODE)) &&
           ok(a, EGifPutExtensionBlock(a.gif, 11, "NETSCAPE2.0")) &&
           ok(a, EGifPutExtensionBlock(a.gif, sizeof kLoop, kLoop)) && ok(a, EGifPutExtensionTrailer(a.gif));
}

void write(Animation& a, const Shot& s, uint64_t delay_cs) {
    if (!a.error.empty()) return;
    raster::View v;
    v.cells = s.cells.data();
    v.columns = s.columns, v.rows = s.rows;
    v.font = s.font;
    v.cell_height = s.cell_height;
    v.phase = s.phase;
    v.ice = s.ice;
    v.dots = s.dots;
    v.aspect = s.aspect;
    v.screen_lines = s.screen_lines;
    if (!a.has_shown && !put_screen(a, raster::width_of(v), raster::height_of(v), pc::kVgaPalette)) return;
    const Rect r = changed(a, s);
    const int cw = raster::cell_width_of(v), width = raster::width_of(v);
    const int first_line = r.row0 * v.cell_height, lines = (r.row1 - r.row0 + 1) * v.cell_height;
    a.band.resize(size_t(width) * lines);
    raster::draw_rows_indexed(v, r.row0, r.row1 - r.row0 + 1, a.band.data(), size_t(width));
    // The rows' lines as the stretch shows them.
    const int top = raster::shown_line(v, first_line),
              height = raster::shown_line(v, first_line + lines) - top;
    const uint8_t* band = a.band.data();
    if (height != lines) {
        a.stretched.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            std::copy_n(a.band.data() + size_t(raster::drawn_line(v, top + y) - first_line) * width, width,
                        a.stretched.data() + size_t(y) * width);
        band = a.stretched.data();
    }
    const int x = r.col0 * cw, w = (r.col1 - r.col0 + 1) * cw;
    uint64_t left = delay_cs;
    int first = int(std::min<uint64_t>(left, kMaxDelayCs));
    if (!put_delay(a, first) || !put_image(a, band, size_t(width), x, top, w, height)) return;
    ++a.frames;
    // A longer still: more frames of one unchanged pixel.
    for (left -= uint64_t(first); left > 0; left -= uint64_t(first)) {
        first = int(std::min<uint64_t>(left, kMaxDelayCs));
        if (!put_delay(a, first) || !put_image(a, band, size_t(width), x, top, 1, 1)) return;
        ++a.frames;
    }
    a.shown = s;
    a.has_shown = true;
}

void take(Shot& s, const raster::View& v, uint64_t start_cs) {
    s.cells.assign(v.cells, v.cells + 2 * size_t(v.columns) * v.rows);
    s.columns = v.columns, s.rows = v.rows;
    s.font = v.font;
    s.cell_height = v.cell_height;
    s.phase = v.phase;
    s.ice = v.ice;
    s.dots = v.dots;
    s.aspect = v.aspect;
    s.screen_lines = v.screen_lines;
    s.start_cs = start_cs;
}

}  // namespace

namespace {

constexpr size_t kOutBytes = 64 * 1024;

bool flush(Animation& a) {
    size_t done = 0;
    while (done < a.out.size()) {
        const ssize_t n = ::write(a.fd, a.out.data() + done, a.out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    a.out.clear();
    return true;
}

// Through a buffer of its own, so that the animation knows its size.
int put_bytes(GifFileType* gif, const GifByteType* p, int n) {
    Animation& a = *static_cast<Animation*>(gif->UserData);
    a.out.append(reinterpret_cast<const char*>(p), size_t(n));
    a.bytes += uint64_t(n);
    return a.out.size() < kOutBytes || flush(a) ? n : 0;
}

void close_fd(Animation& a) {
    if (a.fd >= 0) ::close(a.fd);
    a.fd = -1;
}

}  // namespace

std::string open(Animation& a, int fd) {
    int code = 0;
    a.fd = fd;
    a.gif = EGifOpen(&a, put_bytes, &code);
    if (!a.gif) {
        close_fd(a);
        fail(a, code);
        return a.error;
    }
    return "";
}

void frame(Animation& a, const raster::View& v, uint64_t at_us) {
    const uint64_t cs = centiseconds(at_us);
    if (a.has_pending) {
        const Shot& p = a.pending;
        if (p.columns != v.columns || p.rows != v.rows || p.dots != v.dots ||
            p.cell_height != v.cell_height || p.aspect != v.aspect || p.screen_lines != v.screen_lines) {
            if (a.error.empty()) a.error = "the screen changed its size";
            return;
        }
        bool same = p.font == v.font && p.ice == v.ice;
        for (size_t i = 0; same && i < size_t(v.columns) * v.rows; ++i)
            same = same_look(v.cells, v.phase, p.cells.data(), p.phase, i, v.ice);
        if (same) return;
        // Rounded start times, so the delays add up to the time that passed.
        // A frame too short to be played as it is gives way to the next.
        if (cs < p.start_cs + kMinDelayCs) {
            take(a.pending, v, p.start_cs);
            return;
        }
        write(a, p, cs - p.start_cs);
    }
    take(a.pending, v, cs);
    a.has_pending = true;
}

namespace {

// The colours of a view with 24-bit colours, at most 256 (a GIF's): all of
// them where there are no more, else the most used, the others drawn in the
// nearest of those. `index` takes each colour drawn to its entry.
struct TrueColours {
    std::vector<uint32_t> palette;
    std::unordered_map<uint32_t, uint8_t> index;
};

TrueColours true_colours(const raster::View& v, std::vector<uint32_t>& band) {
    const int width = raster::width_of(v);
    std::unordered_map<uint32_t, uint64_t> used;
    for (int row = 0; row < v.rows; ++row) {
        raster::draw_rows(v, row, 1, band.data(), size_t(width));
        for (const uint32_t px : band) ++used[px];
    }
    std::vector<std::pair<uint64_t, uint32_t>> by_use;
    for (const auto& [colour, n] : used) by_use.push_back({n, colour});
    std::sort(by_use.begin(), by_use.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    TrueColours t;
    for (size_t i = 0; i < by_use.size() && i < 256; ++i) t.palette.push_back(by_use[i].second);
    for (size_t i = 0; i < t.palette.size(); ++i) t.index[t.palette[i]] = uint8_t(i);
    const auto distance = [](uint32_t x, uint32_t y) {
        int64_t d = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int64_t c = int64_t(x >> shift & 0xFF) - int64_t(y >> shift & 0xFF);
            d += c * c;
        }
        return d;
    };
    for (size_t i = 256; i < by_use.size(); ++i) {
        const uint32_t c = by_use[i].second;
        size_t best = 0;
        for (size_t k = 1; k < t.palette.size(); ++k)
            if (distance(c, t.palette[k]) < distance(c, t.palette[best])) best = k;
        t.index[c] = uint8_t(best);
    }
    size_t size = 2;
    while (size < t.palette.size()) size *= 2;
    t.palette.resize(size, 0);
    return t;
}

}  // namespace

void picture(Animation& a, const raster::View& v, uint64_t hold_us) {
    const int width = raster::width_of(v), height = raster::height_of(v);
    if (!a.error.empty() || a.has_shown || a.has_pending) return;
    if (width > kMaxLines || height > kMaxLines) {
        a.error = "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels, more than a GIF holds (" + std::to_string(kMaxLines) + " a side; --png draws it)";
        return;
    }
    const bool rgb = v.fg_rgb != nullptr;
    std::vector<uint32_t> rgb_band(rgb ? size_t(width) * size_t(v.cell_height) : 0);
    const TrueColours colours = rgb ? true_colours(v, rgb_band) : TrueColours{};
    if (!put_screen(a, width, height, rgb ? std::span<const uint32_t>(colours.palette) : v.palette)) return;
    const uint64_t cs = std::max<uint64_t>(centiseconds(hold_us), kMinDelayCs);
    if (!put_delay(a, int(std::min<uint64_t>(cs, kMaxDelayCs)))) return;
    if (!ok(a, EGifPutImageDesc(a.gif, 0, 0, width, height, false, nullptr))) return;
    const auto put = [&](const uint8_t* line) {
        return ok(a, EGifPutLine(a.gif, const_cast<uint8_t*>(line), width));
    };
    if (!rgb) {
        a.band.resize(size_t(width) * size_t(v.cell_height));
        if (!raster::put_lines(v, a.band.data(), put)) return;
    } else {
        a.band.resize(size_t(width));
        if (!raster::put_lines(v, rgb_band.data(), [&](const uint32_t* px) {
                for (int x = 0; x < width; ++x) a.band[size_t(x)] = colours.index.at(px[x]);
                return put(a.band.data());
            }))
            return;
    }
    ++a.frames;
    a.has_shown = true;
}

std::string finish(Animation& a, uint64_t end_us) {
    if (a.has_pending) {
        const uint64_t end = std::max(centiseconds(end_us), a.pending.start_cs + kMinDelayCs);
        write(a, a.pending, end - a.pending.start_cs);
    }
    int code = 0;
    errno = 0;
    if (a.gif && EGifCloseFile(a.gif, &code) != GIF_OK) fail(a, code);
    a.gif = nullptr;
    if (a.fd >= 0 && !flush(a)) fail(a, E_GIF_ERR_WRITE_FAILED);
    close_fd(a);
    return a.error;
}

void abandon(Animation& a) {
    int code = 0;
    if (a.gif) EGifCloseFile(a.gif, &code);
    a.gif = nullptr;
    close_fd(a);
}

}  // namespace host::gif
