// Drawing speed of the ANSI renderer at speed 0 against libvterm's screen
// layer on the same bytes, and the real-time pacing of speed levels 1 to 4.
// "bare host": key tests that only read memory, as the terminal host's do
// while nothing comes in: the renderer's own cost, the figure to quote (ratio:
// libvterm's time over it). "test host": the headless host the tests run on,
// which stops the renderer for only one key test in 64, as no user's host
// does, and has no terminal to write to: cheaper than any real host, shown
// beside it only.
// "whole program": the built artshow in a pseudo-terminal on all the inputs
// joined, what a user gets (program_bench has the details).
//   render_bench [--no-pacing] [FILE...]
// With no files: the shared corpus and a generated file of a few MB.
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <vterm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "artshow/ansi_renderer.h"
#include "bench/bench_inputs.h"
#include "bench/program_run.h"
#include "host/headless_host.h"

namespace {

using bench::Input;
using bench::time_per_run;
using bench::vterm_once;

int memfd_with(const std::string& bytes) {
    int fd = memfd_create("art", MFD_CLOEXEC);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    return fd;
}

// The least a host can do: key tests that only read memory, as the terminal
// host's do while nothing comes in, and the prompt's key once the drawing is
// done. Shows the renderer's own cost apart from the host's.
class BareHost : public pc::Host {
public:
    explicit BareHost(pc::Machine& m) : m_(m) { pc::shut_key_gate(m, pc::KeyGate::kTillOpened); }
    uint64_t clock = 0;
    bool poll() override {
        pc::shut_key_gate(m_, pc::KeyGate::kTillOpened);
        if (clock > 0 && m_.keys.empty()) pc::push_key(m_, ' ', 0x39);
        return true;
    }
    bool wait_key() override { return poll(); }
    uint64_t now_us() override { return clock; }
    void sleep_until_us(uint64_t t) override {
        clock = std::max(clock, t);
        pc::open_key_gate(m_.key_gate);  // the prompt's key is due
    }
    pc::LocalTime local_time() override { return {}; }
    void bell() override {}
    bool redirected() const override { return false; }

private:
    pc::Machine& m_;
};

struct BareViewer {
    pc::Machine m;
    BareHost host{m};
    artshow::runtime::TextConsole con;
    artshow::video::Video v;
    BareViewer() {
        m.host = &host;
        artshow::runtime::init(con, m);
        con.attr = 0;
        artshow::video::init(v, m, con);
    }
    void render(int fd) {
        lseek(fd, 0, SEEK_SET);
        host.clock = 0;
        pc::shut_key_gate(m, pc::KeyGate::kTillOpened);
        artshow::ansi::render_fd(v, fd, 0, 0);
    }
};

// One machine per file, as the program keeps one for its whole run.
struct Viewer {
    pc::Machine m;
    host::HeadlessHost host{m};
    artshow::runtime::TextConsole con;
    artshow::video::Video v;
    Viewer() {
        host.poll_cost_us = 0;  // the drawing at speed 0 takes no virtual time
        artshow::runtime::init(con, m);
        con.attr = 0;
        artshow::video::init(v, m, con);
    }
    void render(int fd) {
        lseek(fd, 0, SEEK_SET);
        host.pause_ms(1);  // so this key comes in the prompt
        host.key(' ');
        artshow::ansi::render_fd(v, fd, 0, 0);
    }
};

void compare(const std::vector<Input>& inputs) {
    double total_bytes = 0, total_ours = 0, total_bare = 0, total_vterm = 0;
    auto line = [](const std::string& name, double n, double ours, double bare, double theirs) {
        std::printf(
            "%-32s %8.0f bytes  bare host %6.1f MB/s  vterm %5.1f MB/s  ratio %.2f  "
            "(test host, 1 key test in 64: %6.1f MB/s)\n",
            name.c_str(), n, n / bare / 1e6, n / theirs / 1e6, theirs / bare, n / ours / 1e6);
    };
    for (const Input& in : inputs) {
        int fd = memfd_with(in.bytes);
        if (fd < 0) {
            std::perror("memfd_create");
            return;
        }
        auto viewer = std::make_unique<Viewer>();
        auto bare_viewer = std::make_unique<BareViewer>();
        double ours = time_per_run([&] { viewer->render(fd); });
        double bare = time_per_run([&] { bare_viewer->render(fd); });
        double theirs = time_per_run([&] { vterm_once(in.bytes); });
        close(fd);
        const double n = double(in.bytes.size());
        total_bytes += n;
        total_ours += ours;
        total_bare += bare;
        total_vterm += theirs;
        line(in.name, n, ours, bare, theirs);
    }
    line("all", total_bytes, total_ours, total_bare, total_vterm);

    std::string joined;
    for (const Input& in : inputs) joined += bench::drawn_part(in.bytes);
    const bench::Viewing whole = bench::view_file(VORN_BINARY_DIR "/artshow", joined, "No DeLaY", 3);
    const double theirs = time_per_run([&] { vterm_once(joined); });
    const double n = double(joined.size());
    if (whole.ok)
        std::printf(
            "%-32s %8.0f bytes  whole program %6.1f MB/s (artshow in a pseudo-terminal)  "
            "vterm %5.1f MB/s  ratio %.2f\n",
            "all, joined", n, n / whole.seconds / 1e6, n / theirs / 1e6, theirs / whole.seconds);
    else std::printf("whole program: artshow did not run\n");
}

// Real time, no terminal: measures the pacing of the waits for real. A key
// comes once the drawing is done so the prompt lets go after one cycle.
class RealTimeHost : public pc::Host {
public:
    explicit RealTimeHost(pc::Machine& m) : m_(m) {}
    uint64_t key_after_polls = 0;
    uint64_t polls = 0;
    uint64_t prompt_started_us = 0;

    bool poll() override {
        if (++polls > key_after_polls && m_.keys.empty()) pc::push_key(m_, ' ', 0x39);
        return true;
    }
    bool wait_key() override {
        if (m_.keys.empty()) pc::push_key(m_, ' ', 0x39);
        return true;
    }
    uint64_t now_us() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
    }
    void sleep_until_us(uint64_t t) override {
        // The prompt's first 30 ms step marks the end of the drawing.
        if (!prompt_started_us && t >= now_us() + 25'000) prompt_started_us = now_us();
        timespec ts{time_t(t / 1'000'000), long(t % 1'000'000) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
    }
    pc::LocalTime local_time() override { return {}; }
    void bell() override {}
    bool redirected() const override { return true; }

private:
    pc::Machine& m_;
};

void pacing() {
    constexpr int kCells = 2000;
    const std::string bytes(kCells, '\xDB');
    int fd = memfd_with(bytes);
    if (fd < 0) return;
    for (uint8_t level = 1; level <= 4; ++level) {
        lseek(fd, 0, SEEK_SET);
        pc::Machine m;
        RealTimeHost host{m};
        m.host = &host;
        host.key_after_polls = kCells;
        artshow::runtime::TextConsole con;
        artshow::runtime::init(con, m);
        artshow::video::Video v;
        artshow::video::init(v, m, con);
        const uint64_t t0 = host.now_us();
        artshow::ansi::render_fd(v, fd, 0, level);
        const double ms = double(host.prompt_started_us - t0) / 1000;
        const double ideal = double(kCells) * level;
        std::printf("speed %d: %d cells in %8.1f ms, ideal %6.0f ms: %.4f ms per cell (%+.2f%%)\n", level,
                    kCells, ms, ideal, ms / kCells, (ms - ideal) / ideal * 100);
        m.host = nullptr;
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Input> inputs;
    bool with_pacing = true;
    if (argc > 1 && std::string_view(argv[1]) == "--no-pacing") {
        with_pacing = false;
        --argc;
        ++argv;
    }
    auto add_file = [&](const std::filesystem::path& p) {
        Input in{p.filename().string(), {}};
        if (bench::read_file(p, in.bytes)) inputs.push_back(std::move(in));
        else std::fprintf(stderr, "render_bench: cannot read %s\n", p.c_str());
    };
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) add_file(argv[i]);
    } else {
        inputs = bench::shared_corpus(VORN_SOURCE_DIR, "render_bench");
        inputs.push_back({"generated (4 MB)", bench::generated_art(4u << 20)});
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "render_bench: nothing to draw\n");
        return 1;
    }
    compare(inputs);
    if (with_pacing) pacing();
    return 0;
}
