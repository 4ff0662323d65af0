// How a run ends: every cleanup registered runs, then the run dies of the
// signal; a signal waits out a held step, on whichever thread it lands; and
// once nothing is registered the dispositions found are back.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "cli/output_file.h"
#include "cli/run_end.h"
#include "tests/support/support.h"

namespace {

namespace output_file = cli::output_file;
namespace run_end = cli::run_end;

// `body` in a child process, which reports on `out` (its write end) as it
// goes. What it wrote, and how it ended: its exit code, or 128 + the signal.
struct Ended {
    std::string said;
    int status = -1;
};
Ended in_child(const std::function<void(int out)>& body) {
    int p[2];
    if (::pipe(p) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        ::alarm(10);  // a child that hangs fails, as SIGALRM
        body(p[1]);
        ::_exit(0);
    }
    ::close(p[1]);
    Ended e;
    char buf[256];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) e.said.append(buf, size_t(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return e;
}

void say(int out, const char* what) {
    if (::write(out, what, std::strlen(what)) < 0) ::_exit(99);
}

int g_out = -1;  // where the cleanups and handlers of a child say they ran
void say_back(void*) { say(g_out, "back;"); }
// The same, and a signal (*sig) amid the cleanups.
void say_back_amid(void* sig) {
    say(g_out, "back;");
    ::raise(*static_cast<const int*>(sig));
}

TEST(RunEnd, EveryWayOutRunsTheCleanupsAndEndsAsItsSignal) {
    struct Case {
        const char* what;
        int sig;  // the run ends of it
        std::function<void()> end;
        int amid = 0;  // a signal raised amid the cleanups
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, [] { ::kill(::getpid(), SIGTERM); }},
        {"SIGQUIT", SIGQUIT, [] { ::kill(::getpid(), SIGQUIT); }},
        {"a lost window: a hangup, whatever its disposition", SIGHUP, [] { run_end::die_of(SIGHUP); }},
        {"a lost window, SIGTERM amid the cleanups", SIGHUP, [] { run_end::die_of(SIGHUP); }, SIGTERM},
        {"a fault: abort()", SIGABRT, [] { std::abort(); }},
        {"a fault: a page that may not be written", SIGSEGV,
         [] {
             void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         }},
        // A fault in a cleanup ends the run of it at once.
        {"SIGTERM, SIGSEGV amid the cleanups", SIGSEGV, [] { ::kill(::getpid(), SIGTERM); }, SIGSEGV},
        {"SIGTERM, SIGBUS amid the cleanups", SIGBUS, [] { ::kill(::getpid(), SIGTERM); }, SIGBUS},
        {"SIGTERM, SIGFPE amid the cleanups", SIGFPE, [] { ::kill(::getpid(), SIGTERM); }, SIGFPE},
        {"SIGTERM, SIGILL amid the cleanups", SIGILL, [] { ::kill(::getpid(), SIGTERM); }, SIGILL},
        {"SIGTERM, SIGABRT amid the cleanups", SIGABRT, [] { ::kill(::getpid(), SIGTERM); }, SIGABRT},
    };
    for (const Case& c : cases) {
        test_support::TempDir dir;
        const Ended e = in_child([&](int out) {
            std::signal(SIGHUP, SIG_IGN);  // an end the host asks for comes whatever the disposition
            g_out = out;
            // The terminal given back, say.
            if (c.amid) run_end::add(say_back_amid, const_cast<int*>(&c.amid));
            else run_end::add(say_back, nullptr);
            output_file::use_named_temp_files(true);
            output_file::File f;
            if (!output_file::open(f, dir.path("out.png").string()).empty()) ::_exit(1);
            c.end();
            say(out, "lived on");
        });
        EXPECT_EQ(e.said, "back;") << c.what;
        EXPECT_EQ(e.status, 128 + c.sig) << c.what;
        EXPECT_EQ(test_support::entries(dir.path()), std::set<std::string>{}) << c.what;
    }
}

TEST(RunEnd, AnEndSignalWaitsForTheHeldStepWhereverItLands) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        for (const bool other_thread : {false, true}) {
            const Ended e = in_child([&, sig](int out) {
                g_out = out;
                run_end::add(say_back, nullptr);
                {
                    run_end::Hold hold;
                    if (other_thread) {
                        // A thread that blocks nothing takes a signal sent to the process.
                        std::thread t([sig] {
                            sigset_t none;
                            sigemptyset(&none);
                            pthread_sigmask(SIG_SETMASK, &none, nullptr);
                            ::kill(::getpid(), sig);
                            for (;;) ::pause();
                        });
                        t.detach();
                    } else {
                        ::kill(::getpid(), sig);
                    }
                    ::usleep(20'000);
                    say(out, "step done;");
                }
                say(out, "lived on");
            });
            const std::string what = std::string(strsignal(sig)) +
                                     (other_thread ? ", on another thread" : ", on the holding thread");
            EXPECT_EQ(e.said, "step done;back;") << what;
            EXPECT_EQ(e.status, 128 + sig) << what;
        }
}

void caller_handler(int) {
    say(g_out, "the caller's;");
    ::_exit(77);
}

// While something is registered the caller's handler is not called; once
// nothing is, what the caller had is back: its handler, and SIGHUP ignored.
TEST(RunEnd, TheDispositionsFoundAreBackOnceNothingIsRegistered) {
    struct Case {
        const char* what;
        std::function<void(const test_support::TempDir&)> before;
    };
    const auto put = [](const std::string& path, bool keep) {
        output_file::File f;
        if (!output_file::open(f, path).empty()) ::_exit(1);
        if (keep) output_file::commit(f);
    };
    const Case cases[] = {
        {"a named temporary file committed", [&](auto& d) { put(d.path("a.png").string(), true); }},
        {"a named temporary file discarded", [&](auto& d) { put(d.path("a.png").string(), false); }},
        {"two in turn",
         [&](auto& d) { put(d.path("a.png").string(), true), put(d.path("b.png").string(), true); }},
        {"two at once",
         [](auto& d) {
             output_file::File a, b;
             if (!output_file::open(a, d.path("a.png").string()).empty() ||
                 !output_file::open(b, d.path("b.png").string()).empty())
                 ::_exit(1);
             output_file::commit(b);
         }},
        {"a held step", [](auto&) { run_end::Hold hold; }},
    };
    for (const Case& c : cases) {
        test_support::TempDir dir;
        const Ended e = in_child([&](int out) {
            g_out = out;
            std::signal(SIGTERM, caller_handler);
            std::signal(SIGHUP, SIG_IGN);
            output_file::use_named_temp_files(true);
            c.before(dir);
            ::kill(::getpid(), SIGHUP);
            ::kill(::getpid(), SIGTERM);
            say(out, "lived on");
        });
        EXPECT_EQ(e.said, "the caller's;") << "after " << c.what;
        EXPECT_EQ(e.status, 77) << "after " << c.what;
    }
    // And meanwhile it is not.
    const Ended e = in_child([&](int out) {
        g_out = out;
        std::signal(SIGTERM, caller_handler);
        run_end::add(say_back, nullptr);
        ::kill(::getpid(), SIGTERM);
    });
    EXPECT_EQ(e.said, "back;");
    EXPECT_EQ(e.status, 128 + SIGTERM);
}

}  // namespace
