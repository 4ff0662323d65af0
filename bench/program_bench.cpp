// The built artshow as a user runs it, in a pseudo-terminal this benchmark
// owns: from Enter to the frame that shows the finished drawing, against
// libvterm's screen layer taking the same bytes, in the same run.
//   program_bench [--quick] [ARTSHOW]
// Prints, per input: drawing time at "No DeLaY", libvterm's time, the ratio,
// and the bytes written to the terminal against `cat` of the file's UTF-8
// form; then the drawings onto one cell (no stall) and the bytes at speed 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "bench/program_run.h"
#include "pc/cp437.h"

namespace {

double cat_bytes(const std::string& bytes) { return double(pc::cp437_to_utf8(bytes).size()); }

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    int i = 1;
    if (i < argc && std::string(argv[i]) == "--quick") {
        quick = true;
        ++i;
    }
    const std::string program = i < argc ? argv[i] : VORN_BINARY_DIR "/artshow";
    const int runs = quick ? 1 : 3;

    std::vector<bench::Input> corpus = bench::corpus(VORN_SOURCE_DIR "/../shared/corpus");
    bench::Input together{"corpus (" + std::to_string(corpus.size()) + " files together)", {}};
    // Each up to its end mark (26), where the viewer stops: the rest (a SAUCE
    // record) would end the drawing of everything after it.
    for (const bench::Input& in : corpus) together.bytes += bench::drawn_part(in.bytes);
    const std::vector<bench::Input> inputs = {together,
                                              {"generated (8 MB)", bench::generated_art(8u << 20)},
                                              {"generated dense (8 MB)", bench::dense_art(8u << 20)}};

    std::printf("artshow at \"No DeLaY\" in a pseudo-terminal, Enter to the finished frame:\n");
    for (const bench::Input& in : inputs) {
        const bench::Viewing v = bench::view_file(program, in.bytes, "No DeLaY", runs);
        if (!v.ok) {
            std::printf("%-32s failed\n", in.name.c_str());
            continue;
        }
        const double vt = bench::time_per_run([&] { bench::vterm_once(in.bytes); });
        const double n = double(in.bytes.size());
        std::printf("%-32s %9.0f bytes  artshow %7.1f ms %6.1f MB/s  vterm %7.1f ms %6.1f MB/s  "
                    "ratio %5.2f  output %.2f x cat\n",
                    in.name.c_str(), n, v.seconds * 1e3, n / v.seconds / 1e6, vt * 1e3, n / vt / 1e6,
                    vt / v.seconds, double(v.bytes_out) / cat_bytes(in.bytes));
    }

    // A key typed during the drawing stops it two bytes after the key test
    // sees it; a lone Esc is a key only after its quiet time (25 ms).
    {
        const std::string big = bench::generated_art(48u << 20);
        bench::ScratchArt art(big);
        bench::ArtshowRun run;
        if (run.start(program, art.dir()) && run.set_speed("No DeLaY")) {
            const bench::Viewing v = run.view_interrupted("\x1b", 0.1);
            std::printf("Esc 100 ms into a 48 MB drawing: prompt %.1f ms after the key (%s)\n", v.seconds * 1e3,
                        v.seconds < 1 ? "stopped" : "not stopped");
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

    // Speed 1 draws a cell a millisecond: a few files of typical size, the
    // smallest, the middle and the largest of those between 3 and 12 KB.
    std::printf("output at speed 1 (\"FaSt\"), bytes against cat:\n");
    std::vector<const bench::Input*> typical;
    for (const bench::Input& in : corpus)
        if (in.bytes.size() >= 3000 && in.bytes.size() <= 12000) typical.push_back(&in);
    std::sort(typical.begin(), typical.end(),
              [](const bench::Input* a, const bench::Input* b) { return a->bytes.size() < b->bytes.size(); });
    std::vector<const bench::Input*> picked;
    if (!typical.empty()) {
        picked.push_back(typical.front());
        if (!quick && typical.size() > 2) picked.push_back(typical[typical.size() / 2]);
        if (!quick && typical.size() > 1) picked.push_back(typical.back());
    }
    for (const bench::Input* in : picked) {
        const bench::Viewing v = bench::view_file(program, in->bytes, "FaSt    ", 1);
        std::printf("  %-30s %6zu bytes  %6.1f s  output %.2f x cat\n", in->name.c_str(), in->bytes.size(),
                    v.seconds, double(v.bytes_out) / cat_bytes(in->bytes));
    }
    return 0;
}
