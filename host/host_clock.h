// The real clocks a host gives a program: monotonic time for now_us() and
// sleeps, and the wall clock as DOS reads it, in hundredths of a second.
#pragma once

#include <cstdint>
#include <ctime>

#include "host/pacing.h"
#include "pc/machine.h"

namespace host::host_clock {

inline uint64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}
// Sleeps until the monotonic clock reads `ns`. False when a signal woke it first.
bool sleep_until_ns(uint64_t ns);
// Sleeps `ms` milliseconds, or less when a signal comes.
void nap_ms(int ms);
// Whole milliseconds for a wait of `us`, rounded up: the wait never ends early.
inline int ms_for(uint64_t us) { return int((us + 999) / 1000); }

// Time-of-day reads so far, to tell a program busy-reading the time of day
// (a delay loop) from one that reads it now and then.
struct DayReads {
    int64_t last_hundredth = -1;  // of the last read
    uint32_t same = 0;            // reads in a row within that hundredth
};

// The wall clock now. After a few reads within one hundredth it sleeps to the
// next: the program sees nothing change before then anyway.
pc::LocalTime local_time(DayReads& r);

}  // namespace host::host_clock

namespace host {

// What a real host keeps of time, the same on the terminal and in a window:
// its clock since it opened, the pacing policy it feeds, the time-of-day reads.
struct HostClock {
    uint64_t epoch_ns = 0;
    pacing::State pace{};
    host_clock::DayReads day_reads;

    void start() { epoch_ns = host_clock::mono_ns(); }
    uint64_t us() const { return (host_clock::mono_ns() - epoch_ns) / 1000; }
    // Sleeps until us() reads `t`. False when a signal woke it first.
    bool sleep_until_us(uint64_t t) const { return host_clock::sleep_until_ns(epoch_ns + t * 1000); }
    pc::LocalTime local_time() { return host_clock::local_time(day_reads); }

    // Tells the pacing policy what happened.
    void note(pacing::Kind kind, uint64_t now) { pace = pacing::next(pace, {kind, now}).state; }
    // The same, for its step: showing and napping are the host's.
    pacing::Step step(pacing::Kind kind, uint64_t now, uint64_t due_us = 0);
    // Notes a store into m's video memory since the last look as drawing.
    void note_stores(pc::Machine& m, uint64_t now) {
        if (m.stored) note(pacing::Kind::Drawn, now);
        m.stored = false;
    }
};

}  // namespace host
