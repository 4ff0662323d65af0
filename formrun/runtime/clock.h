// The date and time of day as the output header shows them.
#pragma once

#include <string>

#include "pc/machine.h"

namespace formrun::runtime {

// MM-DD-YYYY.
std::string format_date(const pc::LocalTime& t);
// HH:MM:SS rounded to the nearest second. The last half second of a day stays
// 23:59:59: rounding up to 00:00:00 would name the start of the day the date
// already read belongs to, a day too early.
std::string format_time_rounded(const pc::LocalTime& t);

// Date and time from one reading, so a midnight between two readings cannot
// pair a new day's time with the old day's date.
struct Stamp {
    std::string date, time;
};
Stamp dos_stamp(pc::Machine& m);

}  // namespace formrun::runtime
