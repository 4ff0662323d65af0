// `artshow --gallery` as a collector runs it: the shared packs, then the
// whole shared corpus (every pack and every folder of art), one process
// each time. Prints the wall time, files a second and the peak memory of the
// run, against the sum of one `ansilove` run per file on the same files (a
// picture each, no pages, no thumbnails), and the ratio, from one run.
//   gallery_bench [PACK|DIR...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "artshow/art_list.h"
#include "tests/support/corpus_dir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    double seconds = 0;
    long max_rss_kib = 0;
};

// Runs argv with standard output and error to /dev/null.
Ran run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    Ran r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) {
        struct rusage ru {};
        int status = 0;
        if (::wait4(pid, &status, 0, &ru) == pid) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            r.max_rss_kib = ru.ru_maxrss;
        }
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

// Every pack and every folder holding art under `top`.
std::vector<std::string> operands_under(const fs::path& top) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() &&
            artshow::pack::kind_of_file(e.path().string()) != artshow::pack::Kind::none)
            out.push_back(e.path().string());
        if (e.is_directory()) {
            for (const auto& f : fs::directory_iterator(e.path()))
                if (f.is_regular_file() && artshow::pack_files::is_art(f.path().filename().string())) {
                    out.push_back(e.path().string());
                    break;
                }
        }
    }
    for (const auto& f : fs::directory_iterator(top))
        if (f.is_regular_file() && artshow::pack_files::is_art(f.path().filename().string())) {
            out.push_back(top.string());
            break;
        }
    return out;
}

void measure(const std::string& what, const std::vector<std::string>& operands, const fs::path& tmp) {
    // The files the gallery shows, unpacked where they are packed.
    artshow::request::Request r;
    artshow::art_list::List list;
    if (std::string e = artshow::art_list::collect(r, operands, list); !e.empty()) {
        std::printf("%s: %s\n", what.c_str(), e.c_str());
        return;
    }
    const size_t files = list.pieces.size();
    fs::remove_all(tmp / "web");
    std::vector<std::string> argv = {VORN_BINARY_DIR "/artshow", "--gallery", (tmp / "web").string()};
    argv.insert(argv.end(), operands.begin(), operands.end());
    const Ran g = run(argv);
    double ansilove = 0;
    size_t drawn = 0;
    for (const artshow::art_list::Piece& p : list.pieces) {
        const Ran a = run({"ansilove", "-q", "-o", (tmp / "a.png").string(), p.path});
        ansilove += a.seconds;
        drawn += a.status == 0;
    }
    std::printf("%s: %zu files in %zu operands\n", what.c_str(), files, operands.size());
    std::printf("  artshow --gallery  %8.3f s  %7.1f files/s  peak RSS %6.1f MiB  exit %d\n", g.seconds,
                double(files) / g.seconds, double(g.max_rss_kib) / 1024, g.status);
    std::printf("  ansilove, summed   %8.3f s  %7.1f files/s  (%zu of %zu drawn)\n", ansilove,
                double(drawn) / ansilove, drawn, files);
    std::printf("  gallery / ansilove %8.2f\n", g.seconds / ansilove);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path tmp = fs::temp_directory_path() / ("gallery_bench_" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    if (run({"sh", "-c", "command -v ansilove"}).status != 0)
        std::printf("ansilove is not installed: its sums are 0\n");
    if (argc > 1) {
        measure("given", std::vector<std::string>(argv + 1, argv + argc), tmp);
    } else {
        const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
        if (corpus.path.empty()) {
            std::printf("%s\n", corpus.why_not.c_str());
            return 0;
        }
        measure("the shared packs", operands_under(corpus.path / "packs"), tmp);
        measure("the whole shared corpus", operands_under(corpus.path), tmp);
    }
    fs::remove_all(tmp);
    return 0;
}
