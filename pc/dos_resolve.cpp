#include "pc/dos_internal.h"

#include "pc/cp437.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Paths: DOS paths matched part by part to host paths, and confined.
namespace pc::dos {

namespace detail {

std::string join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

bool within(const std::string& root, const std::string& p) {
    return p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 &&
                         (root.back() == '/' || p[root.size()] == '/'));
}

bool real_path(const std::string& p, std::string& out) {
    char buf[PATH_MAX];
    if (!realpath(p.empty() ? "." : p.c_str(), buf)) return false;
    out = buf;
    return true;
}

// The entry of a directory that a DOS name component means: the exact host
// name, else a DOS name or alias, else a host name in another case. `host` is
// the component as a host name: code page 437 bytes become UTF-8.
const View::Item* match_component(const View& v, std::string_view c, std::string_view host) {
    auto exact = [&](std::string_view name) -> const View::Item* {
        auto it = std::lower_bound(v.items.begin(), v.items.end(), name,
                                   [&](const View::Item& i, std::string_view n) { return v.host(i) < n; });
        return it != v.items.end() && v.host(*it) == name ? &*it : nullptr;
    };
    const View::Item* by_dos = nullptr;
    DosForm f;
    if (dos_form(upper(c), f)) {
        auto it = std::lower_bound(v.by_dos.begin(), v.by_dos.end(), f, [&](uint32_t i, const DosForm& x) {
            return std::memcmp(v.items[i].dos.data(), x.data(), 11) < 0;
        });
        if (it != v.by_dos.end() && v.items[*it].dos == f) by_dos = &v.items[*it];
    }
    // An alias a file holds is that file's, even when a file made later is
    // spelled like it (that one was given another alias).
    if (by_dos && !iequal(v.host(*by_dos), c)) {
        const View::Item* e = exact(c);
        if (e && e != by_dos) return by_dos;
    }
    if (const View::Item* i = exact(c)) return i;
    if (const View::Item* i = exact(host)) return i;
    if (by_dos) return by_dos;
    for (const View::Item& i : v.items)
        if (iequal(v.host(i), host)) return &i;
    return nullptr;
}

}  // namespace detail

Error from_errno(int e) {
    switch (e) {
    case 0: return Error::None;
    case ENOENT: return Error::FileNotFound;
    case ENOTDIR:
    case ELOOP: return Error::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case ENXIO: return Error::AccessDenied;
    case EROFS: return Error::WriteProtected;
    case EMFILE:
    case ENFILE: return Error::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Error::DiskFull;
    case ENOMEM: return Error::InsufficientMemory;
    case EBADF: return Error::InvalidHandle;
    case EEXIST: return Error::FileExists;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return Error::PathNotFound;
    case EIO: return Error::GeneralFailure;
    case EBUSY:
    case EAGAIN: return Error::SharingViolation;
    case ENODEV:
    case ENOMEDIUM: return Error::NotReady;
    default: return Error::GeneralFailure;
    }
}

namespace {

// Splits a DOS path into its root ("" relative, "/" absolute) and its parts,
// with "." and ".." taken out by name as DOS does, so "a\..\x" is "x" even
// when a does not exist. Leading ".." parts stay, and confinement refuses
// them; InvalidDrive for drive letters other than C:, the one drive there is.
Error split(std::string_view path, bool confine, std::string& root, std::vector<std::string>& parts) {
    root.clear();
    parts.clear();
    if (path.size() >= 2 && path[1] == ':') {
        if (confine) return Error::AccessDenied;
        if (upper(path[0]) != 'C') return Error::InvalidDrive;
        path.remove_prefix(2);
    }
    if (!path.empty() && is_sep(path.front())) {
        if (confine) return Error::AccessDenied;
        root = "/";
    }
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = i;
        while (j < path.size() && !is_sep(path[j])) ++j;
        std::string_view p = trim_trailing_blanks(path.substr(i, j - i));
        i = j + 1;
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (confine) return Error::AccessDenied;
            else if (root.empty()) parts.emplace_back("..");
            continue;
        }
        parts.emplace_back(p);
    }
    return Error::None;
}

// Matches each part against the DOS view of the directory it lies in. On
// success `dir` is the host directory that holds the last part and `last`
// its host name (or its spelling when nothing matches); `last` is empty when
// the path names `dir` itself.
Error walk(std::string& dir, const std::vector<std::string>& parts, std::string& last) {
    last.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == "..") {
            dir = join(dir, p);
            continue;
        }
        int err = 0;
        std::shared_ptr<const View> v = view_of(dir, err);
        if (!v) return err == ENOENT || err == ENOTDIR ? Error::PathNotFound : from_errno(err);
        std::string host = cp437_to_utf8(p);
        const View::Item* l = match_component(*v, p, host);
        if (i + 1 == parts.size()) {
            last = l ? std::string(v->host(*l)) : host;
            return Error::None;
        }
        if (!l || !(l->attr & kDirectory)) return Error::PathNotFound;
        dir = join(dir, v->host(*l));
    }
    return Error::None;
}

}  // namespace

Error resolve(std::string_view dos_path, bool confine, Resolved& out) {
    out = Resolved{};
    std::string dir;
    std::vector<std::string> parts;
    if (Error e = split(dos_path, confine, dir, parts); e != Error::None) return e;
    if (trim_trailing_blanks(dos_path).empty()) return Error::FileNotFound;

    std::string_view dev = parts.empty() ? std::string_view{} : device_name(parts.back());
    std::string last;
    if (Error e = walk(dir, parts, last); e != Error::None) return e;
    out.host_path = last.empty() ? (dir.empty() ? std::string(".") : dir) : join(dir, last);
    struct stat st {};
    out.exists = stat(out.host_path.c_str(), &st) == 0;
    if (!dev.empty()) {
        out.is_device = true;
        out.device = std::string(dev);
        return Error::None;
    }

    if (confine) {
        std::string root, target;
        if (!real_path("", root)) return from_errno(errno);
        if (out.exists) {
            if (!real_path(out.host_path, target)) return from_errno(errno);
        } else {
            struct stat lst {};
            if (lstat(out.host_path.c_str(), &lst) == 0) return Error::AccessDenied;  // dangling link
            if (!real_path(dir, target)) return from_errno(errno);
        }
        if (!within(root, target)) return Error::AccessDenied;
    }
    return Error::None;
}

}  // namespace pc::dos
