#include "tests/support/support.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace test_support {

void write_file(const fs::path& p, std::string_view bytes) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f.flush()) ADD_FAILURE() << "cannot write " << p;
}

std::string make_full_device(const fs::path& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        return "mknod c 1 7: " + std::string(std::strerror(errno)) + " (it needs root)";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const int e = errno;
    if (fd < 0) {
        ::unlink(path.c_str());
        return "a device node in " + path.parent_path().string() + ": " + std::strerror(e);
    }
    const bool full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
    ::close(fd);
    if (full) return "";
    ::unlink(path.c_str());
    return "device 1,7 is no full device here";
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(e.path().lexically_relative(dir).string());
    return names;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

CurrentDir::CurrentDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }

CurrentDir::~CurrentDir() {
    std::error_code ec;
    fs::current_path(old_, ec);
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vorn-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        // Nothing below can work without it; stop here rather than write elsewhere.
        ADD_FAILURE() << "mkdtemp failed for " << tmpl;
        std::abort();
    }
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const { write_file(path(name), bytes); }

std::string TempDir::read(std::string_view name) const { return read_file(path(name)); }

bool TempDir::exists(std::string_view name) const {
    std::error_code ec;
    return fs::exists(path(name), ec);
}

void ScratchDir::SetUp() {
    put(root_ / "outside.txt", "secret");
    fs::create_directory(root_ / "work");
    cwd_.emplace(root_ / "work");
}

void expect_golden(std::string_view got, std::string_view name) {
    const fs::path p = fs::path(VORN_SOURCE_DIR) / "tests" / name;
    if (std::getenv("VORN_UPDATE_GOLDEN")) {
        write_file(p, got);
        return;
    }
    ASSERT_TRUE(fs::exists(p)) << "missing golden file " << p;
    EXPECT_EQ(got, read_file(p)) << "screen differs from " << p;
}

std::string cell_text(std::span<const uint8_t> image, int columns, int col, int row, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c) {
        const size_t at = pc::cell_offset(unsigned(columns), unsigned(c), unsigned(row));
        s += at < image.size() ? char(image[at]) : '\0';
    }
    return s;
}

std::string cell_text(const pc::Machine& m, int col, int row, int len) {
    return cell_text(m.video, m.columns, col, row, len);
}

namespace {

// A field of n bytes: the text, then `pad`.
std::string field(std::string s, size_t n, char pad = ' ') {
    s.resize(n, pad);
    return s;
}

std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i) & 0xFF);
    return s;
}

}  // namespace

std::string sauce_record(const SauceFields& f) {
    return "SAUCE" + field(f.version, 2) + field(f.title, 35) + field(f.author, 20) + field(f.group, 20) +
           field(f.date, 8) + le(f.size, 4) + char(f.data_type) + char(f.file_type) + le(f.width, 2) +
           le(f.lines, 2) + le(0, 4) + char(f.comments) + char(f.flags) + field(f.font, 22, '\0');
}

// An art file with a SAUCE record: `flags` and `width` as the record gives them.
std::string with_sauce(const std::string& art, uint8_t flags, uint16_t width, const std::string& title) {
    return art + "\x1a" + sauce_record(sauce_fields([&](SauceFields& f) {
               f.title = title, f.group = "", f.size = 0, f.lines = 0, f.font = "";
               f.flags = flags, f.width = width;
           }));
}

Pixels decode_png(std::string_view bytes) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return {};
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return {};
    Pixels p{int(img.width), int(img.height), {}};
    p.pixels.reserve(rgb.size() / 3);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        p.pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return p;
}

Pixels read_png(const fs::path& p) { return decode_png(read_file(p)); }

std::string lines_repeated(const Pixels& plain, const Pixels& tall) {
    if (plain.width != tall.width) return "the widths differ";
    const auto w = ptrdiff_t(plain.width);
    auto same = [&](const Pixels& a, int ya, const Pixels& b, int yb) {
        return std::equal(a.pixels.begin() + ya * w, a.pixels.begin() + (ya + 1) * w,
                          b.pixels.begin() + yb * w);
    };
    // Runs of equal lines: each plain run shows as a run at least as long.
    int y = 0;
    for (int i = 0; i < plain.height;) {
        int a = 1, b = 0;
        while (i + a < plain.height && same(plain, i + a, plain, i)) ++a;
        while (y + b < tall.height && same(tall, y + b, plain, i)) ++b;
        if (b < a)
            return "plain line " + std::to_string(i) + " (" + std::to_string(a) + " alike) shows " +
                   std::to_string(b) + " times from tall line " + std::to_string(y);
        i += a, y += b;
    }
    if (y != tall.height) return "tall line " + std::to_string(y) + " is past the plain picture's last";
    return "";
}

std::string escaped(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            s += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        }
    }
    return s;
}

FdFrom::FdFrom(int fd, const fs::path& p, int flags) : fd_(fd), saved_(::dup(fd)) {
    if (fd == 1) std::fflush(stdout);
    const int f = ::open(p.c_str(), flags | O_CLOEXEC);
    if (f < 0) return;
    opened_ = ::dup2(f, fd) == fd;
    ::close(f);
}

FdFrom::~FdFrom() {
    if (fd_ == 1) std::fflush(stdout);
    ::dup2(saved_, fd_);
    ::close(saved_);
}

std::string make_archive(const std::vector<ArchiveEntry>& entries, bool zip) {
    std::vector<char> out(16 << 20);
    size_t used = 0;
    archive* a = archive_write_new();
    if (zip) archive_write_set_format_zip(a);
    else archive_write_set_format_pax_restricted(a);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const ArchiveEntry& e : entries) {
        archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname(ae, e.name.c_str());
        archive_entry_set_perm(ae, 0644);
        switch (e.type) {
        case ArchiveEntry::file:
            archive_entry_set_filetype(ae, AE_IFREG);
            archive_entry_set_size(ae, la_int64_t(e.data.size()));
            break;
        case ArchiveEntry::folder: archive_entry_set_filetype(ae, AE_IFDIR); break;
        case ArchiveEntry::symlink:
            archive_entry_set_filetype(ae, AE_IFLNK);
            archive_entry_set_symlink(ae, e.data.c_str());
            break;
        case ArchiveEntry::hardlink:
            archive_entry_set_filetype(ae, AE_IFREG);
            archive_entry_set_hardlink(ae, e.data.c_str());
            break;
        case ArchiveEntry::fifo: archive_entry_set_filetype(ae, AE_IFIFO); break;
        }
        archive_write_header(a, ae);
        if (e.type == ArchiveEntry::file) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(ae);
    }
    archive_write_close(a);
    archive_write_free(a);
    return std::string(out.data(), used);
}

}  // namespace test_support
