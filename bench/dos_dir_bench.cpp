// Directories at scale: the DOS view of a large directory in process, and the
// built programs beside many files, each under a pseudo-terminal of its own:
// FORMRUN's start (discovery) beside many empty scripts, ARTSHOW's Enter to
// the finished drawing of a 10 KB file at speed 0, and the peak memory of each.
// Usage: dos_dir_bench [files] [scripts] [bin_dir]   (default 100000 3000, the build)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "pc/dos_dir.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

std::string name_of(int i, bool long_names) {
    char buf[64];
    if (long_names) std::snprintf(buf, sizeof buf, "artwork number %d.ansi", i);
    else std::snprintf(buf, sizeof buf, "f%07d.dat", i);
    return buf;
}

// A fresh directory holding `files` empty files; entered.
fs::path make_dir(int files, bool long_names) {
    char tmpl[] = "/tmp/dosdir-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    fs::current_path(tmpl);
    for (int i = 0; i < files; ++i) {
        int fd = ::open(name_of(i, long_names).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) ::close(fd);
    }
    return tmpl;
}

// Listings of a directory changed within 100 ms are not kept (file times are
// coarse); a user's art directory is older than that.
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

long self_status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// The peak starts again from what is resident now (the bench itself), so
// that the figure is the listing's.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void in_process(int files, bool long_names) {
    fs::path old = fs::current_path();
    fs::path dir = make_dir(files, long_names);
    let_settle();

    reset_peak();
    const long before = self_status_kb("VmRSS:");
    auto t0 = clock_type::now();
    pc::dos::Search s;
    pc::dos::Entry e;
    size_t n = 0;
    std::string last;
    for (auto err = pc::dos::find_first(s, "*.*", 0, e); err == pc::dos::Error::None;
         err = pc::dos::find_next(s, e)) {
        ++n;
        last = e.name;
    }
    double listing = ms_since(t0);
    const long peak = self_status_kb("VmHWM:");
    s = pc::dos::Search{};
    const long kept = self_status_kb("VmRSS:");  // the listing, kept while the directory is unchanged

    constexpr int kResolves = 1000;
    pc::dos::Resolved r;
    t0 = clock_type::now();
    for (int i = 0; i < kResolves; ++i) pc::dos::resolve(last, true, r);
    double resolve = ms_since(t0) / kResolves;

    std::ofstream("new file.txt") << "x";  // the directory changes: listed once more
    t0 = clock_type::now();
    pc::dos::resolve(last, true, r);
    double relist = ms_since(t0);

    std::printf(
        "  %-22s %7d files: find *.* %8.2f ms (%zu found)  resolve %.4f ms  after a change %.2f ms"
        "  peak RSS %.1f MB, %.1f MB resident with the listing kept (%.0f B an entry)\n",
        long_names ? "long names (aliases)" : "8.3 names", files, listing, n, resolve, relist,
        double(peak) / 1024, double(kept) / 1024, double(kept - before) * 1024 / files);
    fs::current_path(old);
    fs::remove_all(dir);
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::string out;

    bool start(const std::string& program) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid < 0) return false;
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }
    // Reads what arrives for up to `ms`; false at the end of the output.
    bool read_for(int ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[65536];
        ssize_t k = ::read(fd, buf, sizeof buf);
        if (k <= 0) return false;
        out.append(buf, size_t(k));
        return true;
    }
    void wait_quiet(int quiet_ms, int limit_ms) {
        auto t0 = clock_type::now();
        while (ms_since(t0) < limit_ms) {
            size_t before = out.size();
            if (!read_for(quiet_ms)) return;
            if (out.size() == before) return;
        }
    }
    bool wait_for(std::string_view text, size_t from, int limit_ms) {
        auto t0 = clock_type::now();
        while (ms_since(t0) < limit_ms) {
            if (out.find(text, from) != std::string::npos) return true;
            if (!read_for(10)) return out.find(text, from) != std::string::npos;
        }
        return false;
    }
    void send(std::string_view keys) const { (void)!::write(fd, keys.data(), keys.size()); }
    // Peak resident memory of the program so far, in KB (VmHWM: the program
    // after its exec, not the fork it came from).
    long peak_kb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }
    // Waits for the end; its run time from `t0`.
    double finish(clock_type::time_point t0) {
        while (read_for(50)) {
        }
        int st = 0;
        waitpid(pid, &st, 0);
        double ms = ms_since(t0);
        ::close(fd);
        return ms;
    }
};

void formrun_start(const std::string& bin, int scripts) {
    fs::path old = fs::current_path();
    fs::path dir = make_dir(0, false);
    for (int i = 0; i < scripts; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "S%07d.VRN", i);
        std::ofstream{n};
    }
    let_settle();
    // Every script is empty: after discovery the program says so and ends.
    Child c;
    auto t0 = clock_type::now();
    if (!c.start(bin + "/formrun")) return;
    double run = c.finish(t0);

    // With one real script after them it stays in its banner, where its peak is read.
    std::ofstream("Z.VRN") << "Title\r\nOUTFILE:NUL\r\n";
    Child m;
    if (!m.start(bin + "/formrun")) return;
    m.wait_quiet(500, 60'000);
    long peak = m.peak_kb();
    m.send("\x1b");
    m.finish(t0);
    std::printf("  formrun  %7d empty scripts: start to exit %9.1f ms   peak RSS %5.1f MB\n", scripts, run,
                double(peak) / 1024);
    fs::current_path(old);
    fs::remove_all(dir);
}

std::string ten_kb_art() {
    std::string a = "\x1b[0m\x1b[2J";
    for (int row = 0; a.size() < 10 * 1024; ++row) {
        for (int col = 0; col < 79; ++col) {
            if (col % 8 == 0) a += "\x1b[" + std::to_string(30 + (row + col / 8) % 8) + "m";
            a += char("\xB0\xB1\xB2\xDB"[(row + col) % 4]);
        }
        a += "\r\n";
    }
    a.resize(10 * 1024);
    return a;
}

void artshow_enter(const std::string& bin, int files, bool long_names) {
    fs::path old = fs::current_path();
    fs::path dir = make_dir(files, long_names);
    std::ofstream("A.VOR", std::ios::binary) << ten_kb_art();
    let_settle();
    Child c;
    if (!c.start(bin + "/artshow")) return;
    c.wait_quiet(400, 60'000);  // the main screen is up
    c.send("\x1b[C");           // speed 0, "No DeLaY"
    c.wait_quiet(200, 5'000);
    size_t from = c.out.size();
    auto t0 = clock_type::now();
    c.send("\r");
    bool drawn = c.wait_for("Continue", from, 60'000);
    double enter = ms_since(t0);
    const size_t drawn_bytes = c.out.size() - from;
    c.send(" ");
    c.wait_quiet(200, 5'000);
    long peak = c.peak_kb();
    c.send("\x1b");
    c.finish(t0);
    std::printf(
        "  artshow  %7d files%s: Enter to finished drawing %7.1f ms (%zu bytes out)%s   peak RSS %5.1f MB\n",
        files, long_names ? " (long names)" : "", enter, drawn_bytes, drawn ? "" : " (prompt not seen)",
        double(peak) / 1024);
    fs::current_path(old);
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 100'000;
    int scripts = argc > 2 ? std::atoi(argv[2]) : 3000;
    std::string bin = argc > 3 ? argv[3] : VORN_BINARY_DIR;

    std::printf("DOS view of a directory, in process (listing kept while the directory is unchanged)\n");
    // Each in a process of its own, so that one's heap does not count in the other's figures.
    for (bool long_names : {false, true}) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            in_process(files, long_names);
            std::fflush(stdout);
            _exit(0);
        }
        int st = 0;
        if (pid > 0) waitpid(pid, &st, 0);
    }

    std::printf("built programs under a pseudo-terminal (%s)\n", bin.c_str());
    for (int n : {0, scripts, 10 * scripts}) formrun_start(bin, n);
    for (int n : {10, 10'000, files}) artshow_enter(bin, n, false);
    artshow_enter(bin, files, true);
    return 0;
}
