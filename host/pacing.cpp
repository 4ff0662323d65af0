#include "host/pacing.h"

#include <algorithm>

namespace host::pacing {

Result next(const State& s, const Event& e) {
    Result r{s, {}};
    State& n = r.state;
    switch (e.kind) {
    case Kind::Key:
        // Through the next frame's time: a frame just shown holds the answer back till then.
        n.answer_until_us = std::max(e.now_us, s.next_frame_us) + kAnswerUs;
        [[fallthrough]];
    case Kind::Drawn:
    case Kind::Sleep: n.active_us = e.now_us; return r;
    case Kind::Shown: n.next_frame_us = e.now_us + s.frame_us; return r;
    case Kind::Unchanged: n.next_frame_us = e.now_us + kLookUs; return r;
    case Kind::InputEnded: n.input_ended = true; return r;
    case Kind::KeyTest:
    case Kind::ClockRead: break;
    }
    r.step.show = e.now_us >= s.next_frame_us;
    if (e.now_us >= s.answer_until_us) n.answer_until_us = 0;
    const uint64_t quiet = e.now_us > s.active_us ? e.now_us - s.active_us : 0;
    if (quiet < kStayUs) return r;
    r.step.stay = true;
    if (quiet < kQuietUs) return r;
    const bool key_test = e.kind == Kind::KeyTest;
    const uint64_t nap = std::clamp(quiet / 4, kMinNapUs, kMaxNapUs);
    r.step.nap_us = key_test ? nap : std::min(nap, kClockNapUs);
    if (e.due_us != 0) r.step.nap_us = std::min(r.step.nap_us, e.due_us > e.now_us ? e.due_us - e.now_us : 0);
    r.step.give_up = key_test && s.input_ended && quiet >= kGiveUpUs;
    return r;
}

}  // namespace host::pacing
