// What the drawing benchmarks share: their inputs (the shared corpus, a
// generated file), a best-of timer and libvterm's screen layer as the yardstick.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/corpus_dir.h"

namespace bench {

using Clock = std::chrono::steady_clock;

struct Input {
    std::string name;
    std::string bytes;
};

inline double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds per run of `once`: the best of several batches of about 20 ms each,
// so that other load on the machine counts as little as it can.
template <typename F>
double time_per_run(F once, double total_s = 0.25) {
    once();  // warm up
    double best = 1e30;
    auto start = Clock::now();
    do {
        int runs = 0;
        auto t0 = Clock::now();
        double s = 0;
        do {
            once();
            ++runs;
            s = seconds_since(t0);
        } while (s < 0.02);
        best = std::min(best, s / runs);
    } while (seconds_since(start) < total_s);
    return best;
}

// libvterm's screen layer taking the same bytes.
inline void vterm_once(const std::string& bytes) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    // In the pieces a terminal reads at a time (one call with megabytes can crash it).
    for (size_t at = 0; at < bytes.size(); at += 4096)
        vterm_input_write(vt, bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
    vterm_free(vt);
}

inline bool read_file(const std::filesystem::path& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return true;
}

// The art files under `root` (names ending in one of `exts`), sorted by path.
inline std::vector<Input> art_files(const std::filesystem::path& root,
                                    std::initializer_list<std::string_view> exts = {".ans", ".ANS", ".asc",
                                                                                    ".VOR"}) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && std::find(exts.begin(), exts.end(), ext) != exts.end())
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Input> out;
    for (const auto& p : files) {
        Input in{p.filename().string(), {}};
        if (read_file(p, in.bytes)) out.push_back(std::move(in));
    }
    return out;
}

// The art files of the shared corpus.
inline std::vector<Input> corpus(const std::filesystem::path& root) {
    return art_files(root, {".ans", ".ANS", ".asc"});
}

// The shared corpus's art files; none, with a line on stderr saying why,
// when it is not found.
inline std::vector<Input> shared_corpus(const std::filesystem::path& source_dir, const char* who) {
    const test_support::CorpusDir dir = test_support::find_corpus(source_dir);
    if (dir.path.empty()) {
        std::fprintf(stderr, "%s: %s\n", who, dir.why_not.c_str());
        return {};
    }
    return corpus(dir.path);
}

// The generators' numbers: the same every run, so figures compare.
struct Lcg {
    uint32_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    }
};

// Typical art bytes: colour runs, cursor-forward gaps, shading blocks, now and
// then a jump, lines ended with CR LF.
inline std::string generated_art(size_t size) {
    std::string out;
    out.reserve(size + 256);
    Lcg rnd{12345};
    static const char kBlocks[] = "\xB0\xB1\xB2\xDB\xDC\xDF\xFE \xC4\xCD";
    out += "\x1b[2J";
    while (out.size() < size) {
        int col = 1;
        while (col <= 79) {
            switch (rnd(6)) {
            case 0: out += "\x1b[" + std::to_string(rnd(2)) + ";" + std::to_string(30 + rnd(8)) + "m"; break;
            case 1: out += "\x1b[" + std::to_string(40 + rnd(8)) + "m"; break;
            case 2: {
                int n = 1 + int(rnd(6));
                out += "\x1b[" + std::to_string(n) + "C";
                col += n;
                break;
            }
            default: {
                int n = 1 + int(rnd(8));
                for (int i = 0; i < n; ++i) out += kBlocks[rnd(sizeof kBlocks - 1)];
                col += n;
            }
            }
        }
        if (rnd(20) == 0)
            out += "\x1b[" + std::to_string(1 + rnd(25)) + ";" + std::to_string(1 + rnd(80)) + "H";
        else out += "\x1b[0m\r\n";
    }
    return out;
}

// Art as real packs draw it, a little denser than the shared corpus: a
// colour change or a cursor move every few characters, two bytes in three in
// sequences, about 110 sequences a KB.
inline std::string dense_art(size_t size) {
    std::string out;
    out.reserve(size + 256);
    Lcg rnd{54321};
    auto num = [](uint32_t n) { return std::to_string(n); };
    static const char kBlocks[] = "\xB0\xB1\xB2\xDB\xDC\xDF\xFE \xC4\xCD\xBA\xC9";
    out += "\x1b[0m\x1b[2J";
    while (out.size() < size) {
        int col = 1;
        while (col <= 78) {
            switch (rnd(10)) {
            case 0:
                out += "\x1b[" + num(rnd(2)) + ";" + num(30 + rnd(8)) + ";" + num(40 + rnd(8)) + "m";
                break;
            case 1:
            case 2: out += "\x1b[" + num(30 + rnd(8)) + "m"; break;
            case 3: out += "\x1b[" + num(rnd(2)) + ";" + num(30 + rnd(8)) + "m"; break;
            case 4: {
                const int n = 1 + int(rnd(4));
                out += "\x1b[" + num(uint32_t(n)) + "C";
                col += n;
                break;
            }
            default: {
                const int n = 1 + int(rnd(5));
                for (int i = 0; i < n; ++i) out += kBlocks[rnd(sizeof kBlocks - 1)];
                col += n;
            }
            }
        }
        switch (rnd(8)) {
        case 0: out += "\x1b[" + num(1 + rnd(24)) + ";" + num(1 + rnd(80)) + "H"; break;
        case 1:
            out += "\x1b[s\x1b[" + num(1 + rnd(3)) + "A\x1b[" + num(1 + rnd(9)) + "D\xDB\x1b[u\r\n";
            break;
        default: out += "\r\n";
        }
    }
    return out;
}

// A drawing that stores every cell onto the same one: a block, then back.
inline std::string one_cell_art(size_t cells) {
    std::string out;
    out.reserve(cells * 4);
    for (size_t i = 0; i < cells; ++i) out += "\xDB\x1b[D";
    return out;
}

}  // namespace bench
