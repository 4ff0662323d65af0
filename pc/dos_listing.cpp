#include "pc/dos_internal.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

// The kept listing: a host directory read once, named as DOS names it, and
// read again only when it changed.
namespace pc::dos {

namespace detail {

bool has_name(const View::Item& i) { return i.dos[0] != 0; }

std::string dos_name(const View::Item& i) {
    std::string r;
    if (!has_name(i)) return r;
    for (size_t k = 0; k < 8 && i.dos[k] != ' '; ++k) r += i.dos[k];
    if (i.dos[8] != ' ') r += '.';
    for (size_t k = 8; k < 11 && i.dos[k] != ' '; ++k) r += i.dos[k];
    return r;
}

}  // namespace detail

namespace {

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
// names that an alias could look like are kept. What the last listing handed
// out is read from that listing itself, which is kept anyway, so a hundred
// thousand aliases are not held twice; only what it no longer holds (files
// gone or renamed, names lost to a clash) is kept beside it.
struct Handed {
    struct Rec {
        uint32_t at = 0;  // host name in `names`, ended by a 0 byte
        DosForm dos{};
    };
    std::string dir;  // the directory's real path, with its identity below
    dev_t dev = 0;
    ino_t ino = 0;
    std::shared_ptr<const View> last;  // the listing named last
    std::string names;
    std::vector<Rec> gone;            // handed out before `last`, not in it; by host name
    std::vector<DosForm> gone_forms;  // the names of those, and names lost to a clash; sorted

    std::string_view host(const Rec& r) const { return {names.data() + r.at}; }

    // The item of `v` with host name h that holds a kept name, or null.
    static const View::Item* kept_in(const View& v, std::string_view h) {
        auto it = std::lower_bound(v.items.begin(), v.items.end(), h,
                                   [&](const View::Item& i, std::string_view x) { return v.host(i) < x; });
        if (it == v.items.end() || v.host(*it) != h || !has_name(*it) || !looks_like_alias(it->dos))
            return nullptr;
        return &*it;
    }
    static bool holds(const View& v, const DosForm& f) {
        auto it = std::lower_bound(v.by_dos.begin(), v.by_dos.end(), f, [&](uint32_t i, const DosForm& x) {
            return std::memcmp(v.items[i].dos.data(), x.data(), 11) < 0;
        });
        return it != v.by_dos.end() && v.items[*it].dos == f;
    }
    const Rec* gone_rec(std::string_view h) const {
        auto it = std::lower_bound(gone.begin(), gone.end(), h,
                                   [&](const Rec& r, std::string_view x) { return host(r) < x; });
        return it != gone.end() && host(*it) == h ? &*it : nullptr;
    }

    const DosForm* given(std::string_view h) const {
        if (last)
            if (const View::Item* i = kept_in(*last, h)) return &i->dos;
        const Rec* r = gone_rec(h);
        return r ? &r->dos : nullptr;
    }
    // `f` looks like an alias.
    bool reserved(const DosForm& f) const {
        return (last && holds(*last, f)) || std::binary_search(gone_forms.begin(), gone_forms.end(), f);
    }

    // Takes `v` as the last listing: what the one before handed out and `v`
    // does not keep moves beside it.
    void record(std::shared_ptr<const View> v) {
        std::vector<Rec> moved;
        if (last) {
            for (const View::Item& i : last->items) {
                if (!has_name(i) || !looks_like_alias(i.dos)) continue;
                const std::string_view h = last->host(i);
                const View::Item* now = kept_in(*v, h);
                if (!now && !gone_rec(h)) {
                    moved.push_back({uint32_t(names.size()), i.dos});
                    names.append(h);
                    names.push_back('\0');
                }
                if (!now || now->dos != i.dos) gone_forms.push_back(i.dos);
            }
        }
        // A gone name whose host is back keeps its place in `v`.
        std::erase_if(gone, [&](const Rec& r) { return kept_in(*v, host(r)) != nullptr; });
        gone.insert(gone.end(), moved.begin(), moved.end());
        std::sort(gone.begin(), gone.end(), [&](const Rec& a, const Rec& b) { return host(a) < host(b); });
        std::sort(gone_forms.begin(), gone_forms.end());
        gone_forms.erase(std::unique(gone_forms.begin(), gone_forms.end()), gone_forms.end());
        // A listing without such names is not kept for them: it holds nothing to keep.
        const bool any = std::any_of(v->items.begin(), v->items.end(), [](const View::Item& i) {
            return has_name(i) && looks_like_alias(i.dos);
        });
        last = any ? std::move(v) : nullptr;
    }
};

// The steps of naming a listing. Items are indices into v.items; `named`
// lists those whose names are settled, in the order of their DOS names.
struct Naming {
    View& v;
    const Handed& h;
    std::vector<uint32_t> named;
    std::vector<uint32_t> pending;  // still without a name, in directory order

    bool before(uint32_t a, uint32_t b) const {
        int c = std::memcmp(v.items[a].dos.data(), v.items[b].dos.data(), 11);
        return c < 0 || (c == 0 && a < b);
    }
    void sort_by_name(std::vector<uint32_t>& ids) const {
        std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return before(a, b); });
    }
    // Of items with one name the first in directory order keeps it; the others
    // lose it and go to `losers`.
    void drop_clashes(std::vector<uint32_t>& ids, std::vector<uint32_t>& losers) {
        sort_by_name(ids);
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
    }
    bool taken(const DosForm& f) const {
        auto it = std::lower_bound(named.begin(), named.end(), f, [&](uint32_t i, const DosForm& x) {
            return std::memcmp(v.items[i].dos.data(), x.data(), 11) < 0;
        });
        return (it != named.end() && v.items[*it].dos == f) || h.reserved(f);
    }

    // 1. Names handed out before in this run stay where they are. Returns the
    // items not named so, in directory order.
    std::vector<uint32_t> keep_handed() {
        // Reserved whole: lists grown by doubling leave the heap larger than they are.
        std::vector<uint32_t> fresh;
        fresh.reserve(v.items.size());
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
        return fresh;
    }

    // 2. Names that fit 8.3 keep them, unless a present file holds that name
    // as its alias; the rest wait for an alias.
    void take_own_names(const std::vector<uint32_t>& fresh) {
        const size_t given = named.size();
        std::vector<uint32_t> own;
        pending.reserve(fresh.size());
        for (uint32_t i : fresh) {
            std::string_view hn = v.host(v.items[i]);
            DosForm& f = v.items[i].dos;
            if (fits_8_3(hn) && dos_form(upper(hn), f) &&
                !std::binary_search(named.begin(), named.begin() + given, i, [&](uint32_t a, uint32_t b) {
                    return std::memcmp(v.items[a].dos.data(), v.items[b].dos.data(), 11) < 0;
                })) {
                own.push_back(i);
            } else {
                f[0] = 0;
                pending.push_back(i);
            }
        }
        drop_clashes(own, pending);
        named.insert(named.end(), own.begin(), own.end());
        sort_by_name(named);
        std::sort(pending.begin(), pending.end());
    }

    // A nameless item holds its stem's key in its name field meanwhile
    // (after the 0 that says it has no name), so a hundred thousand long
    // names need no more memory than their records.
    uint64_t key_of(uint32_t i) const {
        uint64_t k = 0;
        std::memcpy(&k, v.items[i].dos.data() + 1, sizeof k);
        return k;
    }

    // 3. The lowest free "~N" of one width, for the pending items grouped by
    // stem; what finds no number waits for the next width.
    void hand_out_width(size_t width, unsigned low, unsigned high) {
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

    // 4. The index of the listing by DOS name.
    void index_by_name() {
        named = {};
        pending = {};
        v.by_dos.clear();
        v.by_dos.reserve(size_t(std::count_if(v.items.begin(), v.items.end(), has_name)));
        for (uint32_t i = 0; i < v.items.size(); ++i)
            if (has_name(v.items[i])) v.by_dos.push_back(i);
        sort_by_name(v.by_dos);
    }
};

// Names that fit 8.3 keep them, the first in directory order winning; the
// rest get the lowest free "~N" alias in directory order. A name handed out
// before in this run (`h`) stays where it is and is not made again. Aliases
// of one width and beginning are handed out in turn, so they are given a
// width at a time, grouped by beginning: only names of real files can take
// their numbers (aliases of other beginnings or widths never look alike).
// Ten million aliases of one stem: the rest are left without a name.
void name_items(View& v, const Handed& h) {
    Naming n{v, h, {}, {}};
    n.take_own_names(n.keep_handed());
    unsigned low = 1, high = 10;
    for (size_t width = 1; width <= 7 && !n.pending.empty(); ++width, low = high, high *= 10)
        n.hand_out_width(width, low, high);
    n.index_by_name();
}

timespec now_real() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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
    if (!d) {
        err = errno;
        return nullptr;
    }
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
    h.record(v);

    v->dev = dst.st_dev;
    v->ino = dst.st_ino;
    v->mtime = dst.st_mtim;
    v->ctime = dst.st_ctim;
    const bool whole_seconds = dst.st_mtim.tv_nsec == 0 && dst.st_ctim.tv_nsec == 0;
    v->racy = std::max(ns(dst.st_mtim), ns(dst.st_ctim)) + (whole_seconds ? kRacyWholeSecondsNs : kRacyNs) >=
              ns(started);
    return v;
}

}  // namespace

namespace detail {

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
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
        err = errno;
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        err = ENOTDIR;
        return nullptr;
    }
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
    for (Cached& c : cache)
        if (c.dir == dir) slot = &c;
    if (!slot) {
        slot = &cache[next_slot];
        next_slot = (next_slot + 1) % cache.size();
    }
    *slot = {dir, v};
    return v;
}

}  // namespace detail

}  // namespace pc::dos
