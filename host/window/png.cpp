#include "host/window/png.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "pc/colour.h"

namespace pc::png {
namespace {

// Output goes out in large writes; a failed write ends the picture.
struct Sink {
    int fd = -1;
    std::vector<uint8_t> buf;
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

// 0 or the errno of the failed write.
int write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += k, n -= size_t(k);
    }
    return 0;
}

void flush_sink(png_structp png) {
    auto* s = static_cast<Sink*>(png_get_io_ptr(png));
    const int e = write_all(s->fd, s->buf.data(), s->buf.size());
    s->buf.clear();
    if (e != 0) png_error(png, std::strerror(e));
}

void on_write(png_structp png, png_bytep data, size_t n) {
    auto* s = static_cast<Sink*>(png_get_io_ptr(png));
    s->buf.insert(s->buf.end(), data, data + n);
    if (s->buf.size() >= 1 << 16) flush_sink(png);
}

// A palette image of the sixteen colours, one cell row (16 lines) at a time.
// Nothing with a destructor lives in this frame: libpng leaves it by longjmp.
bool write_png(Sink& sink, const raster::View& v, uint8_t* band, png_text* text, int texts, Writer& w) {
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
    flush_sink(w.png);
    return true;
}

// The picture to an open descriptor, which stays open; "" or the reason.
std::string write_to(int fd, const raster::View& v, const std::vector<Text>& text = {}) {
    Sink sink{fd, {}};
    sink.buf.reserve(1 << 17);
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
    const bool ok = write_png(sink, v, band.data(), chunks.data(), int(chunks.size()), w);
    png_destroy_write_struct(&w.png, &w.info);
    return ok ? "" : w.message;
}

// The signals that end a run. While a named temporary file exists they
// remove it first; around the moment a file takes its name they wait.
constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};
static_assert(kEndSignals.back() != 0, "a signal is missing");

const char* volatile g_temp_name = nullptr;
struct sigaction g_old[kEndSignals.size()];
bool g_named_only = false;

void on_end_signal(int sig, siginfo_t* info, void* ctx) {
    if (const char* name = g_temp_name) ::unlink(name);
    g_temp_name = nullptr;
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        if (kEndSignals[i] != sig) continue;
        const struct sigaction& old = g_old[i];
        if (old.sa_flags & SA_SIGINFO) {
            old.sa_sigaction(sig, info, ctx);
        } else if (old.sa_handler == SIG_DFL) {
            sigaction(sig, &old, nullptr);
            raise(sig);   // delivered, by default, as this handler returns
        } else if (old.sa_handler != SIG_IGN) {
            old.sa_handler(sig);
        }
    }
}

sigset_t end_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndSignals) sigaddset(&set, sig);
    return set;
}

// The end signals held back for as long as it lives.
struct Held {
    sigset_t old;
    Held() {
        const sigset_t set = end_signals();
        pthread_sigmask(SIG_BLOCK, &set, &old);
    }
    ~Held() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// A file the picture is written to before it takes its name: unnamed where
// the filesystem allows it (nothing to clean up, whatever ends the run),
// else named and removed by the end signals.
struct Temp {
    int fd = -1;
    std::string name;   // empty for an unnamed file
    Temp() = default;
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    ~Temp() {
        if (fd >= 0) ::close(fd);
        if (name.empty()) return;
        Held held;
        ::unlink(name.c_str());
        g_temp_name = nullptr;
        for (size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &g_old[i], nullptr);
    }
};

std::string dir_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new temporary file in the directory of `near`; "" or the reason.
std::string open_temp(const std::string& near, Temp& t) {
    // An unnamed file takes a name through /proc (or a capability root has).
    if (!g_named_only && ::access("/proc/self/fd", X_OK) == 0) {
        t.fd = ::open(dir_of(near).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (t.fd >= 0) return "";
    }
    std::vector<char> name(near.begin(), near.end());
    for (char c : std::string_view(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    Held held;
    t.fd = ::mkstemp(name.data());
    if (t.fd < 0) return std::strerror(errno);
    t.name = name.data();
    g_temp_name = t.name.c_str();
    struct sigaction sa {};
    sa.sa_sigaction = on_end_signal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], nullptr, &g_old[i]);
        if (g_old[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &sa, nullptr);
    }
    // mkstemp makes the file private; a picture gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(t.fd, 0666 & ~mask);
    return "";
}

// Gives the temporary file the name `to`, which must be free: 0 or the errno.
int link_temp(const Temp& t, const std::string& to) {
    if (!t.name.empty()) return ::link(t.name.c_str(), to.c_str()) == 0 ? 0 : errno;
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", t.fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int e = errno;
    if (e != ENOENT && e != EPERM) return e;
    return ::linkat(t.fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : e;
}

// The picture replaces the plain file (or takes the free name) `target`.
std::string replace(const raster::View& v, const std::string& target, const std::vector<Text>& text) {
    Temp t;
    if (std::string e = open_temp(target, t); !e.empty()) return e;
    if (std::string e = write_to(t.fd, v, text); !e.empty()) return e;
    Held held;
    if (!t.name.empty()) {
        if (g_temp_name == nullptr) return "interrupted";   // a handler that returned removed it
        if (std::rename(t.name.c_str(), target.c_str()) != 0) return std::strerror(errno);
        t.name.clear();
        g_temp_name = nullptr;
        for (size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &g_old[i], nullptr);
        return "";
    }
    // An unnamed file can take only a free name: a fresh one, then renamed.
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string fresh = target + ".";
        for (int i = 0; i < 6; ++i) fresh += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const int e = link_temp(t, fresh);
        if (e == EEXIST) continue;
        if (e != 0) return std::strerror(e);
        if (std::rename(fresh.c_str(), target.c_str()) == 0) return "";
        const int re = errno;
        ::unlink(fresh.c_str());
        return std::strerror(re);
    }
    return std::strerror(EEXIST);
}

// A socket node takes a connection, not an open().
int connect_socket(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return errno = ENAMETOOLONG, -1;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return fd;
    const int e = errno;
    ::close(fd);
    return errno = e, -1;
}

constexpr const char* kTerminal = "is a terminal; a picture goes to a file or a pipe";

// The picture written straight to an open descriptor (a device, a pipe, a
// socket, standard output), which is then closed.
std::string write_in_place(int fd, const raster::View& v, const std::vector<Text>& text) {
    std::string e = ::isatty(fd) ? kTerminal : write_to(fd, v, text);
    if (::close(fd) != 0 && e.empty()) e = std::strerror(errno);
    return e;
}

}  // namespace

void use_named_temp_files(bool named) { g_named_only = named; }

std::string save(const raster::View& v, const std::string& path, const std::vector<Text>& text) {
    if (v.columns <= 0 || v.rows <= 0) return "nothing to draw";
    if (path == "-") {
        const int fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return std::strerror(errno);
        return write_in_place(fd, v, text);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        if (!S_ISREG(st.st_mode)) {
            // It exists: no O_CREAT, so a node that goes away is not made a file.
            int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno == ENXIO && S_ISSOCK(st.st_mode)) fd = connect_socket(path);
            if (fd < 0) return std::strerror(errno);
            struct stat now {};
            if (::fstat(fd, &now) == 0 && !S_ISREG(now.st_mode)) return write_in_place(fd, v, text);
            ::close(fd);   // it became a plain file meanwhile: replaced like one
        }
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    // A link is followed to its target, which the picture replaces.
    std::string target = path;
    for (int depth = 0;; ++depth) {
        struct stat l {};
        if (::lstat(target.c_str(), &l) != 0 || !S_ISLNK(l.st_mode)) break;
        if (depth == 40) return std::strerror(ELOOP);
        std::vector<char> to(size_t(l.st_size) + 2);
        const ssize_t n = ::readlink(target.c_str(), to.data(), to.size() - 1);
        if (n < 0) return std::strerror(errno);
        const std::string link(to.data(), size_t(n));
        target = link.starts_with('/') ? link : dir_of(target) + "/" + link;
    }
    return replace(v, target, text);
}

std::string save_new(const raster::View& v, const std::string& prefix, std::string& name) {
    if (v.columns <= 0 || v.rows <= 0) return "nothing to draw";
    Temp t;
    if (std::string e = open_temp(prefix, t); !e.empty()) return e;
    if (std::string e = write_to(t.fd, v); !e.empty()) return e;
    // A link takes a name only if it is free, so no file is ever replaced.
    for (int n = 1; n <= 9999; ++n) {
        char num[8];
        std::snprintf(num, sizeof num, "%04d", n);
        const std::string candidate = prefix + num + ".png";
        const int e = link_temp(t, candidate);
        if (e == 0) {
            name = candidate;
            return "";
        }
        if (e != EEXIST) return std::strerror(e);
    }
    return "no free name";
}

}  // namespace pc::png
