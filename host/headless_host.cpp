#include "host/headless_host.h"

#include <algorithm>
#include <cstdio>

#include "pc/cp437.h"

namespace host {

HeadlessHost::HeadlessHost(pc::Machine& m) : m_(m) { m.host = this; }

HeadlessHost::~HeadlessHost() {
    if (m_.host == this) m_.host = nullptr;
}

void HeadlessHost::key(uint8_t ch, uint8_t scan) {
    settle();  // a key scripted mid-run must not wait behind waived tests
    script_.push_back({Item::Key, static_cast<uint32_t>(scan << 8 | ch)});
}

void HeadlessHost::text(std::string_view chars) {
    for (char c : chars) key(static_cast<uint8_t>(c));
}

void HeadlessHost::pause_ms(uint32_t ms) {
    settle();
    script_.push_back({Item::Pause, ms});
}

void HeadlessHost::after_polls(uint32_t n) {
    settle();
    script_.push_back({Item::Polls, n});
}

void HeadlessHost::deliver() {
    while (!script_.empty()) {
        Item& it = script_.front();
        if (it.kind == Item::Pause) {
            if (!pausing_) {
                pausing_ = true;
                due_us_ = now_ + uint64_t{it.value} * 1000;
            }
            if (now_ < due_us_) return;
            pausing_ = false;
            script_.pop_front();
        } else if (it.kind == Item::Polls) {
            if (!counting_polls_) {
                counting_polls_ = true;
                polls_left_ = it.value;
            }
            if (polls_left_ > 0) return;
            counting_polls_ = false;
            script_.pop_front();
        } else {
            // The script waits while the buffer is full, as a terminal's
            // input waits in the kernel: no scripted key is dropped.
            if (m_.keys.room() == 0) return;
            // Through push_key, so Caps Lock acts as it does on real keys.
            pc::push_key(m_, static_cast<uint8_t>(it.value & 0xFF), static_cast<uint8_t>(it.value >> 8));
            script_.pop_front();
        }
    }
}

// An empty key test that cannot deliver a key only costs time and counts, so
// a run of them can be waived and accounted for afterwards, exactly.
constexpr uint32_t kWaivedPolls = 64;

void HeadlessHost::settle() {
    if (granted_ == 0) return;
    const uint32_t used = granted_ - pc::key_gate_count(m_);
    polls += used;
    now_ += uint64_t{used} * poll_cost_us;
    if (counting_polls_) polls_left_ -= std::min(used, polls_left_);
    granted_ = 0;
    pc::shut_key_gate(m_, 0);
}

// How many of the next key tests surely deliver nothing.
uint32_t HeadlessHost::quiet_polls() const {
    if (script_.empty()) return kWaivedPolls;
    if (counting_polls_) return polls_left_ > 1 ? std::min(kWaivedPolls, polls_left_ - 1) : 0;
    if (pausing_ && due_us_ > now_) {
        if (poll_cost_us == 0) return kWaivedPolls;  // only a sleep ends this pause
        const uint64_t n = (due_us_ - now_) / poll_cost_us;
        return n > 1 ? uint32_t(std::min<uint64_t>(kWaivedPolls, n - 1)) : 0;
    }
    return 0;
}

bool HeadlessHost::poll() {
    pc::Machine& m = m_;
    settle();
    ++polls;
    if (counting_polls_ && polls_left_ > 0) --polls_left_;
    deliver();
    if (!m.keys.empty()) return true;
    now_ += poll_cost_us;
    deliver();
    if (script_.empty() && m.keys.empty()) {
        if (!exhausted_) {
            exhausted_ = true;
            exhausted_at_ = now_;
        } else if (now_ - exhausted_at_ >= exhaust_after_us) {
            return false;
        }
    } else {
        exhausted_ = false;
    }
    if (m.keys.empty()) granted_ = pc::shut_key_gate(m, quiet_polls());
    return true;
}

bool HeadlessHost::wait_key() {
    pc::Machine& m = m_;
    settle();
    deliver();
    while (m.keys.empty()) {
        if (script_.empty()) return false;
        Item& it = script_.front();
        if (it.kind == Item::Pause) {
            if (!pausing_) {
                pausing_ = true;
                due_us_ = now_ + uint64_t{it.value} * 1000;
            }
            if (now_ < due_us_) now_ = due_us_;
        } else if (it.kind == Item::Polls) {
            // A blocking read is one long poll.
            if (!counting_polls_) counting_polls_ = true;
            polls_left_ = 0;
        }
        deliver();
    }
    return true;
}

void HeadlessHost::sleep_until_us(uint64_t t) {
    settle();
    if (t > now_) now_ = t;
    deliver();
}

pc::LocalTime HeadlessHost::local_time() {
    settle();
    now_ += poll_cost_us;
    deliver();
    pc::LocalTime t = start_time;
    uint64_t cs = now_ / 10000;  // hundredths since start
    uint64_t total = ((uint64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths + cs;
    uint64_t days = total / 8640000;
    total %= 8640000;
    t.hundredths = int(total % 100);
    t.second = int(total / 100 % 60);
    t.minute = int(total / 6000 % 60);
    t.hour = int(total / 360000);
    t.day += int(days);  // tests stay well inside one month
    return t;
}

std::string HeadlessHost::text_dump() const {
    std::string out;
    for (int r = 1; r <= m_.rows; ++r) {
        for (int c = 1; c <= m_.columns; ++c) {
            uint8_t ch = pc::cell_char(m_, c, r);
            char32_t u = m_.font ? m_.font->unicode[ch] : pc::cp437_to_unicode(ch);
            pc::append_utf8(out, u);
        }
        out += '\n';
    }
    return out;
}

std::string HeadlessHost::attr_dump() const {
    std::string out;
    char buf[3];
    for (int r = 1; r <= m_.rows; ++r) {
        for (int c = 1; c <= m_.columns; ++c) {
            std::snprintf(buf, sizeof buf, "%02X", pc::cell_attr(m_, c, r));
            out += buf;
        }
        out += '\n';
    }
    return out;
}

std::string HeadlessHost::dump() const { return text_dump() + "\n" + attr_dump(); }

}  // namespace host
