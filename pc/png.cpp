#include "pc/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "pc/colour.h"

namespace pc::png {
namespace {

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

// A palette image of the sixteen colours, one cell row (16 lines) at a time.
// Nothing with a destructor lives in this frame: libpng leaves it by longjmp.
bool write_png(FILE* f, const raster::View& v, uint8_t* band, png_text* text, int texts, Writer& w) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
    if (!w.png) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return std::snprintf(w.message, sizeof w.message, "out of memory"), false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    const int width = raster::width_of(v), height = raster::height_of(v);
    png_init_io(w.png, f);
    // The pictures are large flat areas: the fastest deflate level with no
    // filtering packs them nearly as small as the slowest, in a fraction of the time.
    png_set_compression_level(w.png, 1);
    png_set_filter(w.png, 0, PNG_FILTER_NONE);
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {png_byte(kVgaPalette[i] >> 16), png_byte(kVgaPalette[i] >> 8), png_byte(kVgaPalette[i])};
    png_set_PLTE(w.png, w.info, palette, 16);
    if (texts > 0) png_set_text(w.png, w.info, text, texts);
    png_write_info(w.png, w.info);
    for (int row = 0; row < v.rows; ++row) {
        raster::draw_rows_indexed(v, row, 1, band, size_t(width));
        for (int y = 0; y < raster::kCellHeight; ++y) png_write_row(w.png, band + size_t(y) * width);
    }
    png_write_end(w.png, nullptr);
    return true;
}

// The picture into a new temporary file beside `near`; "" or the reason.
std::string write_temp(const raster::View& v, const std::string& near, std::string& temp,
                       const std::vector<Text>& text = {}) {
    if (v.columns <= 0 || v.rows <= 0) return "nothing to draw";
    std::vector<char> name(near.begin(), near.end());
    for (char c : std::string_view(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::strerror(errno);
    temp = name.data();
    // mkstemp makes the file private; a picture gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return std::strerror(e);
    }
    std::vector<uint8_t> band(size_t(raster::width_of(v)) * raster::kCellHeight);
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
    const bool ok = write_png(f, v, band.data(), chunks.data(), int(chunks.size()), w);
    png_destroy_write_struct(&w.png, &w.info);
    std::string error = ok ? "" : w.message;
    if (std::fflush(f) != 0 && error.empty()) error = std::strerror(errno);
    if (std::fclose(f) != 0 && error.empty()) error = std::strerror(errno);
    if (!error.empty()) ::unlink(temp.c_str());
    return error;
}

}  // namespace

std::string save(const raster::View& v, const std::string& path, const std::vector<Text>& text) {
    std::string temp;
    if (std::string e = write_temp(v, path, temp, text); !e.empty()) return e;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return std::strerror(e);
    }
    return "";
}

std::string save_new(const raster::View& v, const std::string& prefix, std::string& name) {
    std::string temp;
    if (std::string e = write_temp(v, prefix, temp); !e.empty()) return e;
    // link() takes a name only if it is free, so no file is ever replaced.
    std::string error = "no free name";
    for (int n = 1; n <= 9999; ++n) {
        char num[8];
        std::snprintf(num, sizeof num, "%04d", n);
        const std::string candidate = prefix + num + ".png";
        if (::link(temp.c_str(), candidate.c_str()) == 0) {
            name = candidate;
            error.clear();
            break;
        }
        if (errno != EEXIST) {
            error = std::strerror(errno);
            break;
        }
    }
    ::unlink(temp.c_str());
    return error;
}

}  // namespace pc::png
