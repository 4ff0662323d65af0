#include "cli/run_end.h"

#include <unistd.h>

#include <array>
#include <atomic>

namespace cli::run_end {
namespace {

// The signals that end a run, and the faults. A fault cannot wait: only the
// end signals are held.
struct Signal {
    int number;
    bool fault;
};
constexpr auto kSignals = std::to_array<Signal>({
    {SIGINT, false},
    {SIGTERM, false},
    {SIGHUP, false},
    {SIGQUIT, false},
    {SIGPIPE, false},
    {SIGSEGV, true},
    {SIGBUS, true},
    {SIGFPE, true},
    {SIGILL, true},
    {SIGABRT, true},
});
static_assert(kSignals.size() == 10 && kSignals.back().fault, "a signal is missing");

struct Slot {
    std::atomic<Cleanup> fn{nullptr};
    void* volatile data = nullptr;
};
static_assert(std::atomic<Cleanup>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// What the handlers read.
struct State {
    std::array<Slot, 8> slots;  // the terminal, and each named temporary file of the moment
    int users = 0;              // cleanups registered plus holds alive: the handlers are in place
    std::array<struct sigaction, kSignals.size()> found{};  // the dispositions put back after
    std::atomic<int> holds{0};
    std::atomic<int> ending{0};           // the signal whose cleanups run, once
    volatile sig_atomic_t pending = 0;    // an end signal that came while held
    volatile sig_atomic_t stop_code = 0;  // set by stop()
};
State g;

bool is_fault(int sig) {
    for (const Signal& s : kSignals)
        if (s.number == sig) return s.fault;
    return false;
}

sigset_t end_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const Signal& s : kSignals)
        if (!s.fault) sigaddset(&set, s.number);
    return set;
}

// The default action of `sig`, now. Async-signal-safe.
[[noreturn]] void die_now(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);  // pending while a handler of it runs, delivered once unblocked
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    _exit(128 + sig);  // a signal whose default action is no end
}

void on_signal(int sig) {
    if (!is_fault(sig)) {
        // Set before the holds are read: a hold that ends meanwhile sees it.
        g.pending = sig;
        if (g.holds.load() > 0) return;  // held on another thread, which ends the run once its step is done
    }
    die_of(sig);
}

// Called with the end signals blocked on this thread.
void use() {
    if (g.users++ > 0) return;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sa.sa_mask = end_signals();  // a second end signal waits out the cleanups
    for (size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i].number, nullptr, &g.found[i]);
        if (g.found[i].sa_handler != SIG_IGN) sigaction(kSignals[i].number, &sa, nullptr);
    }
}

void unuse() {
    if (--g.users > 0) return;
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i].number, &g.found[i], nullptr);
}

}  // namespace

int add(Cleanup fn, void* data) {
    Hold hold;
    for (size_t i = 0; i < g.slots.size(); ++i) {
        Slot& s = g.slots[i];
        if (s.fn.load() != nullptr) continue;
        s.data = data;
        s.fn.store(fn);
        use();
        return int(i);
    }
    return -1;
}

void remove(int slot) {
    if (slot < 0 || size_t(slot) >= g.slots.size()) return;
    Hold hold;
    if (g.slots[size_t(slot)].fn.exchange(nullptr) != nullptr) unuse();
}

Hold::Hold() {
    const sigset_t set = end_signals();
    pthread_sigmask(SIG_BLOCK, &set, &mask_);
    g.holds.fetch_add(1);
    use();
}

Hold::~Hold() {
    g.holds.fetch_sub(1);
    if (const int sig = g.pending; sig != 0) die_of(sig);
    unuse();
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
}

void die_of(int sig) {
    // No end signal may cut into the cleanups on this thread (outside a handler, from the X error handlers).
    const sigset_t ends = end_signals();
    sigprocmask(SIG_BLOCK, &ends, nullptr);
    int none = 0;
    if (g.ending.compare_exchange_strong(none, sig)) {
        for (size_t i = g.slots.size(); i-- > 0;)
            if (const Cleanup fn = g.slots[i].fn.exchange(nullptr)) fn(g.slots[i].data);
    } else if (!is_fault(sig)) {
        // Another thread is ending the run.
        for (;;) pause();
    }
    die_now(sig);  // a fault in a cleanup ends it at once
}

void stop(int code) { g.stop_code = code; }

int stopped() { return g.stop_code; }

}  // namespace cli::run_end
