// How much CPU a program costs while it sits waiting for a key, and how soon
// its first frame shows. Runs it in tmux from a temp dir holding one small
// script (so FORMRUN's menu comes up), then samples its CPU time.
//   idle_bench [--seconds N] [--wait-for TEXT] [program [args...]]
// Default: formrun, measured once its menu shows the script's title;
// otherwise once the screen has stood still for a second.
//   idle_bench --draw      full-speed drawing on the same host, for comparison
// Prints figures; asserts nothing.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/tmux.h"

namespace {

// utime + stime of a process, in clock ticks (fields 14 and 15 of stat).
long long cpu_ticks(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

bool blank(const e2e::Screen& s) {
    for (const e2e::Cell& c : s.cells)
        if (c.ch != " ") return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    int i = 1;
    std::string wait_text;
    if (i < argc && std::string(argv[i]) == "--draw") {
        e2e::TempDir dir;
        e2e::Tmux t;
        if (!e2e::Tmux::available() ||
            !t.start(e2e::shell_quote(e2e::binary("idle_probe")) + " draw", dir.path()) ||
            !t.wait_for("drawn ", 60'000)) {
            std::fprintf(stderr, "idle_bench: the drawing probe did not finish\n");
            return 1;
        }
        std::string row = t.capture().row_text(4);
        std::printf("%s\n", row.substr(0, row.find_last_not_of(' ') + 1).c_str());
        return 0;
    }
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::string(argv[i]) == "--seconds") seconds = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--wait-for") wait_text = argv[i + 1];
    }
    std::string command;
    if (i < argc) {
        // The program runs in the temp dir: a relative path must still find it.
        char* full = realpath(argv[i], nullptr);
        command = e2e::shell_quote(full ? full : argv[i]);
        std::free(full);
        for (++i; i < argc; ++i) command += " " + e2e::shell_quote(argv[i]);
    } else {
        command = e2e::shell_quote(e2e::binary("formrun"));
        if (wait_text.empty()) wait_text = "Idle benchmark";  // the menu entry of the script below
    }
    if (!e2e::Tmux::available()) {
        std::fprintf(stderr, "idle_bench: tmux is not installed\n");
        return 1;
    }

    e2e::TempDir dir;
    dir.write("BENCH.VRN", "Idle benchmark\r\nOUTFILE:BENCH.TXT\r\nDISPLAY:Hello\r\nEND:\r\n");
    e2e::Tmux t;
    const auto started = std::chrono::steady_clock::now();
    if (!t.start(command, dir.path())) {
        std::fprintf(stderr, "idle_bench: cannot start %s in tmux\n", command.c_str());
        return 1;
    }
    if (!t.wait_for([](const e2e::Screen& s) { return !blank(s); }, 10'000)) {
        std::fprintf(stderr, "idle_bench: nothing shown within 10 s\n");
        return 1;
    }
    const auto first = std::chrono::steady_clock::now();
    const int pid = t.program_pid();
    if (pid <= 0 || t.exit_code()) {
        std::fprintf(stderr, "idle_bench: the program is not running\n%s", t.capture().text().c_str());
        return 1;
    }
    // Start-up may animate (FORMRUN's banner): measure only the waiting.
    if (!wait_text.empty() && !t.wait_for(wait_text, 30'000)) {
        std::fprintf(stderr, "idle_bench: \"%s\" never showed\n%s", wait_text.c_str(),
                     t.capture().text().c_str());
        return 1;
    }
    std::string last = t.capture().text();
    auto still_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - still_since < std::chrono::seconds(1)) {
        if (std::chrono::steady_clock::now() - first > std::chrono::seconds(30)) {
            std::fprintf(stderr, "idle_bench: the screen never stood still\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string now = t.capture().text();
        if (now != last) {
            last = now;
            still_since = std::chrono::steady_clock::now();
        }
    }
    const auto settled = still_since;
    const long long before = cpu_ticks(pid);
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = cpu_ticks(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "idle_bench: the program ended while measured\n");
        return 1;
    }
    const double cpu = double(after - before) / double(sysconf(_SC_CLK_TCK));
    std::printf("%s\n", command.c_str());
    std::printf("cpu %.2f%% of one core over %d s\n", 100.0 * cpu / wall, seconds);
    const auto ms = [&](auto at) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(at - started).count());
    };
    std::printf("first frame after %lld ms\n", ms(first));
    std::printf("screen still (waiting for a key) after %lld ms\n", ms(settled));
    return 0;
}
