#include "cli/output_file.h"

#include "cli/run_end.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace cli::output_file {
namespace {

bool g_named_only = false;

// A named temporary file goes with the run however it ends.
void unlink_temp(void* name) { ::unlink(static_cast<const char*>(name)); }

std::string dir_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new temporary file in the directory of `near`: unnamed where the
// filesystem allows it (nothing to clean up, whatever ends the run), else
// named and removed however the run ends (cli/run_end). "" or the reason.
std::string open_temp(File& f, const std::string& near) {
    // An unnamed file takes a name through /proc (or a capability root has).
    if (!g_named_only && ::access("/proc/self/fd", X_OK) == 0) {
        f.fd = ::open(dir_of(near).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (f.fd >= 0) return "";
    }
    std::vector<char> name(near.begin(), near.end());
    for (char c : std::string_view(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    run_end::Hold hold;
    f.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (f.fd < 0) return std::strerror(errno);
    f.temp = name.data();
    f.cleanup = run_end::add(unlink_temp, f.temp.data());
    if (f.cleanup < 0) return "too many output files at once";
    return "";
}

// The output's mode, whichever way its temporary file was made (mkstemp
// makes it private): a plain file replaced keeps its permission bits and,
// where the process may set it, its group, as `sed -i` keeps them; a new
// file gets what a new file gets.
void give_mode(int fd, const std::string& replaced) {
    struct stat st {};
    if (!replaced.empty() && ::stat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        [[maybe_unused]] const int kept = ::fchown(fd, uid_t(-1), st.st_gid);
        ::fchmod(fd, st.st_mode & 0777);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

// Gives the temporary file the name `to`, which must be free: 0 or the errno.
int link_temp(const File& f, const std::string& to) {
    if (!f.temp.empty()) return ::link(f.temp.c_str(), to.c_str()) == 0 ? 0 : errno;
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f.fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int e = errno;
    if (e != ENOENT && e != EPERM) return e;
    return ::linkat(f.fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : e;
}

// The temporary file replaces the plain file (or takes the free name) `target`.
std::string replace(File& f) {
    // The step is held against the end signals: OUT is replaced, or not, and
    // no name of the temporary file is left.
    run_end::Hold hold;
    if (!f.temp.empty()) {
        const int fd = f.fd;
        f.fd = -1;
        if (::close(fd) != 0) return std::strerror(errno);
        if (std::rename(f.temp.c_str(), f.target.c_str()) != 0) return std::strerror(errno);
        run_end::remove(f.cleanup);
        f.cleanup = -1;
        f.temp.clear();
        return "";
    }
    // An unnamed file can take only a free name: a fresh one, then renamed.
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string fresh = f.target + ".";
        for (int i = 0; i < 6; ++i) fresh += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const int e = link_temp(f, fresh);
        if (e == EEXIST) continue;
        if (e != 0) return std::strerror(e);
        if (std::rename(fresh.c_str(), f.target.c_str()) == 0) return "";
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

// `fd` (standard output, a device, a pipe, a socket) to be written in place.
std::string in_place(File& f, int fd) {
    if (::isatty(fd)) {
        ::close(fd);
        return "is a terminal; the output goes to a file or a pipe";
    }
    f.fd = fd;
    f.in_place = true;
    return "";
}

std::string open_path(File& f, const std::string& path) {
    if (path.empty()) return "no file name";
    if (path == "-") {
        const int fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return std::strerror(errno);
        return in_place(f, fd);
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
            if (::fstat(fd, &now) == 0 && !S_ISREG(now.st_mode)) return in_place(f, fd);
            ::close(fd);  // it became a plain file meanwhile: replaced like one
        }
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    // A link is followed to its target, which the output replaces.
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
    f.target = target;
    std::string e = open_temp(f, target);
    if (e.empty()) give_mode(f.fd, target);
    return e;
}

// The file `path` names ("-": the descriptor `dash`), links followed.
bool identify(const std::string& path, int dash, struct stat& st) {
    return (path == "-" ? ::fstat(dash, &st) : ::stat(path.c_str(), &st)) == 0;
}

}  // namespace

File::~File() { discard(*this); }

size_t same_file(const std::string& out, std::span<const std::string> inputs) {
    struct stat o {};
    // Nodes that are no plain file are written in place, and hold no art to lose.
    if (!identify(out, 1, o) || !S_ISREG(o.st_mode)) return std::string::npos;
    for (size_t i = 0; i < inputs.size(); ++i) {
        struct stat in {};
        if (identify(inputs[i], 0, in) && in.st_dev == o.st_dev && in.st_ino == o.st_ino) return i;
    }
    return std::string::npos;
}

void use_named_temp_files(bool named) { g_named_only = named; }

std::string open(File& f, const std::string& path) {
    discard(f);
    std::string e = open_path(f, path);
    if (!e.empty()) discard(f);
    return e;
}

std::string open_new(File& f, const std::string& prefix) {
    discard(f);
    std::string e = open_temp(f, prefix);
    if (e.empty()) give_mode(f.fd, "");
    else discard(f);
    return e;
}

std::string write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::strerror(n < 0 ? errno : EIO);
        bytes.remove_prefix(size_t(n));
    }
    return "";
}

std::string commit(File& f) {
    std::string e;
    if (f.fd < 0) {
        e = "not open";
    } else if (f.in_place) {
        if (::close(f.fd) != 0) e = std::strerror(errno);
        f.fd = -1;
    } else {
        e = replace(f);
    }
    discard(f);
    return e;
}

std::string commit_new(File& f, const std::string& prefix, const std::string& suffix, std::string& name) {
    std::string e = f.fd < 0 || f.in_place ? "not open" : "no free name";
    // A link takes a name only if it is free, so no file is ever replaced.
    for (int n = 1; f.fd >= 0 && !f.in_place && n <= 9999; ++n) {
        char num[8];
        std::snprintf(num, sizeof num, "%04d", n);
        const std::string candidate = prefix + num + suffix;
        const int le = link_temp(f, candidate);
        if (le == EEXIST) continue;
        if (le == 0) name = candidate, e.clear();
        else e = std::strerror(le);
        break;
    }
    discard(f);
    return e;
}

void discard(File& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    f.in_place = false;
    f.target.clear();
    if (f.temp.empty()) return;
    run_end::Hold hold;
    ::unlink(f.temp.c_str());
    run_end::remove(f.cleanup);
    f.cleanup = -1;
    f.temp.clear();
}

std::string write_whole(const std::string& path, std::string_view bytes) {
    File f;
    std::string e = open(f, path);
    if (e.empty()) e = write_all(f.fd, bytes);
    if (e.empty()) return commit(f);
    discard(f);
    return e;
}

}  // namespace cli::output_file
