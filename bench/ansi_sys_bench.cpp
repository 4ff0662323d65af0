// Throughput of the DOS ANSI console driver, as FORMRUN's console device feeds
// it and straight: the art corpus (escape sequences, colours, cursor moves) and
// plain text that scrolls on every line.
// Usage: ansi_sys_bench [rounds]   (default 200)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "formrun/runtime/console_device.h"
#include "pc/ansi_sys.h"
#include "pc/bios_video.h"
#include "tests/support/corpus_dir.h"

namespace fs = std::filesystem;
namespace con = formrun::runtime;

namespace {

// A megabyte is 1e6 bytes here: 1,000,000 bytes in 200 rounds over 2 s give 100. The size becomes
// a double before the multiplication, so big products cannot overflow an integer.
double mb_per_s(size_t bytes, int rounds, std::chrono::steady_clock::time_point t0) {
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return double(bytes) * rounds / secs / 1e6;
}

// Opening and closing the device fall inside the timed loop and count towards the result; setting
// up the machine and screen does not.
double run_device(const std::string& bytes, int rounds) {
    pc::Machine m;
    con::Screen s;
    con::init(s, m);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        con::ConsoleDevice dev;
        con::open_device("CONS:B", s, dev);
        con::write(dev, bytes);
        con::close(dev);
    }
    return mb_per_s(bytes.size(), rounds, t0);
}

// Without the device nothing else here picks a text mode, so mode 3 is set first. One driver state
// serves all rounds.
double run_driver(const std::string& bytes, int rounds) {
    pc::Machine m;
    pc::bios::set_mode(m, 0x03);
    pc::ansi_sys::State s;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) pc::ansi_sys::write(m, s, bytes);
    return mb_per_s(bytes.size(), rounds, t0);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string corpus;
    const test_support::CorpusDir dir = test_support::find_corpus(VORN_SOURCE_DIR);
    // A missing corpus is no failure: the reason goes to stderr and only the scrolling figures are
    // printed.
    if (dir.path.empty()) std::fprintf(stderr, "ansi_sys_bench: %s\n", dir.why_not.c_str());
    else {
        for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
            if (!e.is_regular_file() || e.path().extension() == ".txt" || e.path().extension() == ".md")
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            // Files are joined so that each round is a single write.
            corpus += ss.str();
        }
    }
    std::string scrolling;
    // Each line is 33 characters plus CR LF, so a round writes 2000 * 35 = 70,000 bytes.
    for (int i = 0; i < 2000; ++i) scrolling += "a line of plain text that scrolls\r\n";

    if (!corpus.empty()) {
        std::printf("corpus     %8zu bytes  device %7.1f MB/s  driver %7.1f MB/s\n", corpus.size(),
                    run_device(corpus, rounds), run_driver(corpus, rounds));
    }
    // The two runs may be evaluated in either order; each builds its own machine, so neither sees
    // the other's screen.
    std::printf("scrolling  %8zu bytes  device %7.1f MB/s  driver %7.1f MB/s\n", scrolling.size(),
                run_device(scrolling, rounds), run_driver(scrolling, rounds));
    return 0;
}
