// When a host shows a frame and when it may sleep inside a program's busy
// wait. The programs wait by polling, as they did on the PC; a host naps in
// those polls only once the program is plainly idle: no key, nothing drawn and
// no sleep of its own for a while. Pure, so every host shares the same rules.
#pragma once

#include <algorithm>
#include <cstdint>

namespace host::pacing {

inline constexpr uint64_t kFrameUs = 16'667;  // at most ~60 frames a second
// A look that found nothing new to show spends no frame: the next look may
// come this soon, so a key's answer goes out as soon as it is drawn.
inline constexpr uint64_t kLookUs = 1'000;
// After a key the host looks for its answer for this long past the next
// frame's time, at that time and each look after it (look_at_us), so that the
// answer is seen as soon as it is drawn, not on the watcher's next tick.
inline constexpr uint64_t kAnswerUs = 4'000;
inline constexpr uint64_t kStayUs = 4'000;   // this long without activity: every key test to the host
inline constexpr uint64_t kQuietUs = 8'000;  // ... and this long: idle, nap
// Input ends a nap at once, so only a program checking the clock between its
// polls would notice how long one lasts: naps grow fast, to a quarter of the
// quiet so far.
inline constexpr uint64_t kMinNapUs = 1'000;
inline constexpr uint64_t kMaxNapUs = 50'000;
inline constexpr uint64_t kClockNapUs = 1'000;    // naps inside clock reads
inline constexpr uint64_t kGiveUpUs = 1'000'000;  // polling after input ended

// A host that shuts the key gate till it opens it (pc::KeyGate) has a watcher
// thread open it on input, on its tick and at look_at_us, so that a busy program
// still reaches the host for its frames. While every key test comes to the
// host anyway (Step's stay) the tick has nothing to do and slows down; the
// program's thread says so itself, and wakes the watcher when it stops, so no
// tick is lost.
inline constexpr uint64_t kTickUs = 4'000;
inline constexpr uint64_t kIdleTickUs = 500'000;
inline constexpr uint64_t watcher_tick_us(bool stay) { return stay ? kIdleTickUs : kTickUs; }

enum class Kind : uint8_t {
    KeyTest,     // the program asked for a key and none was waiting
    ClockRead,   // it read the clock
    Sleep,       // it sleeps of its own accord: it paces itself
    Key,         // a key arrived
    Drawn,       // video memory changed, or was stored into
    Shown,       // a frame went out
    Unchanged,   // a frame was due and nothing had changed: none went out
    InputEnded,  // no more input can come
};

struct Event {
    Kind kind;
    uint64_t now_us;
    // The next moment the host must be awake for (a window's blink phase
    // turning); a nap ends there. 0: nothing is due.
    uint64_t due_us = 0;
};

struct State {
    uint64_t next_frame_us = 0;
    uint64_t active_us = 0;        // last key, drawing or sleep
    uint64_t answer_until_us = 0;  // the last key's answer is looked for till then; 0: none
    bool input_ended = false;
    uint64_t frame_us = kFrameUs;  // between frames: a window's display may refresh faster
};

// What the host does next.
struct Step {
    bool show = false;     // present a frame
    uint64_t nap_us = 0;   // sleep this long (input ends it early)
    bool give_up = false;  // the program waits for a key that cannot come
    bool stay = false;     // the next key test should come to the host too (it may nap)
    bool operator==(const Step&) const = default;
};

struct Result {
    State state;
    Step step;
};

Result next(const State& s, const Event& e);

// While a key's answer is looked for, the next moment a key test would do
// something: a frame due, or the end of the look. A key test that comes then
// instead of on every test finds the same, and a drawing between runs at full
// speed. 0: nothing to look for but the watcher's tick.
inline uint64_t look_at_us(const State& s) {
    return s.answer_until_us == 0 ? 0 : std::min(s.next_frame_us, s.answer_until_us);
}

// Before this moment a key test or clock read changes nothing and asks for
// nothing: a host that is asked on every byte can skip next() until then.
inline uint64_t quiet_until_us(const State& s) {
    if (s.answer_until_us != 0) return 0;
    return std::min(s.next_frame_us, s.active_us + kStayUs);
}

// A host that answers key tests from its own clock (the window's) shuts the
// key-test gate for the tests it can vouch for: half of those that fit before
// `until_ns` (when a key test next has something to do) at the pace they came
// (`ns_per_test`), at most twice the last grant and one more, at most
// kMaxWaivedTests. So it is asked again no later than the first test at or
// after `until_ns` while the pace holds, and a pace that slows at once costs
// at most the last grant's tests.
inline constexpr uint32_t kMaxWaivedTests = 64;
inline uint32_t waivable_tests(uint64_t now_ns, uint64_t until_ns, uint64_t ns_per_test, uint32_t last) {
    if (until_ns <= now_ns) return 0;
    const uint64_t fit = (until_ns - now_ns) / std::max<uint64_t>(ns_per_test, 1);
    return uint32_t(std::min<uint64_t>({fit / 2, uint64_t{last} * 2 + 1, kMaxWaivedTests}));
}

}  // namespace host::pacing
