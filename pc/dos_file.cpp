/*
 * Carries DOS-style file calls out on host descriptors, keeping the state of one open file in a
 * File. A DOS path goes through resolve() and ends as either a device name with no descriptor or a
 * descriptor on a regular file; the later calls test for the device first, then for a negative fd.
 * Host failures come back as DOS error numbers through from_errno(). Opening into a File closes
 * what it held before.
 */
#include "pc/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace pc::dos {

namespace {

Error errno_error() { return from_errno(errno); }

// A disk has no file-size limit that kills: past `ulimit -f` a write fails
// with EFBIG, which is a full disk, instead of ending the program.
void writes_fail_past_size_limit() {
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

// Negative, so it can't clash with an errno value, which is positive.
constexpr int kNotPlain = -1;

// 0, an errno, or kNotPlain.
int open_regular(const std::string& path, int flags, File& f) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no peer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is checked on the descriptor, so the
    // path can't change in between.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotPlain;
    }
    // Non-blocking mode was wanted for the open alone.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.fd = fd;
    return 0;
}

Error open_plain(const std::string& path, int flags, File& f) {
    const int e = open_regular(path, flags, f);
    // Success passes through here too, so from_errno(0) has to be Error::None.
    return e == kNotPlain ? Error::AccessDenied : from_errno(e);
}

}  // namespace

Error open(std::string_view dos_path, Mode mode, const Rules& rules, File& f) {
    close(f);
    f = File{};
    f.for_write = mode == Mode::Create;
    Resolved r;
    if (Error e = resolve(dos_path, rules.confine, r); e != Error::None) return e;
    // A device name wins over a host file of that name unless the rules prefer files and the file
    // exists.
    if (r.is_device && !(rules.files_over_devices && r.exists)) {
        f.device = r.device;
        return Error::None;
    }
    if (mode != Mode::Read) writes_fail_past_size_limit();
    switch (mode) {
    case Mode::Read:
        if (!r.exists) return Error::FileNotFound;
        return open_plain(r.host_path, O_RDONLY, f);
    case Mode::ReadOrCreate:
        // With O_EXCL, a file that appears after resolve() looked makes the open fail instead of
        // being taken for a new one.
        return open_plain(r.host_path, r.exists ? O_RDONLY : (O_RDWR | O_CREAT | O_EXCL), f);
    case Mode::Create: {
        struct stat st {};
        // Refused before O_TRUNC can touch anything that is not a plain file, or a
        // file the directory search shows as read-only (even to root, as on DOS).
        if (r.exists &&
            (stat(r.host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)))
            return Error::AccessDenied;
        return open_plain(r.host_path, O_WRONLY | O_CREAT | O_TRUNC, f);
    }
    }
    return Error::InvalidFunction;
}

// Takes the host path as it is, without resolve(); an empty result means success, otherwise it is
// the error text.
std::string open_host_file(const std::string& host_path, File& f) {
    close(f);
    f = File{};
    const int e = open_regular(host_path, O_RDONLY, f);
    if (e == 0) return "";
    return e == kNotPlain ? "not a regular file" : std::strerror(e);
}

File standard_input() {
    File f;
    f.fd = 0;
    // Makes close() forget descriptor 0 without closing it for the rest of the process.
    f.owns_fd = false;
    return f;
}

bool stdin_is_console() { return ::isatty(0) == 1; }

// One host read, repeated only when a signal interrupts it, so `got` may be less than `n`.
// Error::None with `got` at 0 is end of file, or a device.
Error read_some(File& f, void* buf, size_t n, size_t& got) {
    got = 0;
    if (!f.device.empty()) return Error::None;
    if (f.fd < 0) return Error::InvalidHandle;
    for (;;) {
        ssize_t k = ::read(f.fd, buf, n);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return errno_error();
        got = size_t(k);
        return Error::None;
    }
}

// Keeps reading until `n` bytes or end of file: if 512 are asked for and a pipe gives 200, the
// next round asks for 312. On an error `got` still counts the bytes already stored.
Error read(File& f, void* buf, size_t n, size_t& got) {
    got = 0;
    auto* p = static_cast<char*>(buf);
    while (got < n) {
        size_t k = 0;
        if (Error e = read_some(f, p + got, n - got, k); e != Error::None) return e;
        if (k == 0) break;
        got += k;
    }
    return Error::None;
}

Error write(File& f, std::string_view bytes) {
    if (!f.device.empty()) return Error::None;
    if (f.fd < 0 || !f.for_write) return Error::InvalidHandle;
    const off_t start = lseek(f.fd, 0, SEEK_CUR);
    size_t done = 0;
    Error e = Error::None;
    while (done < bytes.size()) {
        ssize_t k = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            e = errno_error();
            break;
        }
        if (k == 0) {
            e = Error::DiskFull;
            break;
        }
        done += size_t(k);
    }
    // Takes back a partial write: if 100 of 512 bytes went in at offset 1000 before the disk
    // filled, the file is cut to 1000 and the position returns there. `start` is -1 where seeking
    // is impossible, such as a pipe.
    if (e != Error::None && done > 0 && start >= 0 && ftruncate(f.fd, start) == 0)
        lseek(f.fd, start, SEEK_SET);
    return e;
}

Error length(File& f, uint32_t& out) {
    out = 0;
    if (!f.device.empty()) return Error::None;
    if (f.fd < 0) return Error::InvalidHandle;
    struct stat st {};
    if (fstat(f.fd, &st) != 0) return errno_error();
    // DOS sizes have 32 bits, so a 5 GiB file reports 4294967295.
    out = st.st_size > off_t(UINT32_MAX) ? UINT32_MAX : uint32_t(st.st_size);
    return Error::None;
}

Error close(File& f) {
    f.device.clear();
    if (f.fd < 0) return Error::None;
    int fd = f.fd;
    // Cleared before the host close, so a second close() does nothing even if this one fails.
    f.fd = -1;
    if (!f.owns_fd) return Error::None;
    // A late write error (a full disk over the network) shows up here.
    if (::close(fd) != 0 && errno != EINTR) return errno_error();
    return Error::None;
}

// Compares device and inode numbers rather than names, so another spelling, an alias or a hard
// link of the open file still matches. Device names follow the same rule as in open().
bool names_open_file(std::string_view dos_path, const Rules& rules, const File& f) {
    if (f.fd < 0) return false;
    Resolved r;
    if (resolve(dos_path, rules.confine, r) != Error::None || !r.exists) return false;
    if (r.is_device && !rules.files_over_devices) return false;
    struct stat a {
    }, b{};
    return stat(r.host_path.c_str(), &a) == 0 && fstat(f.fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace pc::dos
