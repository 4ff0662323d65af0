// Throughput of the console device: the art corpus (escape sequences, colours,
// cursor moves) and plain text that scrolls on every line.
// Usage: console_device_bench [rounds]   (default 200)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "formrun/console/console_device.h"
#include "tests/support/corpus_dir.h"

namespace fs = std::filesystem;
namespace con = formrun::console;

namespace {

// Each round opens a new device on the same screen, so later rounds start from what the earlier
// ones left there. Only the setup before t0 stays out of the time.
double run(const std::string& bytes, int rounds) {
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
    auto t1 = std::chrono::steady_clock::now();
    double secs = std::chrono::duration<double>(t1 - t0).count();
    // The cast comes first, so size times rounds is worked out in floating point and cannot
    // overflow.
    return double(bytes.size()) * rounds / secs / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and then no round runs.
    int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string corpus;
    const test_support::CorpusDir dir = test_support::find_corpus(VORN_SOURCE_DIR);
    if (dir.path.empty()) std::fprintf(stderr, "console_device_bench: %s\n", dir.why_not.c_str());
    else {
        for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
            // Leaves out notes by extension, matching case exactly; every other regular file
            // counts as art.
            if (!e.is_regular_file() || e.path().extension() == ".txt" || e.path().extension() == ".md")
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            corpus += ss.str();
        }
    }
    std::string scrolling;
    for (int i = 0; i < 2000; ++i) scrolling += "a line of plain text that scrolls\r\n";

    // The corpus is empty when it was not found, and its row is then left out.
    if (!corpus.empty())
        std::printf("corpus     %8zu bytes  %7.1f MB/s\n", corpus.size(), run(corpus, rounds));
    std::printf("scrolling  %8zu bytes  %7.1f MB/s\n", scrolling.size(), run(scrolling, rounds));
    return 0;
}
