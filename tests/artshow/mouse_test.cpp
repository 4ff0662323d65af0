#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "artshow/key_reader.h"
#include "artshow/runtime/mouse.h"
#include "host/headless_host.h"
#include "pc/mouse.h"

namespace {

namespace con = artshow::runtime;
namespace keys = artshow::keys;

struct Pointer {
    uint16_t buttons;
    int column, row;
};

// A driver whose pointer follows a script: each read of the state takes the
// next entry, the last one stays. Press queries answer from a count.
struct ScriptedMouse : pc::mouse::Driver {
    uint16_t reset_answer = 0xFFFF;
    std::deque<Pointer> script{{0, 40, 13}};
    int presses = 0;
    std::vector<pc::mouse::Regs> calls;

    void int33(pc::mouse::Regs& r) override {
        calls.push_back(r);
        switch (r.ax) {
        case 0: r.ax = reset_answer; break;
        case 3: {
            Pointer p = script.front();
            if (script.size() > 1) script.pop_front();
            r.bx = p.buttons;
            r.cx = static_cast<uint16_t>((p.column - 1) * 8);
            r.dx = static_cast<uint16_t>((p.row - 1) * 8);
            break;
        }
        case 5:
            r.bx = presses > 0 ? 1 : 0;
            if (presses > 0) --presses;
            break;
        default: break;
        }
    }
    int count(uint16_t function) const {
        int n = 0;
        for (const auto& c : calls) n += c.ax == function;
        return n;
    }
};

struct MouseTest : ::testing::Test {
    pc::Machine m;
    host::HeadlessHost host{m};
    con::TextConsole console;
    ScriptedMouse driver;
    keys::KeyReader k;
    // Without the vector the driver stays loaded, but the offset half of
    // its vector is 0.
    void start(bool vector = true) {
        con::init(console, m);
        pc::mouse::install(m, driver);
        if (!vector) m.ivt[0xCC] = m.ivt[0xCD] = 0;
        keys::start_up(k, m, console);
    }
};

TEST_F(MouseTest, WithoutADriverTheReaderNeverCallsInt33) {
    start(false);
    EXPECT_FALSE(k.mouse_present);
    host.key('a');
    EXPECT_EQ(keys::read_key(k), 'a');
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(MouseTest, AResetThatAnswers0LeavesTheMouseOut) {
    driver.reset_answer = 0;
    start();
    EXPECT_FALSE(k.mouse_present);
    host.key('a');
    EXPECT_EQ(keys::read_key(k), 'a');
    ASSERT_EQ(driver.calls.size(), 1u);
    EXPECT_EQ(driver.calls[0].ax, 0);
}

TEST_F(MouseTest, EveryCallPlacesThePointerInTheMiddle) {
    start();
    EXPECT_TRUE(k.mouse_present);
    EXPECT_EQ(k.sensitivity, 1);
    host.key('a');
    host.key('b');
    keys::read_key(k);
    keys::read_key(k);
    EXPECT_EQ(driver.count(4), 2);
    for (const auto& c : driver.calls) {
        if (c.ax != 4) continue;
        EXPECT_EQ(c.cx, 40 * 8 - 1);
        EXPECT_EQ(c.dx, 13 * 8 - 1);
    }
}

TEST_F(MouseTest, MovesBeyondTheDeadZoneGiveTheirCode) {
    struct Case {
        int column, row;
        int code;  // 0: no code, the waiting key comes
    };
    const Case cases[] = {
        {40, 13, 0},   {40, 14, 0},   {40, 12, 0},   {41, 13, 0},   {39, 13, 0}, {40, 15, 129},
        {40, 11, 128}, {42, 13, 131}, {38, 13, 130}, {45, 20, 129},  // rows are tested before columns
        {1, 12, 130},  {80, 14, 131},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        driver.script = {{0, c.column, c.row}};
        host.key('k');
        uint8_t got = keys::read_key(k);
        if (c.code == 0) {
            EXPECT_EQ(got, 'k');
        } else {
            EXPECT_EQ(got, c.code);
            driver.script = {{0, 40, 13}};
            EXPECT_EQ(keys::read_key(k), 'k');  // the key waited for the next call
        }
    }
}

TEST_F(MouseTest, AHeldButtonRepeatsAtMostEvery200ms) {
    start();
    driver.script = {{1, 40, 13}};
    for (int i = 0; i < 3; ++i) {
        uint64_t before = host.clock_us;
        EXPECT_EQ(keys::read_key(k), 133);
        EXPECT_GE(host.clock_us - before, 200'000u);
    }
    driver.script = {{2, 40, 13}};
    EXPECT_EQ(keys::read_key(k), 132);
}

TEST_F(MouseTest, PressQueriesRunUntilTheCountIsEmpty) {
    start();
    driver.script = {{2, 40, 13}};
    driver.presses = 3;
    EXPECT_EQ(keys::read_key(k), 132);
    EXPECT_EQ(driver.count(5), 4);
    for (const auto& c : driver.calls)
        if (c.ax == 5) {
            EXPECT_EQ(c.bx, 1);  // the right button's queries
        }
}

TEST_F(MouseTest, BothButtonsGiveNoCodeAndAMoveBeatsAButton) {
    start();
    driver.script = {{3, 40, 13}};
    host.key('k');
    EXPECT_EQ(keys::read_key(k), 'k');
    driver.script = {{1, 40, 15}};
    EXPECT_EQ(keys::read_key(k), 129);
}

// The reader on the PC's own driver, as the window host feeds it.
TEST(MouseOnThePcDriver, AClickGivesItsCodeOnceItsPressesAreRead) {
    pc::Machine m;
    host::HeadlessHost host{m};
    con::TextConsole console;
    keys::KeyReader k;
    con::init(console, m);
    pc::mouse::install(m);
    keys::start_up(k, m, console);
    ASSERT_TRUE(k.mouse_present);
    pc::mouse::button(m, 0, true);
    EXPECT_EQ(keys::read_key(k), 133);
    pc::mouse::Regs r{5, 0, 0, 0};
    pc::mouse::int33(m, r);
    EXPECT_EQ(r.bx, 0) << "the reader emptied the press count";
    pc::mouse::button(m, 0, false);
    host.key('k');
    EXPECT_EQ(keys::read_key(k), 'k');
}

}  // namespace
