#include "artshow/pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/quote.h"

namespace artshow::pack {

namespace {

bool starts(std::string_view s, std::string_view with) { return s.substr(0, with.size()) == with; }

// Only the formats of art packs: libarchive's others include mtree, whose
// entries name files of the host.
void support_formats(archive* a) {
    archive_read_support_filter_all(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_gnutar(a);
}

// A name inside the pack, made relative and checked: the parts it goes
// through, or empty when it would leave the directory.
std::vector<std::string> parts_of(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');  // packs made on DOS
    std::vector<std::string> parts;
    if (name.empty() || name[0] == '/') return {};
    size_t at = 0;
    while (at <= name.size()) {
        const size_t slash = std::min(name.find('/', at), name.size());
        const std::string part = name.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find(':') != std::string::npos) return {};  // C:, or up
        parts.push_back(part);
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (i ? "/" : "") + parts[i];
    return s;
}

// Makes every folder on the way; false when one cannot be made.
bool make_folders(int top, const std::vector<std::string>& parts, size_t n) {
    for (size_t i = 1; i <= n; ++i) {
        const std::string p = joined(parts, i);
        if (::mkdirat(top, p.c_str(), 0700) != 0 && errno != EEXIST) return false;
        struct stat st;
        if (::fstatat(top, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

// libarchive's words, which may hold a name from the pack; null when it has none.
std::string said(archive* a) {
    const char* e = archive_error_string(a);
    std::string s = e ? e : "no reason given";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return s;
}

struct Reader {
    archive* a = archive_read_new();
    ~Reader() { archive_read_free(a); }
};

std::string unpack(archive* a, uint64_t packed, Pack& out, const Limits& limits) {
    const int top = ::open(out.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return std::strerror(errno);
    const uint64_t allowed =
        std::min(limits.max_bytes, std::max(limits.max_small_bytes, packed * limits.max_ratio));
    uint64_t total = 0;
    size_t entries = 0;
    std::string why;
    std::vector<std::string> firsts;  // first part of every file's name
    archive_entry* e = nullptr;
    std::array<char, 65536> buf;
    for (;;) {
        const int r = archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            why = std::string("not a readable archive (") + said(a) + ")";
            break;
        }
        if (++entries > limits.max_entries) {
            why = "more than " + std::to_string(limits.max_entries) + " entries";
            break;
        }
        const char* name = archive_entry_pathname(e);
        const std::vector<std::string> parts = parts_of(name ? name : "");
        if (parts.empty()) {
            why = "the name " + cli::quote::name(name ? name : "", cli::quote::Style::always) +
                  " leaves the pack's folder";
            break;
        }
        if (int(parts.size()) > limits.max_depth) {
            why = "folders deeper than " + std::to_string(limits.max_depth);
            break;
        }
        const mode_t type = archive_entry_filetype(e);
        if (archive_entry_hardlink(e) || archive_entry_symlink(e) || type == AE_IFLNK) {
            why = "a link inside the pack (" + cli::quote::name(joined(parts, parts.size())) + ")";
            break;
        }
        if (type == AE_IFDIR) {
            if (!make_folders(top, parts, parts.size()))
                why = cli::quote::name(joined(parts, parts.size())) + ": " + std::strerror(errno);
            if (!why.empty()) break;
            continue;
        }
        if (type != AE_IFREG) {
            why = "an entry that is no file (" + cli::quote::name(joined(parts, parts.size())) + ")";
            break;
        }
        const std::string path = joined(parts, parts.size());
        const std::string shown = cli::quote::name(path);
        if (!make_folders(top, parts, parts.size() - 1)) {
            why = shown + ": " + std::strerror(errno);
            break;
        }
        const int fd =
            ::openat(top, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            why =
                shown + (errno == EEXIST ? ": twice in the pack" : std::string(": ") + std::strerror(errno));
            break;
        }
        for (;;) {
            const la_ssize_t got = archive_read_data(a, buf.data(), buf.size());
            if (got == 0) break;
            if (got < 0) {
                why = shown + ": " + said(a);
                break;
            }
            total += uint64_t(got);
            if (total > allowed) {
                why = "it unpacks to more than " + std::to_string(allowed >> 20) + " MiB";
                break;
            }
            if (::write(fd, buf.data(), size_t(got)) != got) {
                why = shown + ": " + std::strerror(errno);
                break;
            }
        }
        ::close(fd);
        if (!why.empty()) break;
        out.files.push_back(path);
        firsts.push_back(parts.size() > 1 ? parts[0] : std::string());
    }
    ::close(top);
    if (!why.empty()) return why;
    // A pack that keeps everything in one folder is shown from inside it.
    out.root = out.dir;
    if (!firsts.empty() && !firsts[0].empty() &&
        std::all_of(firsts.begin(), firsts.end(), [&](const std::string& f) { return f == firsts[0]; })) {
        out.root = out.dir + "/" + firsts[0];
        for (std::string& f : out.files) f.erase(0, firsts[0].size() + 1);
    }
    return "";
}

std::string make_private_dir(Pack& out) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/artshow-pack.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::string("no private directory to unpack into: ") + std::strerror(errno);
    out.dir = pattern;  // mkdtemp makes it 0700
    return "";
}

std::string finish(std::string why, Pack& out) {
    if (!why.empty() && !out.dir.empty()) {
        remove(out.dir.c_str());
        out = {};
    }
    return why;
}

}  // namespace

Kind kind_of(std::string_view h) {
    if (starts(h, "PK\x03\x04") || starts(h, "PK\x05\x06") || starts(h, "PK\x07\x08")) return Kind::zip;
    if (starts(h, "Rar!\x1a\x07")) return Kind::rar;
    if (starts(h, "7z\xbc\xaf\x27\x1c")) return Kind::sevenzip;
    if (h.size() >= 7 && h[2] == '-' && (h.substr(3, 2) == "lh" || h.substr(3, 2) == "lz") && h[6] == '-')
        return Kind::lha;
    if (h.size() >= 262 && h.substr(257, 5) == "ustar") return Kind::tar;
    if (starts(h, "\x60\xea")) return Kind::arj;
    return Kind::none;
}

Kind kind_of_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Kind::none;
    struct stat st;
    std::array<char, 512> head{};
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    return kind_of(std::string_view(head.data(), size_t(std::max<ssize_t>(got, 0))));
}

std::string unpack_file(const std::string& path, Pack& out, const Limits& limits) {
    out = {};
    if (kind_of_file(path) == Kind::arj)
        return "an ARJ archive cannot be read here (unpack it with arj, Debian's package arj)";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (std::string e = make_private_dir(out); !e.empty()) return e;
    Reader r;
    support_formats(r.a);
    if (archive_read_open_filename(r.a, path.c_str(), 65536) != ARCHIVE_OK)
        return finish(std::string("not a readable archive (") + said(r.a) + ")", out);
    return finish(unpack(r.a, uint64_t(st.st_size), out, limits), out);
}

std::string unpack_memory(std::string_view bytes, Pack& out, const Limits& limits) {
    out = {};
    if (kind_of(bytes) == Kind::arj)
        return "an ARJ archive cannot be read here (unpack it with arj, Debian's package arj)";
    if (std::string e = make_private_dir(out); !e.empty()) return e;
    Reader r;
    support_formats(r.a);
    if (archive_read_open_memory(r.a, bytes.data(), bytes.size()) != ARCHIVE_OK)
        return finish(std::string("not a readable archive (") + said(r.a) + ")", out);
    return finish(unpack(r.a, bytes.size(), out, limits), out);
}

namespace {

// Empties the folder open as fd; depth bounds the stack as the unpacking did.
// Names removed while the listing is read may hide others, so it is read
// again until a pass removes nothing.
void empty_folder(int fd, int depth) {
    struct Entry {
        uint64_t ino;
        int64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
    };
    alignas(8) char buf[4096];
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        for (long n; (n = ::syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0;) {
            for (long at = 0; at < n;) {
                const auto* d = reinterpret_cast<const Entry*>(buf + at);
                at += d->reclen;
                const char* name = d->name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth <= 0) continue;
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) continue;
                empty_folder(sub, depth - 1);
                ::close(sub);
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
    }
}

}  // namespace

void remove(const char* dir) {
    if (!dir || !*dir) return;
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        empty_folder(fd, Limits{}.max_depth + 1);
        ::close(fd);
    }
    ::rmdir(dir);
}

}  // namespace artshow::pack
