#include "pc/machine.h"

#include <cstring>

#include "pc/host.h"

namespace pc {

// The key services are where a program learns that no key can come: the one
// place InputEnded is raised.
bool key_waiting_slow(Machine& m) {
    if (m.host && !m.host->poll()) throw InputEnded{};
    return !m.keys.empty();
}

uint16_t read_key(Machine& m) {
    while (m.keys.empty()) {
        if (!m.host) return 0;
        if (!m.host->wait_key()) throw InputEnded{};
    }
    uint16_t k = m.keys.front();
    m.keys.pop_front();
    return k;
}

void push_key(Machine& m, uint8_t ch, uint8_t scan) {
    if (keyboard_flags(m) & kCapsLockBit) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
        else if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch + 32);
    }
    if (!m.keys.push_back(static_cast<uint16_t>(scan << 8 | ch))) bell(m);
}

uint64_t now_us(Machine& m) { return m.host ? m.host->now_us() : 0; }
bool no_more_keys(const Machine& m) { return m.host && m.host->input_ended(); }

void sleep_until_us(Machine& m, uint64_t t) {
    if (m.host) m.host->sleep_until_us(t);
}

void sleep_ms(Machine& m, uint32_t ms) {
    if (ms == 0 || !m.host) return;
    m.host->sleep_until_us(m.host->now_us() + uint64_t{ms} * 1000);
}

LocalTime local_time(Machine& m) { return m.host ? m.host->local_time() : LocalTime{}; }

void bell(Machine& m) {
    if (m.host) m.host->bell();
}

}  // namespace pc
