// The DOS view of a directory the input builds: files, subdirectories and
// links under host names of any bytes (control bytes and invalid UTF-8
// included), links leading in, out, nowhere and round. Then:
//  - every listed name (of the directory and its subdirectories) is an 8.3
//    name of its own there, names its own entry again when resolved, and
//    lies inside that directory, by realpath: links leading out are not listed;
//  - a search with a mask finds exactly the listed names the mask matches;
//  - a host name whose characters all have a glyph is found by its code page
//    437 spelling;
//  - whatever resolve() accepts under confinement lies inside the directory,
//    by realpath;
// for the listing's names and for DOS paths from the input.
//
// The directory is <private>/root, the process's current directory; beside it
// <private>/out holds what confinement must keep out.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc/cp437.h"
#include "pc/dos_dir.h"

namespace {

namespace dos = pc::dos;
using fuzz::check;
using fuzz::fs::path;

const path& base() { return fuzz::private_dir("dos_dir_fuzz"); }

std::string real(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

const std::string& root_real() {
    static const std::string r = [] {
        fuzz::fs::create_directories(base() / "root");
        fuzz::fs::create_directories(base() / "out" / "sub");
        fuzz::write_file(base() / "out" / "secret", "secret");
        fuzz::enter(base() / "root");
        return real(".");
    }();
    return r;
}

bool inside(const std::string& real_path) {
    const std::string& r = root_real();
    return !real_path.empty() &&
           (real_path == r || (real_path.size() > r.size() && real_path.compare(0, r.size(), r) == 0 &&
                               real_path[r.size()] == '/'));
}

std::string parent_of(const std::string& host_path) {
    const size_t cut = host_path.rfind('/');
    return cut == std::string::npos ? "." : cut == 0 ? "/" : host_path.substr(0, cut);
}

// The property of confinement: what it lets through stays inside, and a name
// to be created is no link.
void resolve_both(std::string_view dos_path) {
    dos::Resolved r;
    if (dos::resolve(dos_path, true, r) == dos::Error::None && !r.is_device) {
        if (r.exists) {
            check(inside(real(r.host_path)));
        } else {
            struct stat st {};
            check(lstat(r.host_path.c_str(), &st) != 0);
            check(inside(real(parent_of(r.host_path))));
        }
    }
    dos::resolve(dos_path, false, r);
}

bool short_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool is_8_3(std::string_view n) {
    const size_t dot = n.find('.');
    const std::string_view b = n.substr(0, dot);
    const std::string_view e = dot == std::string_view::npos ? std::string_view{} : n.substr(dot + 1);
    if (b.empty() || b.size() > 8 || e.size() > 3 || (dot != std::string_view::npos && e.empty()))
        return false;
    for (char c : b)
        if (!short_char(c)) return false;
    for (char c : e)
        if (!short_char(c)) return false;
    return true;
}

constexpr uint8_t kAll = dos::kDirectory | dos::kHidden | dos::kSystem;

std::vector<dos::Entry> list(const std::string& pattern, uint8_t attr) {
    std::vector<dos::Entry> out;
    dos::Search s;
    dos::Entry e;
    for (dos::Error err = dos::find_first(s, pattern, attr, e); err == dos::Error::None;
         err = dos::find_next(s, e))
        out.push_back(e);
    return out;
}

// One directory's listing, `prefix` its DOS path with a separator at the end
// (empty for the current directory); subdirectories down to `depth`.
void check_listing(const std::string& prefix, int depth, std::string_view mask, uint8_t attr) {
    const std::vector<dos::Entry> all = list(prefix + "*.*", kAll);
    for (size_t i = 0; i < all.size(); ++i) {
        const dos::Entry& e = all[i];
        check(is_8_3(e.name));
        for (size_t j = 0; j < i; ++j) check(all[j].name != e.name);
        const std::string here = real(parent_of(e.host_path)), there = real(e.host_path);
        check(!here.empty() && !there.empty());
        check(there == here || (there.size() > here.size() && there.compare(0, here.size(), here) == 0 &&
                                there[here.size()] == '/'));
        if (!dos::device_name(e.name).empty()) continue;  // devices shadow files
        dos::Resolved r;
        check(dos::resolve(prefix + e.name, false, r) == dos::Error::None);
        check(r.exists && r.host_path == e.host_path);
        resolve_both(prefix + e.name);
        if ((e.attr & dos::kDirectory) && depth > 0) check_listing(prefix + e.name + "\\", depth - 1, {}, 0);
    }
    if (mask.empty() || mask.find_first_of("\\/:") != std::string_view::npos) return;
    std::vector<std::string> expected, got;
    for (const dos::Entry& e : all) {
        if ((e.attr & dos::kDirectory) && !(attr & dos::kDirectory)) continue;
        if ((e.attr & dos::kHidden) && !(attr & dos::kHidden)) continue;
        if (dos::wildcard_match(mask, e.name)) expected.push_back(e.name);
    }
    for (const dos::Entry& e : list(prefix + std::string(mask), attr)) {
        check(dos::wildcard_match(mask, e.name));
        got.push_back(e.name);
    }
    check(got == expected);
}

// Strict UTF-8 whose every character has a glyph other than a control byte's.
bool has_cp437_spelling(std::string_view host) {
    std::string back = pc::cp437_to_utf8(pc::cp437_from_utf8(host));
    for (unsigned char c : pc::cp437_from_utf8(host))
        if (c < 0x20 || c == 0x7F) return false;
    return back == host;
}

void check_cp437_spelling(const std::string& host) {
    // DOS sees files and directories only: not broken links, say.
    struct stat st {};
    if (stat(host.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return;
    const std::string dos_name = pc::cp437_from_utf8(host);
    // Names DOS would read otherwise: blanks at the end are dropped, dots and
    // separators split, a drive letter, a device.
    if (!has_cp437_spelling(host) || dos_name.back() == ' ' || dos_name == "." || dos_name == ".." ||
        dos_name.find('\\') != std::string::npos || (dos_name.size() >= 2 && dos_name[1] == ':') ||
        !dos::device_name(dos_name).empty())
        return;
    dos::Resolved r;
    check(dos::resolve(dos_name, false, r) == dos::Error::None);
    // Another host name spelt with exactly these bytes comes first.
    check(r.host_path == host || r.host_path == dos_name);
}

std::string host_name(FuzzedDataProvider& in) {
    std::string n = in.ConsumeRandomLengthString(40);
    for (char& c : n)
        if (c == '/' || c == '\0') c = '_';
    if (n.empty() || n == "." || n == "..") n = "x";
    return n;
}

// Where links may lead, besides the entries made before them; "@" is the
// private directory, absolute. Nothing outside it: its listings must hold still.
constexpr auto kTargets = std::to_array<std::string_view>({
    ".",
    "..",
    "../out",
    "../out/secret",
    "../out/sub",
    "../root",
    "../root/..",
    "missing",
    "../out/missing",
    "@",
    "@/root",
    "@/out",
    "@/out/secret",
});
static_assert(kTargets.size() == 13);

std::string link_target(FuzzedDataProvider& in, const std::vector<std::string>& made) {
    const size_t pick = in.ConsumeIntegralInRange<size_t>(0, kTargets.size() + made.size());
    if (pick >= kTargets.size()) {
        if (made.empty() || pick == kTargets.size()) return host_name(in);  // maybe itself
        return made[pick - kTargets.size() - 1];
    }
    std::string t(kTargets[pick]);
    if (t[0] == '@') t = base().string() + t.substr(1);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    root_real();
    fuzz::check_in(base() / "root");
    fuzz::empty_dir(base() / "root");
    FuzzedDataProvider in(data, size);

    // Host paths relative to the root; dirs[0] is the root itself.
    std::vector<std::string> dirs{""}, made, roots;
    const int entries = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < entries; ++i) {
        const int kind = in.ConsumeIntegralInRange(0, 2);
        const std::string dir = dirs[in.ConsumeIntegralInRange<size_t>(0, dirs.size() - 1)];
        const std::string name = host_name(in);
        const std::string p = dir.empty() ? name : dir + "/" + name;
        bool ok = false;
        if (kind == 0) {
            // Never through a link made before: that could write outside.
            const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            ok = fd >= 0;
            if (ok && in.ConsumeBool()) ok = write(fd, "art", 3) == 3;
            if (fd >= 0) close(fd);
        } else if (kind == 1) {
            ok = mkdir(p.c_str(), 0755) == 0;
            if (ok) dirs.push_back(p);
        } else {
            ok = symlink(link_target(in, made).c_str(), p.c_str()) == 0;
        }
        if (!ok) continue;
        made.push_back(p);
        if (dir.empty()) roots.push_back(name);
    }

    const std::string mask = in.ConsumeRandomLengthString(16);
    const uint8_t attr = in.ConsumeIntegral<uint8_t>();
    check_listing("", 1, mask, attr);
    for (const std::string& n : roots) check_cp437_spelling(n);
    while (in.remaining_bytes() > 0) {
        const std::string q = in.ConsumeRandomLengthString(64);
        resolve_both(q);
        dos::Search s;
        dos::Entry e;
        dos::find_first(s, q, in.ConsumeIntegral<uint8_t>(), e);
    }
    return 0;
}
