#include "host/host_clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A program that keeps storing onto the same cell changes nothing visible but
// is still drawing: the host notes it as drawn, once a store, and never naps.
TEST(HostClock, AStoreOntoTheSameCellCountsAsDrawn) {
    auto m = std::make_unique<pc::Machine>();
    host::HostClock clock;
    pc::store_cell(*m, 0, 'A', 0x07);
    clock.note_stores(*m, 100);
    EXPECT_EQ(clock.pace.active_us, 100u);
    EXPECT_FALSE(m->stored) << "taken note of";

    clock.note_stores(*m, 200);
    EXPECT_EQ(clock.pace.active_us, 100u) << "nothing stored since";

    for (uint64_t t = 1000; t < 1'000'000; t += host::pacing::kQuietUs) {
        pc::store_cell(*m, 0, 'A', 0x07);
        clock.note_stores(*m, t);
        ASSERT_EQ(clock.step(host::pacing::Kind::KeyTest, t + host::pacing::kQuietUs - 1).nap_us, 0u) << t;
    }
    EXPECT_GT(clock.step(host::pacing::Kind::KeyTest, 2'000'000).nap_us, 0u) << "idle once the stores stop";
}

}  // namespace
