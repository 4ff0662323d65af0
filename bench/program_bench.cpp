// The built artshow as a user runs it, in a pseudo-terminal this benchmark
// owns: from Enter to the frame that shows the finished drawing, against
// libvterm's screen layer taking the same bytes, in the same run.
//   program_bench [--quick] [--bytes] [ARTSHOW]   (--bytes: only the bytes against cat)
// Prints, per input: drawing time at "No DeLaY", libvterm's time, the ratio,
// and the bytes written to the terminal against `cat` of the file's UTF-8
// form; then the drawings onto one cell (no stall), and the bytes against cat
// of every file of the corpus and of demo/ at speed 0 and 1.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_inputs.h"
#include "bench/program_run.h"
#include "pc/cp437.h"

namespace {

constexpr const char* kUsage =
    "usage: program_bench [--quick] [--bytes] [ARTSHOW]\n"
    "  The built artshow (default: the one beside this benchmark) in a pseudo-terminal of its own:\n"
    "  drawing times at \"No DeLaY\" against libvterm, Esc during a drawing, drawings onto one\n"
    "  cell, and the bytes it writes against cat of each file of the corpus and of demo/.\n"
    "  --quick  one run of each drawing, fewer at a time\n"
    "  --bytes  only the bytes against cat\n";

// What `cat` of the drawn part (up to the first 1Ah, where the viewer stops)
// writes on a UTF-8 terminal: each glyph in UTF-8, but the control bytes (CR,
// LF, ESC and the rest below 20h, and 7Fh) as the single bytes they are.
double cat_bytes(const std::string& file) {
    size_t n = 0;
    for (const char c : bench::drawn_part(file)) {
        const auto u = uint8_t(c);
        n += u < 0x20 || u == 0x7F ? 1 : pc::cp437_to_utf8(std::string_view(&c, 1)).size();
    }
    return double(n);
}

// Each file viewed once at the speed labelled `label`, `jobs` artshows at a
// time, each in its own pseudo-terminal: output bytes against cat, -1 for a
// run that failed.
std::vector<double> bytes_against_cat(const std::string& program, const std::vector<bench::Input>& files,
                                      const char* label, int jobs) {
    std::vector<double> ratios(files.size(), -1);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            for (size_t k; (k = next.fetch_add(1)) < files.size();) {
                const bench::Viewing v = bench::view_file(program, files[k].bytes, label, 1);
                if (v.ok) ratios[k] = double(v.bytes_out) / cat_bytes(files[k].bytes);
            }
        });
    for (std::thread& t : workers) t.join();
    return ratios;
}

// Drawing times at "No DeLaY" against libvterm, a stopped drawing, drawings onto one cell.
void timings(const std::string& program, const std::vector<bench::Input>& inputs, int runs) {
    std::printf("artshow at \"No DeLaY\" in a pseudo-terminal, Enter to the finished frame:\n");
    for (const bench::Input& in : inputs) {
        const bench::Viewing v = bench::view_file(program, in.bytes, "No DeLaY", runs);
        if (!v.ok) {
            std::printf("%-32s failed\n", in.name.c_str());
            continue;
        }
        const double vt = bench::time_per_run([&] { bench::vterm_once(in.bytes); });
        const double n = double(in.bytes.size());
        std::printf(
            "%-32s %9.0f bytes  artshow %7.1f ms %6.1f MB/s  vterm %7.1f ms %6.1f MB/s  "
            "ratio %5.2f  output %.2f x cat\n",
            in.name.c_str(), n, v.seconds * 1e3, n / v.seconds / 1e6, vt * 1e3, n / vt / 1e6, vt / v.seconds,
            double(v.bytes_out) / cat_bytes(in.bytes));
    }

    // A key typed during the drawing stops it two bytes after the key test
    // sees it; a lone Esc is a key only after its quiet time (25 ms).
    {
        const std::string big = bench::generated_art(48u << 20);
        bench::ScratchArt art(big);
        bench::ArtshowRun run;
        if (run.start(program, art.dir()) && run.set_speed("No DeLaY")) {
            const bench::Viewing v = run.view_interrupted("\x1b", 0.1);
            std::printf("Esc 100 ms into a 48 MB drawing: prompt %.1f ms after the key (%s)\n",
                        v.seconds * 1e3, v.seconds < 1 ? "stopped" : "not stopped");
        }
    }

    std::printf("drawing onto one cell (no stall):\n");
    const bench::Viewing slow = bench::view_file(program, bench::one_cell_art(300), "FaSt    ", 1);
    std::printf("  300 cells at speed 1: %.1f ms (ideal 300, %+.2f%%)\n", slow.seconds * 1e3,
                (slow.seconds * 1e3 - 300) / 3);
    const std::string one = bench::one_cell_art(512 * 1024);  // 2 MB
    const std::string other = bench::generated_art(one.size());
    const bench::Viewing v1 = bench::view_file(program, one, "No DeLaY", runs);
    const bench::Viewing v2 = bench::view_file(program, other, "No DeLaY", runs);
    std::printf("  2 MB onto one cell at speed 0: %.1f ms; 2 MB of generated art: %.1f ms\n",
                v1.seconds * 1e3, v2.seconds * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, bytes_only = false;
    int i = 1;
    for (; i < argc && std::string(argv[i]).starts_with("-"); ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            quick = true;
        } else if (a == "--bytes") {
            bytes_only = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "program_bench: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    const std::string program = i < argc ? argv[i] : VORN_BINARY_DIR "/artshow";
    const int runs = quick ? 1 : 3;

    std::vector<bench::Input> corpus = bench::shared_corpus(VORN_SOURCE_DIR, "program_bench");
    std::vector<bench::Input> inputs;
    if (!corpus.empty()) {
        bench::Input together{"corpus (" + std::to_string(corpus.size()) + " files together)", {}};
        // Each up to its end mark (26), where the viewer stops: the rest (a SAUCE
        // record) would end the drawing of everything after it.
        for (const bench::Input& in : corpus) together.bytes += bench::drawn_part(in.bytes);
        inputs.push_back(std::move(together));
    }
    inputs.push_back({"generated (8 MB)", bench::generated_art(8u << 20)});
    inputs.push_back({"generated dense (8 MB)", bench::dense_art(8u << 20)});

    if (!bytes_only) timings(program, inputs, runs);

    // Every file of the corpus and of demo/ at speed 0 and at speed 1 (a cell
    // a millisecond): bytes written against cat, the worst file named.
    std::vector<bench::Input> files = corpus;
    for (bench::Input& in : bench::art_files(VORN_SOURCE_DIR "/demo")) files.push_back(std::move(in));
    struct Target {
        const char* label;
        double most;  // files above this are listed
    };
    for (const Target target : {Target{"No DeLaY", 1.0}, Target{"FaSt    ", 1.5}}) {
        const char* label = target.label;
        const std::vector<double> ratios = bytes_against_cat(program, files, label, quick ? 4 : 12);
        size_t worst = 0;
        int failed = 0;
        for (size_t k = 0; k < ratios.size(); ++k) {
            if (ratios[k] < 0) ++failed;
            else if (ratios[k] > ratios[worst]) worst = k;
        }
        std::vector<double> sorted(ratios);
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "bytes written against cat at \"%s\", %zu files: worst %.2f x (%s, %zu bytes), "
            "next worst %.2f x, %d failed\n",
            label, files.size(), ratios.empty() ? 0.0 : ratios[worst],
            files.empty() ? "" : files[worst].name.c_str(), files.empty() ? 0 : files[worst].bytes.size(),
            sorted.size() > 1 ? sorted[sorted.size() - 2] : 0.0, failed);
        for (size_t k = 0; k < ratios.size(); ++k)
            if (ratios[k] > target.most)
                std::printf("  %-36s %6zu bytes  %.2f x\n", files[k].name.c_str(), files[k].bytes.size(),
                            ratios[k]);
    }
    return 0;
}
