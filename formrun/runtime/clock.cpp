/*
 * Formats a single clock reading as a date and a rounded time.
 */
#include "formrun/runtime/clock.h"

#include <cstdio>

namespace formrun::runtime {

std::string format_date(const pc::LocalTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
    return buf;
}

std::string format_time_rounded(const pc::LocalTime& t) {
    // At 12:59:59.50 the sum is 46799 + 1 = 46800, which prints as 13:00:00; rounding the total
    // carries into minutes and hours.
    int secs = (t.hour * 60 + t.minute) * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
    if (secs > 86399) secs = 86399;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
    return buf;
}

Stamp dos_stamp(pc::Machine& m) {
    const pc::LocalTime t = pc::local_time(m);
    return {format_date(t), format_time_rounded(t)};
}

}  // namespace formrun::runtime
