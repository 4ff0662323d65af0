#include "host/host_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace host::host_clock {
namespace {

constexpr uint32_t kSameTimeReads = 8;  // time-of-day reads in one hundredth before sleeping

int64_t hundredth_of(const timespec& ts) { return int64_t(ts.tv_sec) * 100 + ts.tv_nsec / 10'000'000; }

}  // namespace

bool sleep_until_ns(uint64_t ns) {
    const timespec ts{time_t(ns / 1'000'000'000u), long(ns % 1'000'000'000u)};
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != EINTR;
}

void nap_ms(int ms) {
    const timespec ts{ms / 1000, long(ms % 1000) * 1'000'000L};
    nanosleep(&ts, nullptr);
}

pc::LocalTime local_time(DayReads& r) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t hundredth = hundredth_of(ts);
    r.same = hundredth == r.last_hundredth ? r.same + 1 : 0;
    if (r.same >= kSameTimeReads) {
        const timespec next{time_t((hundredth + 1) / 100), long((hundredth + 1) % 100) * 10'000'000L};
        clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, nullptr);
        clock_gettime(CLOCK_REALTIME, &ts);
        r.same = 0;
    }
    r.last_hundredth = hundredth_of(ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    return {.year = parts.tm_year + 1900,
            .month = parts.tm_mon + 1,
            .day = parts.tm_mday,
            .hour = parts.tm_hour,
            .minute = parts.tm_min,
            .second = std::min(parts.tm_sec, 59),
            .hundredths = int(ts.tv_nsec / 10'000'000)};
}

}  // namespace host::host_clock

namespace host {

pacing::Step HostClock::step(pacing::Kind kind, uint64_t now, uint64_t due_us) {
    const pacing::Result r = pacing::next(pace, {kind, now, due_us});
    pace = r.state;
    return r.step;
}

}  // namespace host
