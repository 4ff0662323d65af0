#include "formrun/console/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace formrun::console {

namespace {

Error errno_error() { return from_dos(pc::dos::from_errno(errno)); }

// The parts of a name before resolving: what the run-time refuses itself.
Error check_name(std::string_view name) {
    if (name.empty()) return Error::BadFileName;
    // A drive letter is for the resolver to refuse.
    size_t start = name.size() >= 2 && name[1] == ':' ? 2 : 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
        std::string_view part = name.substr(start, i - start);
        // An empty part is a doubled or leading separator, which it also judges.
        if (!part.empty() && (!pc::dos::valid_name(part) || part.size() > NAME_MAX))
            return Error::BadFileName;
        start = i + 1;
    }
    return Error::None;
}

// Resolves a script's file name inside the current directory. Only the null
// device is offered: the console belongs to the screen, and there is no
// printer or serial port.
Error resolve(std::string_view name, pc::dos::Resolved& r) {
    if (Error e = check_name(name); e != Error::None) return e;
    if (pc::dos::Error e = pc::dos::resolve(name, true, r); e != pc::dos::Error::None) return from_dos(e);
    if (r.is_device && r.device != "NUL") return Error::DeviceIOError;
    return Error::None;
}

// Opens and makes sure it is a plain file: a directory is refused as DOS
// refuses it, and a pipe or device is opened without blocking and refused.
Error open_plain(const std::string& path, int flags, File& f) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return errno_error();
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error::PathFileAccessError;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.fd = fd;
    return Error::None;
}

void start(File& f, std::string_view name, bool for_write) {
    close(f);
    f = File{};
    f.name = std::string(name);
    f.for_write = for_write;
}

}  // namespace

Error create_file(std::string_view name, File& f) {
    start(f, name, true);
    pc::dos::Resolved r;
    if (Error e = resolve(name, r); e != Error::None) return e;
    if (r.is_device) { f.device = r.device; return Error::None; }
    struct stat st {};
    // Refused before O_TRUNC can touch anything that is not a plain file, or a
    // file the directory search shows as read-only (even to root, as on DOS).
    if (r.exists && (stat(r.host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                     !(st.st_mode & S_IWUSR)))
        return Error::PathFileAccessError;
    return open_plain(r.host_path, O_WRONLY | O_CREAT | O_TRUNC, f);
}

Error open_read(std::string_view name, bool create_missing, File& f) {
    start(f, name, false);
    pc::dos::Resolved r;
    if (Error e = resolve(name, r); e != Error::None) return e;
    if (r.is_device) { f.device = r.device; return Error::None; }
    if (!r.exists && !create_missing) return Error::FileNotFound;
    return open_plain(r.host_path, r.exists ? O_RDONLY : (O_RDWR | O_CREAT | O_EXCL), f);
}

Error read(File& f, void* buf, size_t n, size_t& got) {
    got = 0;
    if (!f.device.empty()) return Error::None;
    if (f.fd < 0) return Error::BadFileNameOrNumber;
    auto* p = static_cast<char*>(buf);
    while (got < n) {
        ssize_t k = ::read(f.fd, p + got, n - got);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return errno_error();
        if (k == 0) break;
        got += size_t(k);
    }
    return Error::None;
}

Error write(File& f, std::string_view bytes) {
    if (!f.device.empty()) return Error::None;
    if (f.fd < 0 || !f.for_write) return Error::BadFileNameOrNumber;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t k = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return errno_error();
        if (k == 0) return Error::DiskFull;
        done += size_t(k);
    }
    return Error::None;
}

Error length(File& f, uint32_t& out) {
    out = 0;
    if (!f.device.empty()) return Error::None;
    if (f.fd < 0) return Error::BadFileNameOrNumber;
    struct stat st {};
    if (fstat(f.fd, &st) != 0) return errno_error();
    out = st.st_size > off_t(UINT32_MAX) ? UINT32_MAX : uint32_t(st.st_size);
    return Error::None;
}

Error close(File& f) {
    f.device.clear();
    if (f.fd < 0) return Error::None;
    int fd = f.fd;
    f.fd = -1;
    // A late write error (a full disk over the network) shows up here.
    if (::close(fd) != 0 && errno != EINTR) return errno_error();
    return Error::None;
}

Error find_first(Find& f, std::string_view mask, std::string& name) {
    pc::dos::Entry e;
    if (pc::dos::Error err = pc::dos::find_first(f.s, mask, 0, e); err != pc::dos::Error::None)
        return from_dos(err);
    name = e.name;
    return Error::None;
}

Error find_next(Find& f, std::string& name) {
    pc::dos::Entry e;
    if (pc::dos::Error err = pc::dos::find_next(f.s, e); err != pc::dos::Error::None)
        return from_dos(err);
    name = e.name;
    return Error::None;
}

}  // namespace formrun::console
