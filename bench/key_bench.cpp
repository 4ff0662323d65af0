// How soon the built programs answer a key, as a user at a terminal feels it,
// and what a key a second costs them. Each case runs its program in a
// pseudo-terminal of its own (80x25) in a scratch copy of demo/, types keys
// after random pauses and times each from the write to the first byte of the
// answer (at artshow's "Press Any Key" prompt, which repaints on its own, to
// the first bytes of the main screen). Then one key a second for a while, and
// the program's CPU time (utime + stime) over the wall time.
//   key_bench [--keys N] [--seconds S] [case...]
// Cases: main (artshow, Tab), prompt (artshow at "Press Any Key"), menu
// (formrun, Down), editor (formrun, typing into a question field).
// Prints figures; asserts nothing. The slowest keys matter, not the median.
// Beside each key's figure: how long the program's threads waited in the run
// queue meanwhile (/proc/PID/task/*/schedstat, second field, read before the
// key and after its answer): on a busy machine a slow key is mostly that wait,
// the scheduler's and not the program's.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pty_spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

double since_s(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Case {
    std::string_view name, program;
    std::string_view ready;     // shown once it waits for the keys measured
    std::string_view setup[3];  // keys, each followed by its marker, to get there
    std::string_view keys[2];   // typed in turn
    bool at_prompt;             // each key leaves the prompt: draw again first
};

constexpr std::string_view kDown = "\x1b[B", kRight = "\x1b[C";
constexpr auto kCases = std::to_array<Case>({
    {"main", "artshow", "FaSt", {}, {"\t", "\t"}, false},
    // No delay per character, so that each visit to the prompt is quick.
    {"prompt", "artshow", "FaSt", {kRight, "No DeLaY"}, {" ", " "}, true},
    {"menu", "formrun", "Application", {}, {kDown, kDown}, false},
    {"editor", "formrun", "Application", {"\r", "Board name"}, {"a", "\x7f"}, false},
});
static_assert(kCases.size() == 4);

// utime + stime of a process in seconds (fields 14 and 15 of its stat).
double cpu_s(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::atoll(field.c_str());
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The time the process's threads have waited in the run queue, in ms.
double run_queue_ms(pid_t pid) {
    std::error_code ec;
    unsigned long long ns = 0;
    bool any = false;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(task.path() / "schedstat");
        unsigned long long on_cpu = 0, waiting = 0;
        if (f >> on_cpu >> waiting) ns += waiting, any = true;
    }
    return any ? double(ns) / 1e6 : -1;
}

class Run {
public:
    bool start(const std::string& program, const std::string& dir) {
        return bench::spawn_in_pty(program, dir, master_, pid_);
    }
    ~Run() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) read_for(0.01);
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    pid_t pid() const { return pid_; }

    // Reads for `seconds`, or until `want` has come (then true).
    bool read_for(double seconds, std::string_view want = {}) {
        const auto t0 = Clock::now();
        for (double left = seconds; left > 0; left = seconds - since_s(t0)) {
            if (wait_readable(left) && take() && !want.empty() && seen_.find(want) != std::string::npos)
                return true;
        }
        return false;
    }
    // Seconds until the first byte, or until `want` shows (empty: any byte); -1 after `limit_s`.
    double answer_after(std::string_view key, std::string_view want, double limit_s = 5) {
        seen_.clear();
        type(key);
        const auto t0 = Clock::now();
        while (since_s(t0) < limit_s) {
            if (!wait_readable(limit_s - since_s(t0)) || !take()) continue;
            if (want.empty() || seen_.find(want) != std::string::npos) return since_s(t0);
        }
        return -1;
    }
    void type(std::string_view keys) {
        if (::write(master_, keys.data(), keys.size()) != ssize_t(keys.size())) {
        }
    }
    void forget() { seen_.clear(); }

private:
    bool wait_readable(double seconds) {
        pollfd pfd{master_, POLLIN, 0};
        return ::poll(&pfd, 1, std::max(0, int(seconds * 1000))) > 0;
    }
    bool take() {
        char buf[65536];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        seen_.append(buf, size_t(n));
        if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - 4096);
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};

class Scratch {
public:
    Scratch() {
        char tmpl[] = "/tmp/key_bench.XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
        std::error_code ec;
        if (!path_.empty()) std::filesystem::copy(VORN_SOURCE_DIR "/demo", path_, ec);
        if (ec) path_.clear();
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

constexpr std::string_view kPrompt = "Press Any Key", kMainScreen = "DeLaY";

// Up to the state the case measures in; false when it never got there.
bool get_ready(Run& run, const Case& c) {
    if (!run.read_for(15, c.ready)) return false;
    for (size_t i = 0; i + 1 < std::size(c.setup) && !c.setup[i].empty(); i += 2) {
        run.forget();
        run.type(c.setup[i]);
        if (!run.read_for(5, c.setup[i + 1])) return false;
    }
    run.read_for(0.5);
    return true;
}

// At the prompt: Enter on the file draws it; the prompt is the state measured.
bool to_prompt(Run& run) {
    run.forget();
    run.type("\r");
    return run.read_for(30, kPrompt);
}

struct Key {
    double ms;       // from the key to its answer
    double wait_ms;  // of that, the program's threads in the run queue (-1: not known)
    bool operator<(const Key& o) const { return ms < o.ms; }
};

struct Figures {
    std::vector<Key> keys;
    double cpu_share = -1;
    double wait_ms = -1;  // in the run queue while the CPU share was measured
    bool ok = false;
};

Figures measure(const Case& c, int keys, double seconds, std::mt19937& rng) {
    Figures f;
    Scratch dir;
    Run run;
    if (dir.path().empty() || !run.start(VORN_BINARY_DIR "/" + std::string(c.program), dir.path()) ||
        !get_ready(run, c)) {
        std::fprintf(stderr, "key_bench: %s did not come up\n", std::string(c.name).c_str());
        return f;
    }
    std::uniform_real_distribution<double> pause(0.05, 2.0);
    for (int i = 0; i < keys; ++i) {
        if (c.at_prompt && !to_prompt(run)) return f;
        run.read_for(pause(rng));
        const double wait0 = run_queue_ms(run.pid());
        const double s = run.answer_after(c.keys[i % 2], c.at_prompt ? kMainScreen : std::string_view{});
        const double wait1 = run_queue_ms(run.pid());
        if (s < 0) {
            std::fprintf(stderr, "key_bench: %s: no answer to key %d\n", std::string(c.name).c_str(), i + 1);
            return f;
        }
        f.keys.push_back({s * 1000, wait0 >= 0 && wait1 >= 0 ? wait1 - wait0 : -1});
    }
    // CPU: one key a second, or (at the prompt) only waiting there.
    if (c.at_prompt && !to_prompt(run)) return f;
    run.read_for(1.0);
    const double cpu0 = cpu_s(run.pid()), wait0 = run_queue_ms(run.pid());
    const auto t0 = Clock::now();
    for (int i = 0; since_s(t0) < seconds; ++i) {
        if (!c.at_prompt) run.type(c.keys[i % 2]);
        run.read_for(std::min(1.0, seconds - since_s(t0)));
    }
    const double cpu1 = cpu_s(run.pid()), wait1 = run_queue_ms(run.pid());
    if (cpu0 >= 0 && cpu1 >= 0) f.cpu_share = (cpu1 - cpu0) / since_s(t0);
    if (wait0 >= 0 && wait1 >= 0) f.wait_ms = wait1 - wait0;
    f.ok = true;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int keys = 100;
    double seconds = 10;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keys" && i + 1 < argc) keys = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
        else names.push_back(a);
    }
    std::mt19937 rng(1);
    int failed = 0;
    for (const Case& c : kCases) {
        if (!names.empty() && std::find(names.begin(), names.end(), c.name) == names.end()) continue;
        Figures f = measure(c, keys, seconds, rng);
        if (!f.ok) {
            ++failed;
            continue;
        }
        std::sort(f.keys.begin(), f.keys.end());
        const auto at = [&](double q) {
            return f.keys[std::min(f.keys.size() - 1, size_t(q * double(f.keys.size())))];
        };
        // "12.3 ms (run queue 9.8)": the key's time and the program's wait in it.
        const auto shown = [](const Key& k) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%6.1f ms (run queue %5.1f)", k.ms, k.wait_ms);
            return std::string(buf);
        };
        size_t late = 0, late_by_waiting = 0;
        for (const Key& k : f.keys)
            if (k.ms > 20) ++late, late_by_waiting += k.ms - std::max(0.0, k.wait_ms) <= 20;
        std::printf(
            "%-7s %-8s %3zu keys: median %s  p99 %s  max %s  late (>20 ms) %zu, %zu of them within 20 ms "
            "but for the run queue;  cpu %.2f%% of a core %s (run queue %.1f ms)\n",
            std::string(c.name).c_str(), std::string(c.program).c_str(), f.keys.size(),
            shown(at(0.5)).c_str(), shown(at(0.99)).c_str(), shown(f.keys.back()).c_str(), late,
            late_by_waiting, 100 * f.cpu_share, c.at_prompt ? "waiting at the prompt" : "at one key a second",
            f.wait_ms);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
