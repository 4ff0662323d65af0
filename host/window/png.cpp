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

// A palette image of the sixteen colours, or an RGB one where the view has
// 24-bit colours, one cell row at a time; `band` holds a cell row (`rgb_band`
// for an RGB one), `line` one line of it as bytes. Nothing with a destructor
// lives in this frame: libpng leaves it by longjmp.
bool write_png(Sink& sink, const raster::View& v, uint8_t* band, uint32_t* rgb_band, uint8_t* line,
               png_text* text, int texts, Writer& w) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
    if (!w.png) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    const int width = raster::width_of(v), height = raster::height_of(v);
    png_set_write_fn(w.png, &sink, on_write, flush_sink);
    // libpng's own limit (a million lines) is below the tallest drawing.
    png_set_user_limits(w.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // The pictures are large flat areas: the fastest deflate level with no
    // filtering packs them nearly as small as the slowest, in a fraction of the time.
    png_set_compression_level(w.png, 1);
    png_set_filter(w.png, 0, PNG_FILTER_NONE);
    const bool rgb = v.fg_rgb != nullptr;
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {png_byte(v.palette[size_t(i)] >> 16), png_byte(v.palette[size_t(i)] >> 8),
                      png_byte(v.palette[size_t(i)])};
    if (!rgb) png_set_PLTE(w.png, w.info, palette, 16);
    if (texts > 0) png_set_text(w.png, w.info, text, texts);
    png_write_info(w.png, w.info);
    if (!rgb)
        raster::put_lines(v, band, [&](const uint8_t* indexed) {
            png_write_row(w.png, indexed);
            return true;
        });
    else
        raster::put_lines(v, rgb_band, [&](const uint32_t* px) {
            for (int x = 0; x < width; ++x)
                line[3 * x] = png_byte(px[x] >> 16), line[3 * x + 1] = png_byte(px[x] >> 8),
                         line[3 * x + 2] = png_byte(px[x]);
            png_write_row(w.png, line);
            return true;
        });
    png_write_end(w.png, nullptr);
    flush_sink(w.png);
    return true;
}

// The picture to an open descriptor, which stays open; "" or the reason.
std::string write_to(int fd, const raster::View& v, const std::vector<Text>& text = {}) {
    Sink sink{fd, {}, {}};
    sink.buf.reserve(1 << 17);
    const bool rgb = v.fg_rgb != nullptr;
    const size_t width = size_t(raster::width_of(v)), band_pixels = width * size_t(v.cell_height);
    std::vector<uint8_t> band(rgb ? 0 : band_pixels), line(rgb ? 3 * width : 0);
    std::vector<uint32_t> rgb_band(rgb ? band_pixels : 0);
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
        write_png(sink, v, band.data(), rgb_band.data(), line.data(), chunks.data(), int(chunks.size()), w);
    png_destroy_write_struct(&w.png, &w.info);
    return ok ? "" : w.message;
}

// Why `v` cannot be drawn, or "".
std::string undrawable(const raster::View& v) {
    if (raster::width_of(v) <= 0 || raster::height_of(v) <= 0) return "nothing to draw";
    return "";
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
    if (std::string e = undrawable(v); !e.empty()) return e;
    cli::output_file::File f;
    std::string e = cli::output_file::open(f, path);
    if (e.empty()) e = write_to(f.fd, v, text);
    if (e.empty()) return cli::output_file::commit(f);
    cli::output_file::discard(f);
    return e;
}

std::string save_new(const raster::View& v, const std::string& prefix, std::string& name) {
    if (std::string e = undrawable(v); !e.empty()) return e;
    cli::output_file::File f;
    std::string e = cli::output_file::open_new(f, prefix);
    if (e.empty()) e = write_to(f.fd, v);
    if (e.empty()) return cli::output_file::commit_new(f, prefix, ".png", name);
    cli::output_file::discard(f);
    return e;
}

}  // namespace host::png
