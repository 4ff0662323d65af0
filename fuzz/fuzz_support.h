// What the fuzz targets share: the property check, and a private directory
// under $TMPDIR that a target works in. libFuzzer ends the process without
// exit handlers, so the directory stays behind: give it a TMPDIR that is
// cleaned up afterwards.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {

namespace fs = std::filesystem;

// A property that failed says where.
inline void check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: check failed at %s:%d\n", file, line);
    std::abort();
}

[[noreturn]] inline void die(const char* what) {
    std::perror(what);
    std::abort();
}

// A fresh directory "<name>-XXXXXX" under $TMPDIR, made on the first call.
inline const fs::path& private_dir(const char* name) {
    static const fs::path dir = [name] {
        std::string tmpl = (fs::temp_directory_path() / name).string() + "-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) die("mkdtemp");
        return fs::path(tmpl);
    }();
    return dir;
}

inline void enter(const fs::path& dir) {
    if (chdir(dir.c_str()) != 0) die("chdir");
}

// The private directory, made and entered on the first call.
inline const fs::path& work_in_private_dir(const char* name) {
    static const fs::path& dir = (enter(private_dir(name)), private_dir(name));
    return dir;
}

// Aborts when the last run took the process out of `dir`.
inline void check_in(const fs::path& dir) {
    std::error_code ec;
    if (fs::current_path(ec) != dir || ec) {
        std::fprintf(stderr, "fuzz: current directory moved\n");
        std::abort();
    }
}

inline void write_file(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) die("write");
}

// Removes everything in `dir`: links themselves, never their targets.
inline void empty_dir(const fs::path& dir) {
    std::vector<fs::path> old;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) old.push_back(e.path());
    for (const fs::path& p : old) fs::remove_all(p);
}

// The descriptors a run opens. The program closes its files on every path it
// returns by; where the input ends, InputEnded unwinds it to main, which ends
// the process, and abandons the files then open.
struct Descriptors {
    std::vector<int> before = open_now();

    static std::vector<int> open_now() {
        std::vector<int> fds;
        DIR* d = opendir("/proc/self/fd");
        if (d == nullptr) die("opendir /proc/self/fd");
        while (const dirent* e = readdir(d)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd != dirfd(d)) fds.push_back(fd);
        }
        closedir(d);
        std::sort(fds.begin(), fds.end());
        return fds;
    }
    // After a run that returned: everything it opened is closed.
    void check_closed(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
        check(open_now() == before, file, line);
    }
    // After a run the host stopped: what it abandoned, closed as the exit would.
    void close_abandoned() const {
        for (int fd : open_now())
            if (!std::binary_search(before.begin(), before.end(), fd)) close(fd);
    }
};

}  // namespace fuzz
