#include "host/window/png.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "cli/output_file.h"
#include "pc/colour.h"

namespace host::png {
namespace {

// Output goes out in large writes; a failed write ends the picture.
struct Sink {
    int fd = -1;
    std::vector<uint8_t> buf;
    std::string error;  // kept here: png_error leaves the writing frames by longjmp
};

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[200] = "";
};

void on_error(png_structp png, png_const_charp msg) {
    auto* w = static_cast<Writer*>(png_get_error_ptr(png));
    std::snprintf(w->message, sizeof w->message, "%s", msg);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void flush_sink(png_structp png) {
    auto* s = static_cast<Sink*>(png_get_io_ptr(png));
    s->error =
        cli::output_file::write_all(s->fd, {reinterpret_cast<const char*>(s->buf.data()), s->buf.size()});
    s->buf.clear();
    if (!s->error.empty()) png_error(png, s->error.c_str());
}

void on_write(png_structp png, png_bytep data, size_t n) {
    auto* s = static_cast<Sink*>(png_get_io_ptr(png));
    s->buf.insert(s->buf.end(), data, data + n);
    if (s->buf.size() >= 1 << 16) flush_sink(png);
}

// What a picture is drawn from: its size, its sixteen colours and its cell
// rows, each `band_lines` lines of palette indices drawn by `draw`; cell row
// `row` shows as the lines up to `row_end(row)`, line y being the drawn
// line `band_line(y)` (a stretch repeats some).
// A picture with 24-bit colours draws them instead (`draw_rgb`: 0x00RRGGBB
// pixels) into an RGB image.
struct Source {
    int width = 0, height = 0, band_lines = 0, rows = 0;
    std::array<uint32_t, 16> palette{};
    const void* of = nullptr;
    void (*draw)(const void* of, int row, uint8_t* out, size_t stride) = nullptr;
    int (*row_end)(const void* of, int row) = nullptr;
    int (*band_line)(const void* of, int y) = nullptr;
    void (*draw_rgb)(const void* of, int row, uint32_t* out, size_t stride) = nullptr;
};

Source source_of(const raster::View& v) {
    Source s{raster::width_of(v), raster::height_of(v), v.cell_height, v.rows, pc::kVgaPalette, &v};
    s.draw = [](const void* of, int row, uint8_t* out, size_t stride) {
        raster::draw_rows_indexed(*static_cast<const raster::View*>(of), row, 1, out, stride);
    };
    s.row_end = [](const void* of, int row) {
        const auto& v = *static_cast<const raster::View*>(of);
        return raster::shown_line(v, (row + 1) * v.cell_height);
    };
    s.band_line = [](const void* of, int y) {
        return raster::drawn_line(*static_cast<const raster::View*>(of), y);
    };
    return s;
}

struct PictureSource {
    const art::Picture& p;
    const pc::Font& face;
};

Source source_of(const PictureSource& ps) {
    Source s{raster::picture_width(ps.p),
             raster::picture_height(ps.p),
             raster::picture_cell_height(ps.p),
             art::rows(ps.p),
             ps.p.palette,
             &ps};
    s.draw = [](const void* of, int row, uint8_t* out, size_t stride) {
        const auto& src = *static_cast<const PictureSource*>(of);
        raster::draw_picture_rows_indexed(src.p, src.face, {}, row, 1, out, stride);
    };
    s.row_end = [](const void* of, int row) {
        return (row + 1) * raster::picture_cell_height(static_cast<const PictureSource*>(of)->p);
    };
    s.band_line = [](const void*, int y) { return y; };
    if (art::has_rgb(ps.p))
        s.draw_rgb = [](const void* of, int row, uint32_t* out, size_t stride) {
            const auto& src = *static_cast<const PictureSource*>(of);
            raster::draw_picture_rows(src.p, src.face, {}, row, 1, out, stride);
        };
    return s;
}

// A palette image of the sixteen colours (or an RGB one), one cell row at a
// time; `band` holds a cell row, `rgb_band` too for an RGB one, `line` one
// line of it as bytes. Nothing with a destructor lives in this frame: libpng
// leaves it by longjmp.
bool write_png(Sink& sink, const Source& src, uint8_t* band, uint32_t* rgb_band, uint8_t* line,
               png_text* text, int texts, Writer& w) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
    if (!w.png) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    const int width = src.width, height = src.height;
    png_set_write_fn(w.png, &sink, on_write, flush_sink);
    // libpng's own limit (a million lines) is below the tallest drawing.
    png_set_user_limits(w.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // The pictures are large flat areas: the fastest deflate level with no
    // filtering packs them nearly as small as the slowest, in a fraction of the time.
    png_set_compression_level(w.png, 1);
    png_set_filter(w.png, 0, PNG_FILTER_NONE);
    const bool rgb = src.draw_rgb != nullptr;
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {png_byte(src.palette[size_t(i)] >> 16), png_byte(src.palette[size_t(i)] >> 8),
                      png_byte(src.palette[size_t(i)])};
    if (!rgb) png_set_PLTE(w.png, w.info, palette, 16);
    if (texts > 0) png_set_text(w.png, w.info, text, texts);
    png_write_info(w.png, w.info);
    // Each cell row's lines as often as the stretch repeats them.
    for (int row = 0, y = 0; row < src.rows; ++row) {
        if (rgb) src.draw_rgb(src.of, row, rgb_band, size_t(width));
        else src.draw(src.of, row, band, size_t(width));
        for (const int end = src.row_end(src.of, row); y < end; ++y) {
            const size_t at = size_t(src.band_line(src.of, y) - row * src.band_lines) * size_t(width);
            if (!rgb) {
                png_write_row(w.png, band + at);
                continue;
            }
            for (int x = 0; x < width; ++x) {
                const uint32_t px = rgb_band[at + size_t(x)];
                line[3 * x] = png_byte(px >> 16), line[3 * x + 1] = png_byte(px >> 8),
                         line[3 * x + 2] = png_byte(px);
            }
            png_write_row(w.png, line);
        }
    }
    png_write_end(w.png, nullptr);
    flush_sink(w.png);
    return true;
}

// The picture to an open descriptor, which stays open; "" or the reason.
std::string write_to(int fd, const Source& src, const std::vector<Text>& text = {}) {
    Sink sink{fd, {}, {}};
    sink.buf.reserve(1 << 17);
    const size_t band_pixels = size_t(src.width) * size_t(src.band_lines);
    std::vector<uint8_t> band(src.draw_rgb ? 0 : band_pixels), line(src.draw_rgb ? 3 * size_t(src.width) : 0);
    std::vector<uint32_t> rgb_band(src.draw_rgb ? band_pixels : 0);
    // iTXt: the texts are UTF-8, which tEXt (Latin-1) cannot hold.
    std::vector<png_text> chunks(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        chunks[i].compression = PNG_ITXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(text[i].key.c_str());
        chunks[i].text = const_cast<char*>(text[i].value.c_str());
        chunks[i].itxt_length = text[i].value.size();
        chunks[i].lang = nullptr;
        chunks[i].lang_key = nullptr;
    }
    Writer w;
    const bool ok =
        write_png(sink, src, band.data(), rgb_band.data(), line.data(), chunks.data(), int(chunks.size()), w);
    png_destroy_write_struct(&w.png, &w.info);
    return ok ? "" : w.message;
}

std::string save_source(const Source& src, const std::string& path, const std::vector<Text>& text) {
    if (src.width <= 0 || src.height <= 0) return "nothing to draw";
    cli::output_file::File f;
    std::string e = cli::output_file::open(f, path);
    if (e.empty()) e = write_to(f.fd, src, text);
    if (e.empty()) return cli::output_file::commit(f);
    cli::output_file::discard(f);
    return e;
}

// An RGB image, as a thumbnail is; the same frame rules as write_png.
bool write_rgb_png(Sink& sink, const raster::Image& img, uint8_t* line, Writer& w) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
    if (!w.png) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, &sink, on_write, flush_sink);
    png_set_compression_level(w.png, 6);
    png_set_IHDR(w.png, w.info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int y = 0; y < img.height; ++y) {
        const uint32_t* px = img.pixels.data() + size_t(y) * img.width;
        for (int x = 0; x < img.width; ++x) {
            line[3 * x] = uint8_t(px[x] >> 16);
            line[3 * x + 1] = uint8_t(px[x] >> 8);
            line[3 * x + 2] = uint8_t(px[x]);
        }
        png_write_row(w.png, line);
    }
    png_write_end(w.png, nullptr);
    flush_sink(w.png);
    return true;
}

}  // namespace

std::string save_image(const raster::Image& img, const std::string& path) {
    if (img.width <= 0 || img.height <= 0) return "nothing to draw";
    cli::output_file::File f;
    std::string e = cli::output_file::open(f, path);
    if (e.empty()) {
        Sink sink{f.fd, {}, {}};
        std::vector<uint8_t> line(size_t(img.width) * 3);
        Writer w;
        if (!write_rgb_png(sink, img, line.data(), w)) e = w.message;
        png_destroy_write_struct(&w.png, &w.info);
    }
    if (e.empty()) return cli::output_file::commit(f);
    cli::output_file::discard(f);
    return e;
}

std::string save(const raster::View& v, const std::string& path, const std::vector<Text>& text) {
    return save_source(source_of(v), path, text);
}

std::string save_picture(const art::Picture& p, const pc::Font& face, const std::string& path,
                         const std::vector<Text>& text) {
    const PictureSource ps{p, face};
    return save_source(source_of(ps), path, text);
}

namespace {

std::string save_new_source(const Source& src, const std::string& prefix, std::string& name) {
    if (src.width <= 0 || src.height <= 0) return "nothing to draw";
    cli::output_file::File f;
    std::string e = cli::output_file::open_new(f, prefix);
    if (e.empty()) e = write_to(f.fd, src);
    if (e.empty()) return cli::output_file::commit_new(f, prefix, ".png", name);
    cli::output_file::discard(f);
    return e;
}

}  // namespace

std::string save_new(const raster::View& v, const std::string& prefix, std::string& name) {
    return save_new_source(source_of(v), prefix, name);
}

std::string save_new_picture(const art::Picture& p, const pc::Font& face, const std::string& prefix,
                             std::string& name) {
    const PictureSource ps{p, face};
    return save_new_source(source_of(ps), prefix, name);
}

}  // namespace host::png
