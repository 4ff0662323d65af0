// The window host's frames: what changed since the last, drawn a cell row
// at a time, scaled and shown; Print Screen's picture.
#include "host/window/window_host.h"

#include <algorithm>
#include <cstring>

#include "host/window/png.h"
#include "host/window/window_sdl.h"
#include "pc/colour.h"
#include "pc/rom_font.h"

namespace host {
namespace {

using window_sdl::sdl;

// Blinking and the cursor only matter to a frame when the screen has them.
raster::View settle_phase(raster::View v, bool& blinks) {
    if (!v.cursor) v.phase.cursor_shown = true;
    blinks = false;
    const size_t cells = size_t(v.columns) * size_t(v.rows);
    for (size_t i = 0; i < cells && !blinks; ++i) blinks = pc::attr_blinks(v.cells[2 * i + 1], v.ice);
    if (!blinks) v.phase.text_shown = true;
    return v;
}

}  // namespace

void WindowHost::present() {
    const pc::Machine& m = m_;
    if (!window_) return;
    const uint64_t now = clock_.us();
    clock_.note(pacing::Kind::Shown, now);
    bool blinks = false;
    const raster::View v = settle_phase(raster::view_of(m, raster::phase_at_us(now)), blinks);
    const Changes c = changed_rows(v);
    if (!c.any) {
        clock_.note(pacing::Kind::Unchanged, now);
        return;
    }
    // A blink turning is no sign of life: only a changed screen keeps the program awake.
    if (c.content) clock_.note(pacing::Kind::Drawn, now);
    shown_cells_.assign(v.cells, v.cells + size_t(v.columns) * 2 * size_t(v.rows));
    shown_view_ = v;
    shown_blinks_ = blinks || v.cursor;
    shown_valid_ = true;
    if (!size_image(v)) return;
    SDL_Surface* surface = sdl.SDL_GetWindowSurface(window_);
    if (!surface) return;
    show_rows(draw_rows(v, surface));
}

// Marks in dirty_rows_ what differs from the screen last shown: every row
// when its shape changed or the window needs drawing in full.
WindowHost::Changes WindowHost::changed_rows(const raster::View& v) {
    const size_t row_bytes = size_t(v.columns) * 2;
    const raster::View& was = shown_view_;
    const bool same_shape = shown_valid_ && v.columns == was.columns && v.rows == was.rows &&
                            v.font == was.font && v.cell_height == was.cell_height &&
                            v.aspect == was.aspect && shown_cells_.size() == row_bytes * size_t(v.rows);
    std::vector<uint8_t>& dirty = dirty_rows_;
    dirty.assign(size_t(v.rows), same_shape && !surface_stale_ ? 0 : 1);
    Changes c{.content = !same_shape};
    if (same_shape) {
        for (int r = 0; r < v.rows; ++r)
            if (std::memcmp(shown_cells_.data() + r * row_bytes, v.cells + r * row_bytes, row_bytes) != 0)
                dirty[size_t(r)] = 1, c.content = true;
        c.content |= phase_rows(v);
    }
    c.any = std::find(dirty.begin(), dirty.end(), 1) != dirty.end();
    return c;
}

// The rows the cursor and the blink phase touch. True when the cursor moved
// or changed shape, which is new content rather than a phase turning.
bool WindowHost::phase_rows(const raster::View& v) {
    const raster::View& was = shown_view_;
    std::vector<uint8_t>& dirty = dirty_rows_;
    const bool cursor_moved = v.cursor != was.cursor || v.cursor_col != was.cursor_col ||
                              v.cursor_row != was.cursor_row || v.cursor_start != was.cursor_start ||
                              v.cursor_end != was.cursor_end;
    if (cursor_moved || v.phase.cursor_shown != was.phase.cursor_shown) {
        if (was.cursor && was.cursor_row < v.rows) dirty[size_t(was.cursor_row)] = 1;
        if (v.cursor) dirty[size_t(v.cursor_row)] = 1;
    }
    if (v.phase.text_shown != was.phase.text_shown) {
        const size_t row_bytes = size_t(v.columns) * 2;
        for (int r = 0; r < v.rows; ++r)
            for (int c = 0; c < v.columns && !dirty[size_t(r)]; ++c)
                if (pc::attr_blinks(v.cells[r * row_bytes + 2 * c + 1])) dirty[size_t(r)] = 1;
    }
    return cursor_moved;
}

// The picture's size follows the mode; a new size draws everything and
// refits the window. False when there is nothing to draw.
bool WindowHost::size_image(const raster::View& v) {
    const int w = raster::width_of(v), h = raster::height_of(v);
    if (w == 0 || h == 0) return false;
    if (w != image_.width || h != image_.height) {
        const bool resize = image_.width != 0;
        image_.width = w, image_.height = h;
        image_.pixels.assign(size_t(w) * h, 0);
        if (resize) fit_window(w, h);
        dirty_rows_.assign(size_t(v.rows), 1);
        surface_stale_ = true;
    }
    return true;
}

// Rasterizes the dirty rows, scales them and converts them into the surface;
// what they cover, for the upload. image_ is the picture's size as shown and
// holds the rows as drawn, from its top: the stretch repeats their lines on
// the way to the surface.
std::vector<SDL_Rect> WindowHost::draw_rows(const raster::View& v, SDL_Surface* surface) {
    const int w = image_.width, h = image_.height;
    // Whole-number scale that fits, centred: the picture keeps its aspect.
    shown_scale_ = std::max(1, std::min(surface->w / w, surface->h / h));
    const int sw = w * shown_scale_;
    const int left = std::max(0, (surface->w - sw) / 2),
              top = std::max(0, (surface->h - h * shown_scale_) / 2);
    if (surface_stale_) sdl.SDL_FillRect(surface, nullptr, sdl.SDL_MapRGB(surface->format, 0, 0, 0));
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface)) sdl.SDL_LockSurface(surface);
    for (int r = 0; r < v.rows; ++r) {
        if (!dirty_rows_[size_t(r)]) continue;
        uint32_t* band = image_.pixels.data() + size_t(r) * v.cell_height * w;
        raster::draw_rows(v, r, 1, band, size_t(w));
        const int first = raster::shown_line(v, r * v.cell_height);
        const int y0 = top + first * shown_scale_;
        if (y0 >= surface->h) continue;
        const int band_h = scale_band(v, r, band, w);
        const int cw = std::min(sw, surface->w - left), ch = std::min(band_h, surface->h - y0);
        uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + size_t(y0) * surface->pitch +
                       size_t(left) * surface->format->BytesPerPixel;
        sdl.SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_RGB888, scaled_.data(), sw * 4, surface->format->format,
                              dst, surface->pitch);
        rects.push_back({left, y0, cw, ch});
    }
    if (SDL_MUSTLOCK(surface)) sdl.SDL_UnlockSurface(surface);
    return rects;
}

// Cell row `row` of the picture, drawn in `band`, `w` pixels wide, into
// scaled_ as shown: its lines as the stretch repeats them, at the scale
// shown. The lines it fills.
int WindowHost::scale_band(const raster::View& v, int row, const uint32_t* band, int w) {
    const int sw = w * shown_scale_, drawn0 = row * v.cell_height;
    const int first = raster::shown_line(v, drawn0), end = raster::shown_line(v, drawn0 + v.cell_height);
    scaled_.resize(size_t(sw) * shown_scale_ * size_t(end - first));
    for (int y = first; y < end; ++y) {
        uint32_t* out = scaled_.data() + size_t(y - first) * shown_scale_ * sw;
        const uint32_t* in = band + size_t(raster::drawn_line(v, y) - drawn0) * w;
        for (int x = 0; x < w; ++x) std::fill_n(out + x * shown_scale_, shown_scale_, in[x]);
        for (int k = 1; k < shown_scale_; ++k) std::copy_n(out, sw, out + k * sw);
    }
    return (end - first) * shown_scale_;
}

// The whole window after a full redraw, else only the rows drawn.
void WindowHost::show_rows(const std::vector<SDL_Rect>& rects) {
    if (surface_stale_) sdl.SDL_UpdateWindowSurface(window_);
    else if (!rects.empty()) sdl.SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    surface_stale_ = false;
}

void WindowHost::print_screen() {
    const pc::Machine& m = m_;
    const uint64_t now = clock_.us();
    std::string saved;
    // A picture is stretched as the screen showing it is.
    const raster::View v = picture_ ? raster::view_of(*picture_, pc::rom_font(), m.aspect)
                                    : raster::view_of(m, raster::phase_at_us(now));
    const std::string e = png::save_new(v, opt_.shots + name_ + "-", saved);
    notice_ = e.empty() ? "saved " + saved : "Print Screen failed: " + e;
    update_title();
}

}  // namespace host
