// The real clocks a host gives a program: monotonic time for now_us() and
// sleeps, and the wall clock as DOS reads it, in hundredths of a second.
#pragma once

#include <cstdint>
#include <ctime>

#include "pc/machine.h"

namespace pc::host_clock {

inline uint64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}
// Sleeps until the monotonic clock reads `ns`. False when a signal woke it first.
bool sleep_until_ns(uint64_t ns);

// Time-of-day reads so far, to tell a program busy-reading the time of day
// (a delay loop) from one that reads it now and then.
struct DayReads {
    int64_t last_hundredth = -1;  // of the last read
    uint32_t same = 0;            // reads in a row within that hundredth
};

// The wall clock now. After a few reads within one hundredth it sleeps to the
// next: the program sees nothing change before then anyway.
LocalTime local_time(DayReads& r);

}  // namespace pc::host_clock
