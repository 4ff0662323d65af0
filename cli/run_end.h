// Every way a run ends, in one place. Whatever ends it (an end signal, a
// fault, the window lost), what its parts registered is undone first: the
// terminal given back, a named temporary file removed. A signal then ends
// the process as that signal itself would, so the caller sees 128 + N; a
// host that ends the run of its own accord (Ctrl-C under the notice, the
// window closed) leaves here the code main returns.
//
// One state record per process (in run_end.cpp), which the signal handlers
// read without locks; add, remove and Hold are for one thread at a time.
// The handlers are in place while anything is registered or held, and the
// dispositions found are put back after; a signal the caller ignores stays
// ignored. They never call another handler.
#pragma once

#include <csignal>

#include "cli/exit_codes.h"

namespace cli::run_end {

// Undoes one thing. It may run in a signal handler: async-signal-safe calls only.
using Cleanup = void (*)(void* data);

// Registers fn(data) to run however the run ends from now on. The slot to
// give to remove(), or -1 when the table is full.
int add(Cleanup fn, void* data);
// The cleanup is done with (or done by its owner). -1 is no slot.
void remove(int slot);

// While one lives, the end signals wait: a step that must not be cut in two
// (a file taking its name, the terminal taken or given back) finishes, then
// the run ends of the signal.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    sigset_t mask_;  // the thread's signal mask before
};

// Runs the cleanups and ends the process of `sig` (its default action),
// whatever the disposition the caller left for it.
[[noreturn]] void die_of(int sig);

// A host ends the run: its key tests answer that no key can come, and main
// returns `code` once it has closed the host.
void stop(int code);
int stopped();  // the code given to stop(), or 0

}  // namespace cli::run_end
