// The built program ended by a signal at the worst moment of an output: the
// temporary file linked under a fresh name beside OUT, not yet renamed to
// OUT. strace holds the program there (its linkat made to take seconds).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tmux.h"

namespace {

using namespace std::chrono_literals;

bool strace_works() { return std::system("strace -o /dev/null -e trace=none true >/dev/null 2>&1") == 0; }

// The pid of `parent`'s first child, 0 if none yet.
int child_of(int parent) {
    std::ifstream f("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    int child = 0;
    f >> child;
    return child;
}

TEST(RunEndE2E, ASignalBetweenLinkAndRenameLeavesNoStrayName) {
    if (!strace_works()) GTEST_SKIP() << "strace is not installed or may not trace here";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* out;
        const char* magic;  // how OUT starts once replaced
    };
    const Case cases[] = {
        {"--png", {"--png", "out.png", "A.VOR"}, "out.png", "\x89PNG"},
        {"--record", {"--record", "out.gif", "A.VOR"}, "out.gif", "GIF89a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir dir;
        dir.write("A.VOR", "\x1b[1;33;44mHELLO\x1b[0m\r\n");
        dir.write(c.out, "precious");
        const std::set<std::string> names{"A.VOR", c.out};
        const std::string bin = e2e::binary("artshow");
        const pid_t strace = ::fork();
        ASSERT_GE(strace, 0);
        if (strace == 0) {
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            const int log = ::open("log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, 1), ::dup2(log, 2);
            std::vector<const char*> argv{"strace",
                                          "-o",
                                          "/dev/null",
                                          "-e",
                                          "trace=linkat",
                                          "-e",
                                          "inject=linkat:delay_exit=1500000",
                                          "--",
                                          bin.c_str()};
            for (const std::string& a : c.args) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            ::execvp("strace", const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        // The fresh name shows up while linkat is held.
        bool linked = false;
        for (auto end = std::chrono::steady_clock::now() + 20s;
             !linked && std::chrono::steady_clock::now() < end;) {
            for (const std::string& n : test_support::entries(dir.path()))
                linked = linked || n.starts_with(std::string(c.out) + ".");
            if (!linked) std::this_thread::sleep_for(5ms);
        }
        const int program = child_of(strace);
        if (linked && program > 0) ::kill(program, SIGTERM);
        int status = 0;
        ::waitpid(strace, &status, 0);
        ASSERT_TRUE(linked) << dir.read("log");
        // strace ends as the program did.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << " " << dir.read("log");
        std::set<std::string> left = test_support::entries(dir.path());
        left.erase("log");
        EXPECT_EQ(left, names) << "a stray name beside OUT";
        EXPECT_TRUE(dir.read(c.out).starts_with(c.magic)) << "OUT is whole: the step finished first";
    }
}

}  // namespace
