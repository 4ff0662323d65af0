/*
 * Checks that the setters and readers of the three keyboard locks each deal with one bit of the
 * BIOS keyboard flags at offset 0x17. A table pairs each lock's bit with its reader and setter, so
 * one loop covers all three. A set is checked on the raw byte first and then through the reader.
 */
#include <gtest/gtest.h>

#include "artshow/runtime/lock_keys.h"

namespace {

namespace con = artshow::runtime;

struct LockKey {
    const char* name;
    uint8_t bit;
    bool (*on)(const pc::Machine&);
    void (*set)(pc::Machine&, bool);
};

const LockKey kLocks[] = {
    {"caps", 0x40, con::caps_lock_on, con::set_caps_lock},
    {"num", 0x20, con::num_lock_on, con::set_num_lock},
    {"scroll", 0x10, con::scroll_lock_on, con::set_scroll_lock},
};

TEST(LockKeys, SettingChangesOnlyItsOwnBit) {
    for (const LockKey& lk : kLocks) {
        for (uint8_t before : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}, uint8_t{0xA5}}) {
            for (bool want : {false, true}) {
                SCOPED_TRACE(std::string(lk.name) + " from " + std::to_string(before) +
                             (want ? " on" : " off"));
                pc::Machine m;
                m.bda[0x17] = before;
                // The next byte gets the complement, so a write that reaches 0x18 shows up.
                m.bda[0x18] = static_cast<uint8_t>(~before);
                lk.set(m, want);
                uint8_t expected = want ? (before | lk.bit) : (before & ~lk.bit);
                EXPECT_EQ(m.bda[0x17], expected);
                EXPECT_EQ(m.bda[0x18], static_cast<uint8_t>(~before));
                EXPECT_EQ(lk.on(m), want);
            }
        }
    }
}

TEST(LockKeys, ReadingTestsOnlyItsBit) {
    pc::Machine m;
    // The low bits are noise that no lock may react to.
    m.bda[0x17] = 0x40 | 0x0F;
    EXPECT_TRUE(con::caps_lock_on(m));
    EXPECT_FALSE(con::num_lock_on(m));
    EXPECT_FALSE(con::scroll_lock_on(m));
}

}  // namespace
