#include "host/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using host::pacing::Kind;
using host::pacing::State;
using host::pacing::Step;
constexpr uint64_t kFrame = host::pacing::kFrameUs;
constexpr uint64_t kStay = host::pacing::kStayUs;
constexpr uint64_t kQuiet = host::pacing::kQuietUs;

TEST(Pacing, Transitions) {
    struct Case {
        const char* name;
        State before;
        Kind kind;
        uint64_t now;
        State after;
        Step step;
        uint64_t due = 0;
        uint64_t look = 0;  // look_at_us after it
    };
    constexpr uint64_t kAnswer = host::pacing::kAnswerUs;
    constexpr uint64_t kNap7 = 7 * kQuiet / 4;  // a quarter of the quiet
    // State: next frame, last activity, answer looked for till, input ended, frame period.
    // Step: show, nap, give up, stay. Then the due time and the next look.
    const Case cases[] = {
        {"a busy key test shows a due frame",
         {100, 90, 0, false},
         Kind::KeyTest,
         100,
         {100, 90, 0, false},
         {true, 0, false, false}},
        {"and not one that is not due", {200, 90, 0, false}, Kind::KeyTest, 100, {200, 90, 0, false}, {}},
        {"quiet a while: every key test to the host",
         {1, 0, 0, false},
         Kind::KeyTest,
         kStay,
         {1, 0, 0, false},
         {true, 0, false, true}},
        {"quiet longer: nap",
         {1'000'000, 0, 0, false},
         Kind::KeyTest,
         kQuiet,
         {1'000'000, 0, 0, false},
         {false, kQuiet / 4, false, true}},
        {"naps grow with the quiet",
         {1'000'000, 0, 0, false},
         Kind::KeyTest,
         7 * kQuiet,
         {1'000'000, 0, 0, false},
         {false, kNap7, false, true}},
        {"up to a bound",
         {1'000'000'000, 0, 0, false},
         Kind::KeyTest,
         900 * kQuiet,
         {1'000'000'000, 0, 0, false},
         {false, host::pacing::kMaxNapUs, false, true}},
        {"clock reads nap less",
         {1'000'000, 0, 0, false},
         Kind::ClockRead,
         7 * kQuiet,
         {1'000'000, 0, 0, false},
         {false, host::pacing::kClockNapUs, false, true}},
        {"a key ends idleness; its answer is looked for at the frame due",
         {100, 0, 0, false},
         Kind::Key,
         400,
         {100, 400, 400 + kAnswer, false},
         {},
         0,
         100},
        {"past the next frame's time",
         {500, 0, 0, false},
         Kind::Key,
         400,
         {500, 400, 500 + kAnswer, false},
         {},
         0,
         500},
        {"by its end when no frame is due before",
         {1'000'000, 400, 400 + kAnswer, false},
         Kind::KeyTest,
         500,
         {1'000'000, 400, 400 + kAnswer, false},
         {},
         0,
         400 + kAnswer},
        {"until its time is over",
         {1'000'000, 2000, 400 + kAnswer, false},
         Kind::KeyTest,
         400 + kAnswer,
         {1'000'000, 2000, 0, false},
         {}},
        {"drawing ends idleness", {500, 0, 0, false}, Kind::Drawn, 400, {500, 400, 0, false}, {}},
        {"and a sleep of the program's own", {500, 0, 0, false}, Kind::Sleep, 400, {500, 400, 0, false}, {}},
        {"a frame shown sets the next",
         {0, 0, 0, false},
         Kind::Shown,
         1000,
         {1000 + kFrame, 0, 0, false},
         {}},
        {"at the host's own frame rate",
         {0, 0, 0, false, 7000},
         Kind::Shown,
         1000,
         {8000, 0, 0, false, 7000},
         {}},
        {"a look that found nothing new spends no frame",
         {0, 0, 0, false},
         Kind::Unchanged,
         1000,
         {1000 + host::pacing::kLookUs, 0, 0, false},
         {}},
        {"a nap ends when something is due",
         {1'000'000, 0, 0, false},
         Kind::KeyTest,
         7 * kQuiet,
         {1'000'000, 0, 0, false},
         {false, 2500, false, true},
         7 * kQuiet + 2500},
        {"and is none when it is due now",
         {1'000'000, 0, 0, false},
         Kind::KeyTest,
         7 * kQuiet,
         {1'000'000, 0, 0, false},
         {false, 0, false, true},
         7 * kQuiet},
        {"a later due time leaves it",
         {1'000'000, 0, 0, false},
         Kind::KeyTest,
         7 * kQuiet,
         {1'000'000, 0, 0, false},
         {false, kNap7, false, true},
         7 * kQuiet + kNap7 + 1},
        {"input ended is kept", {0, 0, 0, false}, Kind::InputEnded, 10, {0, 0, 0, true}, {}},
        {"input ended and idle a second: give up",
         {10'000'000, 0, 0, true},
         Kind::KeyTest,
         host::pacing::kGiveUpUs,
         {10'000'000, 0, 0, true},
         {false, host::pacing::kMaxNapUs, true, true}},
        {"clock reads never give up",
         {10'000'000, 0, 0, true},
         Kind::ClockRead,
         host::pacing::kGiveUpUs,
         {10'000'000, 0, 0, true},
         {false, host::pacing::kClockNapUs, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::pacing::Result r = host::pacing::next(c.before, {c.kind, c.now, c.due});
        EXPECT_EQ(r.state.next_frame_us, c.after.next_frame_us);
        EXPECT_EQ(r.state.active_us, c.after.active_us);
        EXPECT_EQ(r.state.answer_until_us, c.after.answer_until_us);
        EXPECT_EQ(r.state.input_ended, c.after.input_ended);
        EXPECT_EQ(r.state.frame_us, c.after.frame_us);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(host::pacing::look_at_us(r.state), c.look);
    }
}

TEST(Pacing, KeyTestsAndClockReadsBeforeTheQuietTimeDoNothing) {
    for (const State& s :
         {State{100, 90, 0, false}, State{50'000, 0, 0, false}, State{1'000'000, 990'000, 0, true}}) {
        const uint64_t until = host::pacing::quiet_until_us(s);
        for (const Kind k : {Kind::KeyTest, Kind::ClockRead}) {
            for (uint64_t t : {s.active_us, until - 1}) {
                const host::pacing::Result r = host::pacing::next(s, {k, t});
                EXPECT_EQ(r.step, Step{}) << t;
                EXPECT_EQ(r.state.next_frame_us, s.next_frame_us);
            }
            EXPECT_NE(host::pacing::next(s, {k, until}).step, Step{}) << "something is due at " << until;
        }
    }
}

// A drawing that paces itself (a delay per cell) or keeps storing is never
// taken for idle, however long nothing visible changes.
TEST(Pacing, ADrawingIsNeverIdle) {
    State s;
    for (uint64_t t = 0; t < 2'000'000; t += 1000) {
        s = host::pacing::next(s, {Kind::Sleep, t}).state;
        const Step step = host::pacing::next(s, {Kind::KeyTest, t + 999}).step;
        ASSERT_EQ(step.nap_us, 0u) << t;
    }
    // Stores that change nothing visible, noted as drawn at each of the host's looks.
    for (uint64_t t = 0; t < 2'000'000; t += (kStay + kQuiet) / 2) {
        s = host::pacing::next(s, {Kind::Drawn, t}).state;
        const auto r = host::pacing::next(s, {Kind::KeyTest, t + 1});
        ASSERT_EQ(r.step.nap_us, 0u) << t;
        s = r.state;
    }
}

// The terminal host's loop on a virtual clock. The program's key tests read
// memory only and reach the host while the key gate is open (open_): opened
// by the watcher (on input, on its tick as the policy chooses it from the flag
// the program's thread owns, and at the look the host asks it for) or kept
// open by the host itself. The program draws
// its answer a while after it reads a key.
class Loop {
public:
    explicit Loop(uint64_t answer_us) : answer_us_(answer_us) {}

    // Runs until `until`, with keys arriving at the given times; the longest
    // time from a key to the frame that shows its answer, if every answer was shown.
    uint64_t run(const std::vector<uint64_t>& keys, uint64_t until) {
        size_t next_key = 0;
        while (now_ < until) {
            const uint64_t key_at = next_key < keys.size() ? keys[next_key] : UINT64_MAX;
            if (!open_) {
                // Memory-only key tests until the watcher wakes or an answer is drawn.
                const auto drawing = std::upper_bound(drawn_.begin(), drawn_.end(), now_);
                now_ = std::min({tick_at_, key_at, drawing != drawn_.end() ? *drawing : UINT64_MAX,
                                 look_at_ != 0 ? look_at_ : UINT64_MAX});
                const bool looked = now_ == look_at_;
                if (looked) look_at_ = 0;
                if (now_ == tick_at_ || now_ == key_at || looked) watcher_wakes();
                continue;
            }
            open_ = false;
            if (key_at <= now_) {
                ++next_key;
                deliver();
                look_at(host::pacing::look_at_us(pace_));
                continue;
            }
            const host::pacing::Result r = host::pacing::next(pace_, {Kind::KeyTest, now_});
            pace_ = r.state;
            if (r.step.show) present();
            if (r.step.nap_us != 0) {
                now_ = std::min(now_ + r.step.nap_us, key_at);  // input ends a nap
                if (now_ == key_at) {
                    ++next_key;
                    watcher_wakes();
                    deliver();
                    continue;
                }
            }
            set_stay(r.step.stay);
            if (stay_) open_ = true;
            else look_at(host::pacing::look_at_us(pace_));
            now_ += 1;  // the next key test
        }
        return shown_answers_ == keys.size() ? worst_ : UINT64_MAX;
    }

private:
    void watcher_wakes() {
        open_ = true;
        tick_at_ = now_ + host::pacing::watcher_tick_us(stay_);
    }
    void look_at(uint64_t t) {
        look_at_ = t;
        if (t != 0 && t <= now_) open_ = true, look_at_ = 0;
    }
    void set_stay(bool on) {
        if (on == stay_) return;
        stay_ = on;
        if (!on) watcher_wakes();  // the kick
    }
    void deliver() {
        pace_ = host::pacing::next(pace_, {Kind::Key, now_}).state;
        set_stay(false);
        drawn_.push_back(now_ + answer_us_);
        key_at_.push_back(now_);
        now_ += 1;
    }
    void present() {
        const auto drawn = std::upper_bound(drawn_.begin(), drawn_.end(), now_);
        if (drawn != drawn_.begin()) {
            const auto n = drawn - drawn_.begin();
            worst_ = std::max(worst_, now_ - key_at_.front());
            shown_answers_ += size_t(n);
            drawn_.erase(drawn_.begin(), drawn);
            key_at_.erase(key_at_.begin(), key_at_.begin() + n);
            pace_ = host::pacing::next(pace_, {Kind::Shown, now_}).state;
            pace_ = host::pacing::next(pace_, {Kind::Drawn, now_}).state;
        } else {
            pace_ = host::pacing::next(pace_, {Kind::Shown, now_}).state;
            pace_ = host::pacing::next(pace_, {Kind::Unchanged, now_}).state;
        }
    }

    uint64_t answer_us_;
    uint64_t now_ = 0, tick_at_ = 0, look_at_ = 0, worst_ = 0;
    std::vector<uint64_t> drawn_, key_at_;  // the answers not shown yet: when drawn, and their keys
    size_t shown_answers_ = 0;
    bool open_ = true, stay_ = false;
    host::pacing::State pace_{};
};

// Whatever the pause since the last key was answered, the first key after
// start included, a key's answer is shown within a frame of the key: keys
// landing in every phase of the naps, the watcher's ticks and the idle waits.
TEST(Pacing, EveryKeyIsAnsweredWithinAFrame) {
    for (const uint64_t answer_us : {0u, 300u, 3'000u, 12'000u}) {
        std::vector<uint64_t> keys;
        uint64_t t = 0;
        for (uint64_t pause = 37; pause < 2'000'000; pause = pause * 7 / 4 + 113)
            keys.push_back(t += kFrame + pause);
        for (uint64_t pause = 2'000'000; pause > 37; pause = pause * 4 / 7)
            keys.push_back(t += kFrame + pause);
        SCOPED_TRACE(answer_us);
        EXPECT_LE(Loop(answer_us).run(keys, t + 3'000'000), kFrame);
    }
}

// Keys typed faster than frames, in every phase of the frame before: one just
// after a frame went out is shown with the next, not a tick after it.
TEST(Pacing, AKeyRightAfterAFrameIsShownWithTheNext) {
    std::vector<uint64_t> keys;
    uint64_t t = 0;
    for (uint64_t gap = 500; gap < 2 * kFrame; gap = gap * 9 / 8 + 211) keys.push_back(t += gap);
    EXPECT_LE(Loop(0).run(keys, t + 3'000'000), kFrame);
}

}  // namespace
