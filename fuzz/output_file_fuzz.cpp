// The output-file layer (cli/output_file), with names and contents from the
// input, in a private directory: <private>/root, the current directory, holds
// plain files, directories and links the input makes (to each other, to
// nowhere, and out to <private>/out); then outputs are written by name, some
// committed, some discarded, with unnamed or named temporary files. After each:
//  - an output that failed or was discarded changed nothing, left nothing;
//  - one committed changed exactly the file its name leads to, now holding
//    exactly the bytes written, and nothing else;
//  - a numbered output (open_new, commit_new) took a name that was free, of
//    the form asked for, and a new file gets the usual mode (0666 less umask);
//  - every descriptor it opened is closed.
#include <fuzzer/FuzzedDataProvider.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli/output_file.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace out = cli::output_file;
using fuzz::check;
using fuzz::fs::path;

const path& base() { return fuzz::private_dir("output_file_fuzz"); }

struct Node {
    char type;         // 'f' file, 'd' directory, 'l' link, '?' other
    std::string body;  // a file's bytes, a link's target
    mode_t mode;
    bool operator==(const Node&) const = default;
};
using Tree = std::map<std::string, Node>;  // by path under base()

void walk(const std::string& rel, Tree& t) {
    for (const auto& e : fuzz::fs::directory_iterator(base() / rel)) {
        const std::string name =
            rel.empty() ? e.path().filename().string() : rel + "/" + e.path().filename().string();
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) fuzz::die("lstat");
        Node n{'?', "", st.st_mode & 07777};
        if (S_ISREG(st.st_mode)) {
            n.type = 'f';
            std::FILE* f = std::fopen(e.path().c_str(), "rb");
            if (!f) fuzz::die("fopen");
            char buf[4096];
            for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) n.body.append(buf, got);
            std::fclose(f);
        } else if (S_ISLNK(st.st_mode)) {
            n.type = 'l';
            n.body = fuzz::fs::read_symlink(e.path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            n.type = 'd';
        }
        t[name] = n;
        if (n.type == 'd') walk(name, t);
    }
}

Tree snapshot() {
    Tree t;
    walk("", t);
    return t;
}

// The paths whose nodes differ between a and b.
std::vector<std::string> changed(const Tree& a, const Tree& b) {
    std::vector<std::string> d;
    for (const auto& [k, v] : a)
        if (auto it = b.find(k); it == b.end() || !(it->second == v)) d.push_back(k);
    for (const auto& [k, v] : b)
        if (!a.count(k)) d.push_back(k);
    return d;
}

// A name of 1 to 12 bytes from the input: no '/', no NUL, not "." or "..".
std::string name_from(FuzzedDataProvider& in) {
    std::string s = in.ConsumeRandomLengthString(12);
    std::string n;
    for (char c : s)
        if (c != '/' && c != '\0') n += c;
    if (n.empty() || n == "." || n == ".." || n == "-") n = "x" + n;
    return n;
}

std::string real(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        ::umask(022);
        fuzz::fs::create_directories(base() / "root");
        fuzz::fs::create_directories(base() / "out");
        fuzz::enter(base() / "root");
        return true;
    }();
    (void)ready;
    fuzz::check_in(base() / "root");
    fuzz::empty_dir(base() / "root");
    fuzz::empty_dir(base() / "out");
    fuzz::write_file(base() / "out" / "secret", "secret");

    FuzzedDataProvider in(data, size);
    out::use_named_temp_files(in.ConsumeBool());
    // The scene: a directory "sub", then what the input makes.
    fuzz::fs::create_directory("sub");
    std::vector<std::string> names{"sub"};
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        const std::string name = (in.ConsumeBool() ? "sub/" : "") + name_from(in);
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0) continue;
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: fuzz::write_file(name, in.ConsumeRandomLengthString(64)); break;
        case 1: fuzz::fs::create_directory(name); break;
        default: {
            static const char* const kOut[] = {"../out/secret", "../out", "gone", "sub"};
            std::string to = in.ConsumeBool() ? kOut[in.ConsumeIntegralInRange(0, 3)]
                                              : names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
            if (name.starts_with("sub/")) to = "../" + to;  // from inside sub/
            if (::symlink(to.c_str(), name.c_str()) != 0) fuzz::die("symlink");
        }
        }
        names.push_back(name);
    }

    for (int op = in.ConsumeIntegralInRange(1, 4); op > 0 && in.remaining_bytes() > 0; --op) {
        const bool numbered = in.ConsumeIntegralInRange(0, 3) == 0;
        std::string where =
            in.ConsumeBool() ? names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)] : name_from(in);
        if (in.ConsumeBool()) where += "/" + name_from(in);
        const std::string bytes = in.ConsumeRandomLengthString(256);
        const bool commit = in.ConsumeBool();

        const Tree before = snapshot();
        const fuzz::Descriptors fds;
        out::File f;
        if (numbered) {
            const std::string suffix = ".png";
            std::string e = out::open_new(f, where);
            std::string name;
            if (e.empty()) e = out::write_all(f.fd, bytes);
            if (e.empty() && commit) e = out::commit_new(f, where, suffix, name);
            else out::discard(f);
            fds.check_closed();
            const Tree after = snapshot();
            const std::vector<std::string> d = changed(before, after);
            if (!e.empty() || !commit) {
                check(d.empty());
                continue;
            }
            check(d.size() == 1 && !before.count(d[0]));
            check(name.size() == where.size() + 4 + suffix.size() && name.starts_with(where) &&
                  name.ends_with(suffix));
            for (size_t i = where.size(); i < where.size() + 4; ++i) check(name[i] >= '0' && name[i] <= '9');
            check(real(name) == real(base()) + "/" + d[0]);
            const Node& n = after.at(d[0]);
            check(n.type == 'f' && n.body == bytes && n.mode == 0644);
            continue;
        }
        std::string e = out::open(f, where);
        if (e.empty()) e = out::write_all(f.fd, bytes);
        if (e.empty() && commit) e = out::commit(f);
        else out::discard(f);
        fds.check_closed();
        const Tree after = snapshot();
        const std::vector<std::string> d = changed(before, after);
        if (!e.empty() || !commit) {
            check(d.empty());
            continue;
        }
        // What `where` leads to, through its links, now holds the bytes.
        check(d.size() <= 1);
        const std::string target = real(where);
        check(!target.empty());
        static const std::string top = real(base()) + "/";
        check(target.starts_with(top));
        const std::string rel = target.substr(top.size());
        check(d.empty() ? before.at(rel).body == bytes : d[0] == rel);
        const Node& n = after.at(rel);
        check(n.type == 'f' && n.body == bytes);
        if (!before.count(rel)) check(n.mode == 0644);
    }
    return 0;
}
