/*
 * Lists a directory for DOS searches. find_first splits the pattern into directory and mask,
 * resolves the directory, stores its view in the Search and lets find_next produce the first
 * match. Later find_next calls resume from the stored position, so entries come from that one
 * view, while size, time and writability are read afresh from the host.
 */
#include "pc/dos_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

// Find first and find next over a kept listing.
namespace pc::dos {

namespace {

// Packs local time into DOS words, with seconds halved: 5 March 2024 gives (44 << 9) | (3 << 5) |
// 5 = 22629. The year has seven bits, hence the cap at 2107. If the conversion fails, both fields
// stay as they were.
void pack_time(time_t t, Entry& e) {
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return;
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        e.date = (1 << 5) | 1;
        e.time = 0;
        return;
    }  // 1980-01-01, earliest DOS date
    if (year > 2107) year = 2107;
    e.date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    e.time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

}  // namespace

// Keeps the trailing separator or colon, so the caller finds the mask by skipping this length:
// "C:*.TXT" gives "C:" and leaves "*.TXT".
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
        // "C:\" keeps its backslash, since "C:" alone resolves relative to the current directory.
        if (d.size() > 1 && is_sep(d.back()) && d[d.size() - 2] != ':') d.pop_back();
        if (Error e = resolve(d, false, r); e != Error::None)
            return e == Error::FileNotFound ? Error::PathNotFound : e;
        if (!r.exists) return Error::PathNotFound;
        dir = r.host_path;
    }
    if (mask.empty()) return Error::FileNotFound;

    int err = 0;
    std::shared_ptr<const View> v = view_of(dir, err);
    if (!v) return err == ENOENT || err == ENOTDIR ? Error::PathNotFound : from_errno(err);
    s.view = std::move(v);
    s.dir = std::move(dir);
    s.mask = std::string(mask);
    s.attr = attr;
    // A failed first search clears the state, so a later find_next meets a null view and reports
    // no more files.
    if (Error e = find_next(s, out); e != Error::None) {
        s = Search{};
        return e == Error::NoMoreFiles ? Error::FileNotFound : e;
    }
    return Error::None;
}

Error find_next(Search& s, Entry& out) {
    if (!s.view) return Error::NoMoreFiles;
    const View& v = *s.view;
    while (s.next < v.items.size()) {
        // Steps past the item before the filters run, so skipped and returned entries alike are
        // not visited again.
        const View::Item& i = v.items[s.next++];
        // What a stranger's link reaches outside is not offered, as the
        // confined resolve would refuse it.
        if ((i.attr & View::kLeadsOut) || !has_name(i)) continue;
        // Directories and hidden entries appear only when the search attribute asks for them;
        // ordinary files pass regardless.
        if ((i.attr & kDirectory) && !(s.attr & kDirectory)) continue;
        if ((i.attr & kHidden) && !(s.attr & kHidden)) continue;
        Entry e;
        e.name = dos_name(i);
        if (!wildcard_match(s.mask, e.name)) continue;
        e.host_path = join(s.dir, v.host(i));
        struct stat st {};
        // Gone or changed into something DOS has not got since the listing: not there.
        if (stat(e.host_path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) != bool(i.attr & kDirectory) || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
            continue;
        e.attr = i.attr & ~View::kLeadsOut;
        if (!(st.st_mode & S_IWUSR)) e.attr |= kReadOnly;
        // A 5 GiB file reports 4294967295, where a plain cast would wrap to 1 GiB.
        e.size = e.attr & kDirectory ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
        pack_time(st.st_mtime, e);
        out = std::move(e);
        return Error::None;
    }
    return Error::NoMoreFiles;
}

}  // namespace pc::dos
