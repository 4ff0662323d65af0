#include "pc/dos_dir.h"

#include "pc/cp437.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

namespace pc::dos {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upper(c);
    return r;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Characters a short name may hold besides letters and digits.
constexpr std::string_view kShortNamePunct = "!#$%&'()-@^_`{}~";

bool short_name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kShortNamePunct.find(char(c)) != std::string_view::npos;
}

// Does a host name already have an 8.3 form, as itself upper-cased?
bool fits_8_3(std::string_view h) {
    size_t dot = h.find('.');
    std::string_view base = h.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : h.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.find('.') != std::string_view::npos))
        return false;
    for (char c : base) if (!short_name_char(static_cast<unsigned char>(c))) return false;
    for (char c : ext) if (!short_name_char(static_cast<unsigned char>(c))) return false;
    return true;
}

// The letters an alias keeps of one part of a long name: short-name characters
// upper-cased, blanks and dots dropped, anything else (one UTF-8 sequence
// counting as one) as '_'.
std::string alias_part(std::string_view s) {
    std::string r;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (short_name_char(c)) r += upper(ch);
        else if (c == ' ' || c == '.' || (c >= 0x80 && c < 0xC0)) continue;
        else r += '_';
    }
    return r;
}

// The parts of an alias before its number: cleaned name and extension.
struct AliasStem {
    std::string base, ext;
};

AliasStem alias_stem(std::string_view host) {
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    size_t dot = host.rfind('.');
    AliasStem st{alias_part(host.substr(0, dot)), {}};
    if (dot != std::string_view::npos) st.ext = alias_part(host.substr(dot + 1));
    if (st.ext.size() > 3) st.ext.resize(3);
    if (st.base.empty()) st.base.push_back('_');
    return st;
}

std::string make_alias(const AliasStem& st, unsigned n, size_t width) {
    std::string name = st.base.substr(0, 7 - width);
    name += '~';
    name += std::to_string(n);
    if (!st.ext.empty()) {
        name += '.';
        name += st.ext;
    }
    return name;
}

// Gives the lowest free "~N" alias. Aliases of one width share their beginning
// across stems ("ARTWOR~1" for every long ARTWORK... name), so a counter per
// beginning remembers how far its numbers are taken; a directory of many long
// names with one beginning then costs no more than a short one.
class AliasMaker {
public:
    explicit AliasMaker(std::set<std::string>& taken) : taken_(taken) {}

    std::string next(const AliasStem& st) {
        unsigned low = 1, high = 10;
        for (size_t width = 1; width <= 7; ++width, low = high, high *= 10) {
            std::string key = st.base.substr(0, 7 - width);
            key += '.';
            key += st.ext;
            unsigned& last = last_[key];
            for (unsigned n = std::max(last + 1, low); n < high; ++n) {
                last = n;
                std::string a = make_alias(st, n, width);
                if (taken_.insert(a).second) return a;
            }
        }
        return {};  // ten million aliases of one stem: left without a name
    }

private:
    std::set<std::string>& taken_;
    std::map<std::string, unsigned> last_;
};

std::string join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

void pack_time(time_t t, Entry& e) {
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return;
    int year = tm.tm_year + 1900;
    if (year < 1980) { e.date = (1 << 5) | 1; e.time = 0; return; }  // 1980-01-01, earliest DOS date
    if (year > 2107) year = 2107;
    e.date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    e.time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

struct Listed {
    Entry e;
    std::string host_name;
    bool leads_out = false;  // a link to something outside its directory
};

bool real_path(const std::string& p, std::string& out);
bool within(const std::string& root, const std::string& p);

// Every entry of a host directory as DOS sees it, in directory order. Entries
// that are neither files nor directories (sockets, pipes, devices, broken
// links) are left out: DOS has no such thing, and opening a pipe could hang.
bool list_dir(const std::string& dir, std::vector<Listed>& out, int& err) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) { err = errno; return false; }
    std::vector<std::string> names;
    while (dirent* de = readdir(d)) {
        std::string_view n = de->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());  // char_traits<char> compares as unsigned bytes

    out.clear();
    for (const std::string& n : names) {
        Listed l;
        l.host_name = n;
        l.e.host_path = join(dir, n);
        struct stat st {};
        if (stat(l.e.host_path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) l.e.attr = kDirectory;
        else if (S_ISREG(st.st_mode)) l.e.attr = kArchive;
        else continue;
        struct stat lst {};
        if (lstat(l.e.host_path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            std::string here, there;
            l.leads_out = !real_path(dir, here) || !real_path(l.e.host_path, there) ||
                          !within(here, there);
        }
        if (n.front() == '.') l.e.attr |= kHidden;
        if (!(st.st_mode & S_IWUSR)) l.e.attr |= kReadOnly;
        l.e.size = l.e.attr & kDirectory ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
        pack_time(st.st_mtime, l.e);
        out.push_back(std::move(l));
    }

    // Names that fit 8.3 keep them, the first in directory order winning;
    // then the rest get aliases in directory order.
    std::set<std::string> taken;
    std::vector<bool> needs_alias(out.size(), true);
    for (size_t i = 0; i < out.size(); ++i) {
        if (!fits_8_3(out[i].host_name)) continue;
        std::string u = upper(out[i].host_name);
        if (taken.insert(u).second) { out[i].e.name = u; needs_alias[i] = false; }
    }
    AliasMaker aliases(taken);
    for (size_t i = 0; i < out.size(); ++i)
        if (needs_alias[i]) out[i].e.name = aliases.next(alias_stem(out[i].host_name));
    return true;
}

// Splits a DOS name into the 11 bytes of a directory entry as find-first's
// template: blank-padded name and extension, '*' as '?' to the end of its part.
std::array<char, 11> fcb_form(std::string_view s) {
    std::array<char, 11> r;
    r.fill(' ');
    size_t dot = s.find('.');
    std::string_view parts[2] = {s.substr(0, dot),
                                 dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1)};
    size_t widths[2] = {8, 3}, at[2] = {0, 8};
    for (int p = 0; p < 2; ++p) {
        for (size_t i = 0; i < parts[p].size() && i < widths[p]; ++i) {
            if (parts[p][i] == '*') {
                for (size_t j = i; j < widths[p]; ++j) r[at[p] + j] = '?';
                break;
            }
            r[at[p] + i] = upper(parts[p][i]);
        }
    }
    return r;
}

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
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

// The entry of `dir` that a DOS name component means: the exact host name,
// else a DOS name or alias, else a host name in another case. `host` is the
// component as a host name: code page 437 bytes become UTF-8.
const Listed* match_component(const std::vector<Listed>& list, std::string_view c,
                              std::string_view host) {
    for (const Listed& l : list) if (l.host_name == c || l.host_name == host) return &l;
    for (const Listed& l : list) if (iequal(l.e.name, c)) return &l;
    for (const Listed& l : list) if (iequal(l.host_name, host)) return &l;
    return nullptr;
}

struct DeviceName { std::string_view name; };
constexpr std::array<DeviceName, 11> kDevices = {{
    {"CON"}, {"NUL"}, {"PRN"}, {"AUX"},
    {"COM1"}, {"COM2"}, {"COM3"}, {"COM4"},
    {"LPT1"}, {"LPT2"}, {"LPT3"},
}};
static_assert(kDevices.size() == 11);

}  // namespace

Error from_errno(int e) {
    switch (e) {
        case 0: return Error::None;
        case ENOENT: return Error::FileNotFound;
        case ENOTDIR: case ELOOP: return Error::PathNotFound;
        case EACCES: case EPERM: case EISDIR: case ETXTBSY: case ENXIO: return Error::AccessDenied;
        case EROFS: return Error::WriteProtected;
        case EMFILE: case ENFILE: return Error::TooManyOpenFiles;
        case ENOSPC: case EDQUOT: case EFBIG: return Error::DiskFull;
        case ENOMEM: return Error::InsufficientMemory;
        case EBADF: return Error::InvalidHandle;
        case EEXIST: return Error::FileExists;
        case ENAMETOOLONG: case EINVAL: case EILSEQ: return Error::PathNotFound;
        case EIO: return Error::GeneralFailure;
        case EBUSY: case EAGAIN: return Error::SharingViolation;
        case ENODEV: case ENOMEDIUM: return Error::NotReady;
        default: return Error::GeneralFailure;
    }
}

std::string_view device_name(std::string_view component) {
    std::string_view base = trim_trailing_blanks(component.substr(0, component.find('.')));
    for (const DeviceName& d : kDevices)
        if (iequal(base, d.name)) return d.name;
    return {};
}

bool valid_name(std::string_view component) {
    constexpr std::string_view kRefused = "\"*+,/:;<=>?[\\]|";
    if (trim_trailing_blanks(component).empty()) return false;
    for (char ch : component) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || kRefused.find(ch) != std::string_view::npos) return false;
    }
    return true;
}

bool short_form(std::string_view part, std::string& out) {
    out.assign(part);
    if (part == "." || part == "..") return true;
    size_t dot = part.find('.');
    std::string_view base = trim_trailing_blanks(part.substr(0, dot));
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string_view::npos) return false;
    out.assign(base.substr(0, 8));
    ext = trim_trailing_blanks(ext.substr(0, 3));
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return true;
}

bool wildcard_match(std::string_view mask, std::string_view dos_name) {
    std::array<char, 11> m = fcb_form(mask), n = fcb_form(dos_name);
    for (size_t i = 0; i < 11; ++i)
        if (m[i] != '?' && m[i] != n[i]) return false;
    return true;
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
        if (p == "..") { dir = join(dir, p); continue; }
        std::vector<Listed> list;
        int err = 0;
        if (!list_dir(dir, list, err))
            return err == ENOENT || err == ENOTDIR ? Error::PathNotFound : from_errno(err);
        std::string host = cp437_to_utf8(p);
        const Listed* l = match_component(list, p, host);
        if (i + 1 == parts.size()) {
            last = l ? l->host_name : host;
            return Error::None;
        }
        if (!l || !(l->e.attr & kDirectory)) return Error::PathNotFound;
        dir = join(dir, l->host_name);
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

std::string_view dir_part(std::string_view pattern) {
    size_t cut = pattern.find_last_of("\\/");
    if (cut != std::string_view::npos) return pattern.substr(0, cut + 1);
    if (pattern.size() >= 2 && pattern[1] == ':') return pattern.substr(0, 2);
    return {};
}

Error find_first(Search& s, std::string_view pattern, uint8_t attr, Entry& out) {
    s = Search{};
    const std::string_view where = dir_part(pattern);
    const std::string_view mask = pattern.substr(where.size());
    std::string dir;
    if (!where.empty()) {
        Resolved r;
        // "SUB\" names the directory SUB; "\" and "C:" name roots.
        std::string d(where);
        if (d.size() > 1 && is_sep(d.back()) && d[d.size() - 2] != ':') d.pop_back();
        if (Error e = resolve(d, false, r); e != Error::None) return e == Error::FileNotFound ? Error::PathNotFound : e;
        if (!r.exists) return Error::PathNotFound;
        dir = r.host_path;
    }
    if (mask.empty()) return Error::FileNotFound;

    std::vector<Listed> list;
    int err = 0;
    if (!list_dir(dir, list, err)) return err == ENOENT || err == ENOTDIR ? Error::PathNotFound : from_errno(err);
    for (Listed& l : list) {
        // What a stranger's link reaches outside is not offered, as the
        // confined resolve would refuse it.
        if (l.leads_out) continue;
        if ((l.e.attr & kDirectory) && !(attr & kDirectory)) continue;
        if ((l.e.attr & kHidden) && !(attr & kHidden)) continue;
        if (wildcard_match(mask, l.e.name)) s.matches.push_back(std::move(l.e));
    }
    if (s.matches.empty()) return Error::FileNotFound;
    return find_next(s, out);
}

Error find_next(Search& s, Entry& out) {
    if (s.next >= s.matches.size()) return Error::NoMoreFiles;
    out = s.matches[s.next++];
    return Error::None;
}

}  // namespace pc::dos
