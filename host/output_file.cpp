#include "host/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pc::output_file {
namespace {

// "" when `path` is free or a regular file; rename() would otherwise put the
// new file in place of a device or a link, or fail on a directory.
std::string replaceable(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
    return S_ISREG(st.st_mode) ? "" : "not a regular file, left as it is";
}

}  // namespace

std::string open(File& f, const std::string& path) {
    f = File{path, "", -1};
    if (path.empty()) return "no file name";
    if (std::string e = replaceable(path); !e.empty()) return e;
    std::vector<char> name(path.begin(), path.end());
    for (char c : std::string_view(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    f.fd = ::mkstemp(name.data());
    if (f.fd < 0) return std::strerror(errno);
    f.temp = name.data();
    // mkstemp makes the file private; what we write gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(f.fd, 0666 & ~mask);
    return "";
}

std::string write_all(File& f, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::strerror(n < 0 ? errno : EIO);
        done += size_t(n);
    }
    return "";
}

std::string commit(File& f) {
    f.fd = -1;
    // Checked again: the name may have been taken while we wrote.
    std::string error = replaceable(f.path);
    if (error.empty() && std::rename(f.temp.c_str(), f.path.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) ::unlink(f.temp.c_str());
    f.temp.clear();
    return error;
}

void discard(File& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.temp.empty()) ::unlink(f.temp.c_str());
    f.temp.clear();
}

}  // namespace pc::output_file
