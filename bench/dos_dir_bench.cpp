// Times the DOS view of a directory of many files whose long names share one
// beginning (the worst case for ~N aliases), and resolving one of them.
// Usage: dos_dir_bench [files]   (default 5000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos_dir.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 5000;
    char tmpl[] = "/tmp/dosdir-bench-XXXXXX";
    if (!mkdtemp(tmpl)) { std::perror("mkdtemp"); return 1; }
    fs::path dir = tmpl, old = fs::current_path();
    fs::current_path(dir);
    for (int i = 0; i < files; ++i) std::ofstream("artwork number " + std::to_string(i) + ".ansi") << "x";

    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

    auto t0 = clock::now();
    pc::dos::Search s;
    pc::dos::Entry e;
    size_t n = 0;
    for (auto err = pc::dos::find_first(s, "*.*", 0, e); err == pc::dos::Error::None;
         err = pc::dos::find_next(s, e))
        ++n;
    auto t1 = clock::now();
    pc::dos::Resolved r;
    pc::dos::resolve(e.name, true, r);
    auto t2 = clock::now();

    std::printf("files %d listed %zu last %s\n", files, n, e.name.c_str());
    std::printf("find_first+next  %.2f ms\n", ms(t1 - t0));
    std::printf("resolve (alias)  %.2f ms  -> %s\n", ms(t2 - t1), r.host_path.c_str());

    fs::current_path(old);
    fs::remove_all(dir);
    return 0;
}
