#include <gtest/gtest.h>

#include "formrun/runtime/clock.h"
#include "host/headless_host.h"

namespace con = formrun::runtime;

namespace {

TEST(Clock, DateIsMonthDayYearWithLeadingZeros) {
    struct Case {
        pc::LocalTime t;
        const char* want;
    } cases[] = {
        {{1994, 1, 2}, "01-02-1994"},
        {{2026, 12, 31}, "12-31-2026"},
        {{980, 7, 9}, "07-09-0980"},
    };
    for (const Case& c : cases) EXPECT_EQ(con::format_date(c.t), c.want);
}

TEST(Clock, TimeRoundsToTheNearestSecondWithCarries) {
    struct Case {
        int h, m, s, cs;
        const char* want;
    } cases[] = {
        {0, 0, 0, 0, "00:00:00"},
        {9, 5, 7, 49, "09:05:07"},
        {9, 5, 7, 50, "09:05:08"},
        {9, 5, 59, 50, "09:06:00"},
        {9, 59, 59, 99, "10:00:00"},
        {13, 0, 0, 0, "13:00:00"},
        {23, 59, 59, 49, "23:59:59"},
        // The day's last half second stays on the day the date names.
        {23, 59, 59, 50, "23:59:59"},
        {23, 59, 59, 99, "23:59:59"},
    };
    for (const Case& c : cases) {
        pc::LocalTime t;
        t.hour = c.h, t.minute = c.m, t.second = c.s, t.hundredths = c.cs;
        EXPECT_EQ(con::format_time_rounded(t), c.want);
    }
}

TEST(Clock, ReadsTheMachineClock) {
    pc::Machine m;
    host::HeadlessHost host(m);
    host.start_time = {2026, 5, 17, 8, 30, 0, 0};
    host.clock_us = 2'500'000;
    con::Stamp st = con::dos_stamp(m);
    EXPECT_EQ(st.date, "05-17-2026");
    EXPECT_EQ(st.time, "08:30:03");
}

TEST(Clock, OneReadingGivesDateAndTimeOfTheSameDay) {
    pc::Machine m;
    host::HeadlessHost host(m);
    host.start_time = {2026, 5, 17, 23, 59, 59, 97};
    host.poll_cost_us = 20'000;  // the next reading would already be past midnight
    con::Stamp st = con::dos_stamp(m);
    EXPECT_EQ(st.date, "05-17-2026");
    EXPECT_EQ(st.time, "23:59:59");
}

}  // namespace
