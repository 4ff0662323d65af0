#include "host/headless_host.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessHost, KeysArriveAfterPausesAndPolls) {
    pc::Machine m;
    host::HeadlessHost h(m);
    h.key('a');
    h.pause_ms(100);
    h.key('b');
    h.after_polls(3);
    h.key('c');

    EXPECT_TRUE(pc::key_waiting(m));
    EXPECT_EQ(pc::read_key(m), 'a');
    EXPECT_FALSE(pc::key_waiting(m));  // still inside the pause
    pc::sleep_ms(m, 100);
    EXPECT_EQ(pc::read_key(m), 'b');
    EXPECT_FALSE(pc::key_waiting(m));
    EXPECT_FALSE(pc::key_waiting(m));
    EXPECT_TRUE(pc::key_waiting(m));  // third test after the count began
    EXPECT_EQ(pc::read_key(m), 'c');
    EXPECT_THROW(pc::read_key(m), pc::InputEnded);
}

// A script longer than the key buffer waits for room: nothing is dropped.
TEST(HeadlessHost, ScriptedKeysWaitForRoomInTheKeyBuffer) {
    pc::Machine m;
    host::HeadlessHost h(m);
    const std::string typed = "the quick brown fox jumps over the lazy dog";
    h.text(typed);
    EXPECT_TRUE(pc::key_waiting(m));
    EXPECT_EQ(m.keys.size(), pc::KeyBuffer::kKeys);
    std::string got;
    for (size_t i = 0; i < typed.size(); ++i) got += char(pc::read_key(m) & 0xFF);
    EXPECT_EQ(got, typed);
    EXPECT_EQ(h.bells, 0);
}

TEST(HeadlessHost, CapsLockSwapsLetterCase) {
    pc::Machine m;
    host::HeadlessHost h(m);
    pc::keyboard_flags(m) |= pc::kCapsLockBit;
    h.text("aB1");
    EXPECT_EQ(pc::read_key(m) & 0xFF, 'A');
    EXPECT_EQ(pc::read_key(m) & 0xFF, 'b');
    EXPECT_EQ(pc::read_key(m) & 0xFF, '1');
}

TEST(HeadlessHost, WallClockFollowsVirtualTime) {
    pc::Machine m;
    host::HeadlessHost h(m);
    h.start_time = {2026, 12, 22, 23, 59, 59, 50};
    h.poll_cost_us = 0;
    pc::sleep_ms(m, 600);
    auto t = pc::local_time(m);
    EXPECT_EQ(t.day, 23);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredths, 10);
}

}  // namespace

namespace {

// Key tests waived for speed must still cost their virtual time, and must not
// hold back a key scripted in the middle of a run.
TEST(HeadlessHost, WaivedKeyTestsAreStillCounted) {
    pc::Machine m;
    host::HeadlessHost h(m);
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(pc::key_waiting(m));
    EXPECT_EQ(pc::now_us(m), 1000 * h.poll_cost_us);
    EXPECT_EQ(h.polls, 1000u);
    h.key('x');
    EXPECT_TRUE(pc::key_waiting(m));
    EXPECT_EQ(pc::read_key(m), 'x');
}

TEST(HeadlessHost, PollingWithoutScriptEndsInInputEnded) {
    pc::Machine m;
    host::HeadlessHost h(m);
    h.exhaust_after_us = 100'000;
    EXPECT_THROW(for (;;) pc::key_waiting(m), pc::InputEnded);
    EXPECT_GE(h.clock_us, 100'000u);
    EXPECT_LT(h.clock_us, 110'000u);
}

}  // namespace
