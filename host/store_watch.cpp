#include "host/store_watch.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace pc::store_watch {
namespace {

// Read by the fault handler, so kept in lock-free atomics.
std::atomic<uintptr_t> g_begin{0}, g_end{0};
std::atomic<bool> g_armed{false}, g_stored{false};

void allow_writes() {
    const uintptr_t b = g_begin.load(), e = g_end.load();
    if (b != 0) mprotect(reinterpret_cast<void*>(b), e - b, PROT_READ | PROT_WRITE);
}

struct sigaction g_next {};  // the handler for every other fault

void install();

// A store into watched memory: allowed, noted, and it goes through on return.
// Any other fault goes to the handler before this one (it repeats on return).
// A SIGSEGV sent by a process (kill, sigqueue, raise) repeats nothing: it is
// raised again at once under the handler before this one, which usually ends
// the program; should that handler return, the watch takes its place again.
void on_fault(int, siginfo_t* info, void*) {
    if (!info || info->si_code <= 0) {
        const int saved_errno = errno;
        sigaction(SIGSEGV, &g_next, nullptr);
        raise(SIGSEGV);  // delivered before raise returns: this handler does not defer it
        install();
        errno = saved_errno;
        return;
    }
    const auto a = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t b = g_begin.load();
    if (b != 0 && a >= b && a < g_end.load()) {
        // mprotect is a plain system call, safe here although POSIX does not list it.
        if (g_armed.exchange(false)) g_stored.store(true);
        allow_writes();
        return;
    }
    sigaction(SIGSEGV, &g_next, nullptr);
}

// In front of whatever handles faults now, unless already there.
void install() {
    struct sigaction now {};
    sigaction(SIGSEGV, nullptr, &now);
    if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_fault) return;
    struct sigaction sa {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &g_next);
}

}  // namespace

// ThreadSanitizer defers signal handlers, so a watched store would fault for ever.
#if defined(__SANITIZE_THREAD__)
constexpr bool kCanWatch = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kCanWatch = false;
#else
constexpr bool kCanWatch = true;
#endif
#else
constexpr bool kCanWatch = true;
#endif

bool arm(Machine& m) {
    const auto b = reinterpret_cast<uintptr_t>(m.video.data());
    if (!kCanWatch || b % 4096 != 0) return false;
    install();
    if (g_armed.load() && g_begin.load() == b) return true;
    disarm();
    g_begin.store(b);
    g_end.store(b + m.video.size());
    g_stored.store(false);
    g_armed.store(true);
    if (mprotect(m.video.data(), m.video.size(), PROT_READ) != 0) {
        g_armed.store(false);
        g_begin.store(0);
        return false;
    }
    return true;
}

// A plain load first: hosts ask on every key test, and most find nothing.
bool take() { return g_stored.load(std::memory_order_relaxed) && g_stored.exchange(false); }

void disarm() {
    if (g_armed.exchange(false)) allow_writes();
    g_stored.store(false);
    g_begin.store(0);
}

}  // namespace pc::store_watch
