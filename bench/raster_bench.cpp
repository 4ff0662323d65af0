// Frames per second of the VGA rasterizer (what the window draws each frame
// and --png each picture), and `artshow --png` against Debian's ansilove on
// the same files, both run as a user runs them: one process per picture; and
// the CPU share of each program waiting for a key in a window.
//   raster_bench [FILE...]
// With no files: the demo art and, when present, the shared corpus.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/window/rasterizer.h"
#include "pc/bios_video.h"
#include "tests/support/corpus_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A screen of every glyph and attribute, with blinking cells and a cursor, in `mode`.
void fill(pc::Machine& m, uint8_t mode) {
    pc::bios::set_mode(m, mode);
    for (int i = 0; i < m.columns * m.rows; ++i) {
        m.video[2 * i] = uint8_t(i * 7);
        m.video[2 * i + 1] = uint8_t(i * 13);
    }
}

void frames_per_second(uint8_t mode) {
    pc::Machine m;
    fill(m, mode);
    const int columns = m.columns, rows = m.rows;
    host::raster::Image img;
    std::vector<uint8_t> indexed(size_t(host::raster::width_of(host::raster::view_of(m))) *
                                 host::raster::lines_of(host::raster::view_of(m)));
    int frames = 0;
    auto t0 = Clock::now();
    for (; seconds_since(t0) < 1.0; ++frames)
        host::raster::draw(host::raster::view_of(m, host::raster::phase_at_frame(uint64_t(frames))), img);
    const double rgb = frames / seconds_since(t0);
    frames = 0;
    t0 = Clock::now();
    const host::raster::View v = host::raster::view_of(m);
    for (; seconds_since(t0) < 1.0; ++frames)
        host::raster::draw_rows_indexed(v, 0, v.rows, indexed.data(), size_t(host::raster::width_of(v)));
    const double idx = frames / seconds_since(t0);
    std::printf("%3dx%-3d %4dx%-4d  %8.0f frames/s RGB (window)  %8.0f frames/s indexed (PNG)\n", columns,
                rows, img.width, img.height, rgb, idx);
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Seconds per run of `command`: the best of 5 batches of 4.
double time_command(const std::string& command) {
    double best = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 4; ++i)
            if (run(command) != 0) return -1;
        best = std::min(best, seconds_since(t0) / 4);
    }
    return best;
}

// CPU time (utime + stime, seconds) of process `pid` so far.
double cpu_seconds(const std::string& pid) {
    std::ifstream f("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), {});
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::string s((std::istreambuf_iterator<char>(f)), {});
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Each program in a window on a private Xvfb, waiting for a key on its first
// screen: share of one core over 10 s. Xvfb draws in memory; a desktop's
// compositor may cost the program a little more per frame.
void idle_in_window(const std::string& tmp) {
    if (run("command -v Xvfb >/dev/null 2>&1") != 0) {
        std::printf("\nXvfb is not installed: no window idle figures.\n");
        return;
    }
    const std::string dir = tmp + "/art";
    std::filesystem::create_directories(dir);
    std::filesystem::copy(
        VORN_SOURCE_DIR "/demo", dir,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    run("Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >" + quote(tmp + "/display") +
        " 2>/dev/null & echo $! >" + quote(tmp + "/xvfb.pid"));
    std::string display;
    for (int i = 0; i < 100 && display.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display = read_file(tmp + "/display");
    }
    std::printf("\nWaiting for a key in a window (Xvfb, scale 1), share of one core over 10 s:\n");
    for (const char* program : {"formrun", "artshow"}) {
        const std::string pidfile = tmp + "/" + program + ".pid";
        run("cd " + quote(dir) + " && DISPLAY=:" + display + " " + VORN_BINARY_DIR "/" + program +
            " --window --scale 1 >/dev/null 2>&1 & echo $! >" + quote(pidfile));
        const std::string pid = read_file(pidfile);
        std::this_thread::sleep_for(std::chrono::seconds(4));  // past formrun's banner
        const double c0 = cpu_seconds(pid);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double c1 = cpu_seconds(pid);
        std::printf("  %-8s %6.2f %%\n", program,
                    c0 < 0 || c1 < 0 ? -1.0 : 100 * (c1 - c0) / seconds_since(t0));
        run("kill " + pid + " 2>/dev/null");
    }
    run("kill $(cat " + quote(tmp + "/xvfb.pid") + ") 2>/dev/null");
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("Rasterizer, one frame of a full screen (every glyph, attribute, blink, cursor):\n");
    frames_per_second(0x03);  // 80x25
    frames_per_second(0x21);  // 132x60

    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty()) {
        const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
        if (corpus.path.empty()) std::fprintf(stderr, "raster_bench: %s\n", corpus.why_not.c_str());
        for (const std::filesystem::path& dir :
             {std::filesystem::path(VORN_SOURCE_DIR "/demo"), corpus.path}) {
            if (dir.empty()) continue;
            std::error_code ec;
            for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
                std::string lower = e.path().extension().string();
                for (char& c : lower) c = char(std::tolower(uint8_t(c)));
                if (e.is_regular_file() && (lower == ".ans" || lower == ".vor"))
                    files.push_back(e.path().string());
            }
        }
        std::sort(files.begin(), files.end());
    }
    const std::string tmp =
        std::filesystem::temp_directory_path() / ("raster_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    idle_in_window(tmp);
    if (run("command -v ansilove >/dev/null 2>&1") != 0) {
        std::printf("\nansilove is not installed (Debian package ansilove): no comparison.\n");
        std::filesystem::remove_all(tmp);
        return 0;
    }
    const std::string artshow = VORN_BINARY_DIR "/artshow";
    std::printf("\nOne picture per process, ms (best of 5x4 runs), artshow --png against ansilove -o:\n");
    std::printf("%-44s %9s %9s %7s\n", "file", "artshow", "ansilove", "faster");
    int faster = 0, measured = 0;
    double sum_a = 0, sum_b = 0;
    for (const std::string& f : files) {
        const double a =
            time_command(artshow + " --png " + quote(tmp + "/a.png") + " " + quote(f) + " 2>/dev/null");
        const double b =
            time_command("ansilove -q -o " + quote(tmp + "/b.png") + " " + quote(f) + " >/dev/null 2>&1");
        std::string name = std::filesystem::path(f).filename().string();
        if (a < 0 || b < 0) {
            std::printf("%-44s %s\n", name.c_str(), a < 0 ? "artshow failed" : "ansilove failed");
            continue;
        }
        ++measured;
        faster += a < b;
        sum_a += a, sum_b += b;
        std::printf("%-44s %9.2f %9.2f %7s\n", name.c_str(), a * 1e3, b * 1e3, a < b ? "yes" : "NO");
    }
    std::printf("artshow faster on %d of %d files; total %.1f ms against %.1f ms\n", faster, measured,
                sum_a * 1e3, sum_b * 1e3);
    std::filesystem::remove_all(tmp);
    return 0;
}
