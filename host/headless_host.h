// A host for tests: keys come from a script, the clock is virtual and only
// moves when the program waits, and the screen can be dumped as text. Once the
// script has run out, a program waiting for a key ends in pc::InputEnded, as
// it would on a terminal whose input ended, so a test can stop a program that
// would otherwise wait for ever.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "pc/host.h"

namespace host {

class HeadlessHost : public pc::Host {
public:
    explicit HeadlessHost(pc::Machine& m);
    ~HeadlessHost() override;

    // --- the key script, consumed in order ---
    void key(uint8_t ch, uint8_t scan = 0);  // one BIOS key word
    void text(std::string_view chars);       // character keys, scan code 0
    void pause_ms(uint32_t ms);              // nothing pressed for ms of virtual time
    void after_polls(uint32_t n);            // next key only after n more key tests
    bool script_done() const { return script_.empty(); }

    // Virtual time idles this long after the script ran out before a key test
    // says input ended (a blocking read says so at once).
    uint64_t exhaust_after_us = 5'000'000;
    // Every empty key test and every wall-clock read costs this much time.
    uint64_t poll_cost_us = 10;
    pc::LocalTime start_time{};  // wall clock at virtual time 0
    bool redirected_io = false;
    int bells = 0;
    uint64_t polls = 0;

    // The virtual clock in microseconds. Tests may read and set it; both go
    // through the host so key tests it has waived are accounted for first.
    class Clock {
    public:
        explicit Clock(HeadlessHost& h) : h_(h) {}
        Clock(const Clock&) = delete;
        operator uint64_t() const {
            h_.settle();
            return h_.now_;
        }
        Clock& operator=(uint64_t us) {
            h_.settle();
            h_.now_ = us;
            return *this;
        }

    private:
        HeadlessHost& h_;
    };
    Clock clock_us{*this};

    // --- screen dumps of the visible page ---
    std::string text_dump() const;  // one UTF-8 line per row, CP437 glyphs
    std::string attr_dump() const;  // one line per row, two hex digits per cell
    std::string dump() const;       // text, a blank line, attributes

    // Host
    bool poll() override;
    bool wait_key() override;
    uint64_t now_us() override {
        settle();
        return now_;
    }
    void sleep_until_us(uint64_t t) override;
    pc::LocalTime local_time() override;
    void bell() override { ++bells; }
    bool redirected() const override { return redirected_io; }

private:
    struct Item {
        enum Kind { Key, Pause, Polls } kind;
        uint32_t value;  // key word, milliseconds, or poll count
    };
    void deliver();  // move due keys into the BIOS buffer
    void settle();   // account for the key tests waived since the last call
    uint32_t quiet_polls() const;
    pc::Machine& m_;
    uint64_t now_ = 0;
    std::deque<Item> script_;
    uint64_t due_us_ = 0;  // end of the pause at the head of the script
    bool pausing_ = false;
    uint32_t polls_left_ = 0;
    bool counting_polls_ = false;
    uint64_t exhausted_at_ = 0;
    bool exhausted_ = false;
    uint32_t granted_ = 0;  // key tests waived by the last poll
};

}  // namespace host
