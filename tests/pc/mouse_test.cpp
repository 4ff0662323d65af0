// The INT 33h driver as a host feeds it: motion in text cells, finer than a
// unit and held at the screen's edges; buttons held and presses counted until
// function 5 reads them; nothing installed, nothing answers.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/mouse.h"

namespace {

using pc::mouse::Regs;

Regs call(pc::Machine& m, Regs r) {
    pc::mouse::int33(m, r);
    return r;
}

struct FedMouse : ::testing::Test {
    pc::Machine m;
    void SetUp() override {
        pc::mouse::install(m);
        call(m, {0, 0, 0, 0});
    }
    Regs state() { return call(m, {3, 0, 0, 0}); }
};

TEST(MouseDriver, NothingInstalledAnswersNoMouse) {
    pc::Machine m;
    EXPECT_EQ(m.ivt[0xCC] | m.ivt[0xCD], 0);
    EXPECT_EQ(call(m, {0, 0, 0, 0}).ax, 0);
    EXPECT_EQ(call(m, {3, 0, 0, 0}).ax, 0);
}

TEST_F(FedMouse, MotionAddsUpInCellsAndStopsAtTheEdges) {
    EXPECT_EQ(state().cx, 40 * 8);
    EXPECT_EQ(state().dx, 12 * 8 + 4);
    for (int i = 0; i < 8; ++i) pc::mouse::move_by(m, 1.0 / 8, -1.0 / 16);
    EXPECT_EQ(state().cx, 41 * 8) << "eight eighths of a column";
    EXPECT_EQ(state().dx, 12 * 8);
    pc::mouse::move_by(m, -500, 500);
    EXPECT_EQ(state().cx, 0);
    EXPECT_EQ(state().dx, 25 * 8 - 1);
    pc::mouse::move_by(m, 500, -500);
    EXPECT_EQ(state().cx, 80 * 8 - 1);
    EXPECT_EQ(state().dx, 0);
}

TEST_F(FedMouse, ButtonsAreHeldUntilReleasedAndPressesCountUntilRead) {
    pc::mouse::button(m, 0, true);
    pc::mouse::button(m, 0, false);
    pc::mouse::button(m, 0, true);
    pc::mouse::button(m, 1, true);
    pc::mouse::button(m, 2, true);  // a middle button: not this driver's
    EXPECT_EQ(state().bx, 3);
    pc::mouse::button(m, 1, false);
    EXPECT_EQ(state().bx, 1);

    Regs left = call(m, {5, 0, 0, 0});
    EXPECT_EQ(left.ax, 1) << "the buttons held";
    EXPECT_EQ(left.bx, 2) << "the left button went down twice";
    EXPECT_EQ(call(m, {5, 0, 0, 0}).bx, 0) << "read once, the count starts again";
    EXPECT_EQ(call(m, {5, 1, 0, 0}).bx, 1);

    pc::mouse::button(m, 1, true);
    call(m, {0, 0, 0, 0});
    EXPECT_EQ(call(m, {5, 1, 0, 0}).bx, 0) << "a reset forgets the presses";
}

}  // namespace
