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
#include <cstring>
#include <ctime>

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

bool real_path(const std::string& p, std::string& out);
bool within(const std::string& root, const std::string& p);

}  // namespace

// One host directory as DOS sees it, in directory order (host names in byte
// order). Entries that are neither files nor directories (sockets, pipes,
// devices, broken links) are left out: DOS has no such thing, and opening a
// pipe could hang. Kept compact, one name buffer and 16-byte records, because
// a directory may hold a hundred thousand files.
struct View {
    static constexpr uint8_t kLeadsOut = 0x80;  // a link to something outside its directory
    struct Item {
        uint32_t at = 0;     // host name in `names`, ended by a 0 byte
        uint8_t attr = 0;    // kDirectory or kArchive, kHidden, kLeadsOut
        std::array<char, 11> dos{};  // the DOS name as a directory entry holds it; 0: none
    };
    std::string names;
    std::vector<Item> items;
    std::vector<uint32_t> by_dos;  // items with a DOS name, in the order of those names

    std::string_view host(const Item& i) const { return {names.data() + i.at}; }

    // Identity of the directory when it was listed; an unchanged directory
    // need not be listed again.
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    bool racy = true;  // changed too shortly before the listing to trust its times
};

namespace {

using DosForm = std::array<char, 11>;

bool has_name(const View::Item& i) { return i.dos[0] != 0; }

// "NAME.EXT" as the 11 blank-padded bytes of a directory entry; false for what
// no DOS name looks like (so it matches no entry).
bool dos_form(std::string_view n, DosForm& out) {
    out.fill(' ');
    size_t dot = n.find('.');
    std::string_view base = n.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : n.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.find('.') != std::string_view::npos)) return false;
    if (n.find(' ') != std::string_view::npos) return false;
    std::copy(base.begin(), base.end(), out.begin());
    std::copy(ext.begin(), ext.end(), out.begin() + 8);
    return true;
}

std::string dos_name(const View::Item& i) {
    std::string r;
    if (!has_name(i)) return r;
    for (size_t k = 0; k < 8 && i.dos[k] != ' '; ++k) r += i.dos[k];
    if (i.dos[8] != ' ') r += '.';
    for (size_t k = 8; k < 11 && i.dos[k] != ' '; ++k) r += i.dos[k];
    return r;
}

// An alias stem's letters as one number, six bits each, so that stems with
// one beginning (at one alias width) sort together.
constexpr std::string_view kAliasLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
static_assert(kAliasLetters.size() < 64);

uint64_t alias_key(const AliasStem& st, size_t width) {
    uint64_t k = 0;
    auto put = [&](std::string_view part, size_t slots) {
        for (size_t i = 0; i < slots; ++i) {
            size_t code = i < part.size() ? kAliasLetters.find(part[i]) + 1 : 0;
            k = (k << 6) | uint64_t(code & 63);
        }
    };
    put(std::string_view(st.base).substr(0, 7 - width), 6);
    put(st.ext, 3);
    return k;
}

// Only names with a '~' can be made again as an alias.
bool looks_like_alias(const DosForm& f) { return std::find(f.begin(), f.begin() + 8, '~') != f.begin() + 8; }

// The short names handed out in one directory during this run. A name stays
// with the host name it was given to, gone or not, and is never made again
// for another file: a program that kept a name from a listing must not open
// another file through it after the first one is deleted or renamed. Only
// names that an alias could look like are kept.
struct Handed {
    struct Rec {
        uint32_t at = 0;  // host name in `names`, ended by a 0 byte
        DosForm dos{};
    };
    std::string dir;  // the directory's real path, with its identity below
    dev_t dev = 0;
    ino_t ino = 0;
    std::string names;
    std::vector<Rec> by_host;    // in the order of host names
    std::vector<DosForm> forms;  // every name handed out, sorted

    std::string_view host(const Rec& r) const { return {names.data() + r.at}; }

    const DosForm* given(std::string_view h) const {
        auto it = std::lower_bound(by_host.begin(), by_host.end(), h,
                                   [&](const Rec& r, std::string_view x) { return host(r) < x; });
        return it != by_host.end() && host(*it) == h ? &it->dos : nullptr;
    }
    bool reserved(const DosForm& f) const { return std::binary_search(forms.begin(), forms.end(), f); }

    // Records what a listing handed out; a host name given another name
    // (it lost its own to a clash) keeps the old one reserved too.
    void record(const View& v) {
        const size_t old = by_host.size();
        auto at = [&](std::string_view h) {
            return std::lower_bound(by_host.begin(), by_host.begin() + old, h,
                                    [&](const Rec& r, std::string_view x) { return host(r) < x; });
        };
        auto known = [&](std::string_view h) {
            auto it = at(h);
            return it != by_host.begin() + old && host(*it) == h;
        };
        // Counted first, so that a hundred thousand aliases are not held twice
        // over while the buffers grow.
        size_t count = 0, bytes = 0;
        for (const View::Item& i : v.items) {
            if (!has_name(i) || !looks_like_alias(i.dos) || known(v.host(i))) continue;
            ++count;
            bytes += v.host(i).size() + 1;
        }
        by_host.reserve(old + count);
        names.reserve(names.size() + bytes);
        forms.reserve(forms.size() + count);
        for (const View::Item& i : v.items) {
            if (!has_name(i) || !looks_like_alias(i.dos)) continue;
            std::string_view h = v.host(i);
            if (auto it = at(h); it != by_host.begin() + old && host(*it) == h) {
                if (it->dos == i.dos) continue;
                it->dos = i.dos;
            } else {
                by_host.push_back({uint32_t(names.size()), i.dos});
                names.append(h);
                names.push_back('\0');
            }
            forms.push_back(i.dos);
        }
        std::sort(by_host.begin(), by_host.end(), [&](const Rec& a, const Rec& b) { return host(a) < host(b); });
        std::sort(forms.begin(), forms.end());
        forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    }
};

// Names that fit 8.3 keep them, the first in directory order winning; the
// rest get the lowest free "~N" alias in directory order. A name handed out
// before in this run (`h`) stays where it is and is not made again. Aliases
// of one width and beginning are handed out in turn, so they are given a
// width at a time, grouped by beginning: only names of real files can take
// their numbers (aliases of other beginnings or widths never look alike).
void name_items(View& v, const Handed& h) {
    auto by_form = [&](uint32_t a, uint32_t b) {
        int c = std::memcmp(v.items[a].dos.data(), v.items[b].dos.data(), 11);
        return c < 0 || (c == 0 && a < b);
    };
    auto drop_clashes = [&](std::vector<uint32_t>& ids, std::vector<uint32_t>& losers) {
        std::sort(ids.begin(), ids.end(), by_form);
        size_t kept = 0;
        for (size_t k = 0; k < ids.size(); ++k) {
            if (kept > 0 && v.items[ids[k]].dos == v.items[ids[kept - 1]].dos) {
                v.items[ids[k]].dos[0] = 0;
                losers.push_back(ids[k]);
            } else {
                ids[kept++] = ids[k];
            }
        }
        ids.resize(kept);
    };
    std::vector<uint32_t> named;  // the items whose names are settled, by DOS name
    std::vector<uint32_t>& pending = v.by_dos;  // lent until the end
    std::vector<uint32_t> fresh;  // names not handed out before
    for (uint32_t i = 0; i < v.items.size(); ++i) {
        if (const DosForm* f = h.given(v.host(v.items[i]))) {
            v.items[i].dos = *f;
            named.push_back(i);
        } else {
            fresh.push_back(i);
        }
    }
    drop_clashes(named, fresh);  // only by a host name that took a name as its own
    std::sort(fresh.begin(), fresh.end());
    const size_t given = named.size();
    for (uint32_t i : fresh) {
        std::string_view hn = v.host(v.items[i]);
        DosForm& f = v.items[i].dos;
        // A name of its own that a present file holds as its alias is that file's.
        if (fits_8_3(hn) && dos_form(upper(hn), f) &&
            !std::binary_search(named.begin(), named.begin() + given, i, [&](uint32_t a, uint32_t b) {
                return std::memcmp(v.items[a].dos.data(), v.items[b].dos.data(), 11) < 0;
            }))
            named.push_back(i);
        else {
            f[0] = 0;
            pending.push_back(i);
        }
    }
    fresh = {};
    std::vector<uint32_t> own(named.begin() + given, named.end());
    named.resize(given);
    drop_clashes(own, pending);
    named.insert(named.end(), own.begin(), own.end());
    std::sort(named.begin(), named.end(), by_form);
    std::sort(pending.begin(), pending.end());
    auto taken = [&](const DosForm& f) {
        auto it = std::lower_bound(named.begin(), named.end(), f, [&](uint32_t i, const DosForm& x) {
            return std::memcmp(v.items[i].dos.data(), x.data(), 11) < 0;
        });
        return (it != named.end() && v.items[*it].dos == f) || h.reserved(f);
    };

    // A nameless item holds its stem's key in its name field meanwhile
    // (after the 0 that says it has no name), so a hundred thousand long
    // names need no more memory than their records.
    auto key_of = [&](uint32_t i) {
        uint64_t k = 0;
        std::memcpy(&k, v.items[i].dos.data() + 1, sizeof k);
        return k;
    };
    unsigned low = 1, high = 10;
    for (size_t width = 1; width <= 7 && !pending.empty(); ++width, low = high, high *= 10) {
        for (uint32_t i : pending) {
            const uint64_t k = alias_key(alias_stem(v.host(v.items[i])), width);
            v.items[i].dos[0] = 0;
            std::memcpy(v.items[i].dos.data() + 1, &k, sizeof k);
        }
        std::sort(pending.begin(), pending.end(), [&](uint32_t a, uint32_t b) {
            const uint64_t x = key_of(a), y = key_of(b);
            return x < y || (x == y && a < b);
        });
        size_t left = 0;
        unsigned n = low;
        uint64_t prev = 0;
        for (size_t k = 0; k < pending.size(); ++k) {
            const uint32_t item = pending[k];
            const uint64_t key = key_of(item);
            if (k == 0 || key != prev) n = low;
            prev = key;
            const AliasStem st = alias_stem(v.host(v.items[item]));
            DosForm f{};
            for (; n < high; ++n)
                if (dos_form(make_alias(st, n, width), f) && !taken(f)) break;
            if (n < high) {
                v.items[item].dos = f;
                ++n;
            } else {
                pending[left++] = item;
            }
        }
        pending.resize(left);
        std::sort(pending.begin(), pending.end());
    }
    // Ten million aliases of one stem: the rest are left without a name.
    named = {};
    size_t with_name = 0;
    for (const View::Item& i : v.items) with_name += has_name(i);
    pending.clear();
    pending.reserve(with_name);
    for (uint32_t i = 0; i < v.items.size(); ++i)
        if (has_name(v.items[i])) v.by_dos.push_back(i);
    std::sort(v.by_dos.begin(), v.by_dos.end(), by_form);
}

timespec now_real() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

int64_t ns(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// File times come from a coarse clock: a directory changed within a tick
// before it was listed may change again without its times showing it. Such a
// listing is not kept. A tick is at most 10 ms; this leaves room for a file
// server's clock. Times in whole seconds (FAT keeps two) call for more.
constexpr int64_t kRacyNs = 100'000'000;
constexpr int64_t kRacyWholeSecondsNs = 3'000'000'000;

// The names handed out in a directory, found by the directory's identity and
// real path (a directory made where another was deleted starts afresh).
Handed& handed_in(const std::string& dir, const struct stat& dst) {
    static std::vector<std::unique_ptr<Handed>> dirs;  // the directories used in a run: few
    std::string where;
    if (!real_path(dir, where)) where = dir;
    for (auto& h : dirs)
        if (h->dev == dst.st_dev && h->ino == dst.st_ino && h->dir == where) return *h;
    auto h = std::make_unique<Handed>();
    h->dir = std::move(where);
    h->dev = dst.st_dev;
    h->ino = dst.st_ino;
    dirs.push_back(std::move(h));
    return *dirs.back();
}

std::shared_ptr<const View> read_view(const std::string& dir, const struct stat& dst, int& err) {
    const timespec started = now_real();
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) { err = errno; return nullptr; }
    auto v = std::make_shared<View>();
    // Counted first, so that names and records are allocated once at their
    // size instead of being held twice over while they grow.
    size_t count = 0, bytes = 0;
    while (dirent* de = readdir(d)) {
        ++count;
        bytes += std::strlen(de->d_name) + 1;
    }
    rewinddir(d);
    v->names.reserve(bytes);
    v->items.reserve(count);
    while (dirent* de = readdir(d)) {
        std::string_view n = de->d_name;
        if (n == "." || n == "..") continue;
        View::Item it;
        it.at = uint32_t(v->names.size());
        it.attr = de->d_type;  // for now
        v->names.append(n);
        v->names.push_back('\0');
        v->items.push_back(it);
    }
    closedir(d);
    // Byte order, as char_traits<char> compares.
    std::sort(v->items.begin(), v->items.end(),
              [&](const View::Item& a, const View::Item& b) { return v->host(a) < v->host(b); });

    std::string here;
    bool here_known = false;
    size_t kept = 0;
    for (View::Item it : v->items) {
        std::string_view n = v->host(it);
        unsigned char t = it.attr;
        it.attr = 0;
        if (t == DT_LNK || t == DT_UNKNOWN) {
            const std::string path = join(dir, n);
            struct stat st {};
            if (stat(path.c_str(), &st) != 0) continue;
            t = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
            struct stat lst {};
            if (t != DT_FIFO && lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
                if (!here_known) here_known = real_path(dir, here);
                std::string there;
                if (!here_known || !real_path(path, there) || !within(here, there)) it.attr = View::kLeadsOut;
            }
        }
        if (t == DT_DIR) it.attr |= kDirectory;
        else if (t == DT_REG) it.attr |= kArchive;
        else continue;
        if (n.front() == '.') it.attr |= kHidden;
        v->items[kept++] = it;
    }
    v->items.resize(kept);
    Handed& h = handed_in(dir, dst);
    name_items(*v, h);
    h.record(*v);

    v->dev = dst.st_dev;
    v->ino = dst.st_ino;
    v->mtime = dst.st_mtim;
    v->ctime = dst.st_ctim;
    const bool whole_seconds = dst.st_mtim.tv_nsec == 0 && dst.st_ctim.tv_nsec == 0;
    v->racy = std::max(ns(dst.st_mtim), ns(dst.st_ctim)) + (whole_seconds ? kRacyWholeSecondsNs : kRacyNs) >=
              ns(started);
    return v;
}

// The DOS view of a host directory: listed again only when it has changed
// since, so naming one file does not cost a listing of all of them.
std::shared_ptr<const View> view_of(const std::string& dir, int& err) {
    struct Cached {
        std::string dir;
        std::shared_ptr<const View> view;
    };
    static std::array<Cached, 4> cache;  // the directories in use: few
    static size_t next_slot = 0;

    struct stat st {};
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) { err = errno; return nullptr; }
    if (!S_ISDIR(st.st_mode)) { err = ENOTDIR; return nullptr; }
    for (Cached& c : cache) {
        if (!c.view || c.dir != dir) continue;
        const View& v = *c.view;
        if (!v.racy && v.dev == st.st_dev && v.ino == st.st_ino && same_time(v.mtime, st.st_mtim) &&
            same_time(v.ctime, st.st_ctim))
            return c.view;
        c.view.reset();  // let the old listing go before the new one is made
    }
    std::shared_ptr<const View> v = read_view(dir, st, err);
    if (!v) return nullptr;
    Cached* slot = nullptr;
    for (Cached& c : cache) if (c.dir == dir) slot = &c;
    if (!slot) {
        slot = &cache[next_slot];
        next_slot = (next_slot + 1) % cache.size();
    }
    *slot = {dir, v};
    return v;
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
    for (const View::Item& i : v.items) if (iequal(v.host(i), host)) return &i;
    return nullptr;
}

struct DeviceName { std::string_view name; };
constexpr auto kDevices = std::to_array<DeviceName>({
    {"CON"}, {"NUL"}, {"PRN"}, {"AUX"},
    {"COM1"}, {"COM2"}, {"COM3"}, {"COM4"},
    {"LPT1"}, {"LPT2"}, {"LPT3"},
});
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

    int err = 0;
    std::shared_ptr<const View> v = view_of(dir, err);
    if (!v) return err == ENOENT || err == ENOTDIR ? Error::PathNotFound : from_errno(err);
    s.view = std::move(v);
    s.dir = std::move(dir);
    s.mask = std::string(mask);
    s.attr = attr;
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
        const View::Item& i = v.items[s.next++];
        // What a stranger's link reaches outside is not offered, as the
        // confined resolve would refuse it.
        if ((i.attr & View::kLeadsOut) || !has_name(i)) continue;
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
        e.size = e.attr & kDirectory ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
        pack_time(st.st_mtime, e);
        out = std::move(e);
        return Error::None;
    }
    return Error::NoMoreFiles;
}

}  // namespace pc::dos
