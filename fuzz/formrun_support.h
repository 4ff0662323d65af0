// What FORMRUN's fuzz targets share: a headless host whose delays are cheap,
// keys from bytes, and a script run to its end or its error report.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "formrun/runtime/error_report.h"
#include "formrun/runtime/screen_console.h"
#include "formrun/script_runner.h"
#include "fuzz/fuzz_support.h"
#include "host/headless_host.h"

namespace fuzz {

inline void set_up_host(host::HeadlessHost& host) {
    host.start_time = {1994, 3, 7, 23, 59, 58, 50};  // a midnight falls inside long delays
    // Delays busy-read the clock: a dearer read makes them cheap in real time.
    host.poll_cost_us = 1000;
    host.exhaust_after_us = 20'000;
}

// Low values are the editing and menu keys, the rest printable characters; a
// byte with the top bits set is a pause instead, so idle time lands in between.
inline void scripted_key(host::HeadlessHost& host, uint8_t b) {
    struct Key {
        uint8_t ch, scan;
    };
    static constexpr Key kSpecial[] = {
        {13, 0x1C}, {27, 0x01}, {8, 0x0E}, {0, 0x4B}, {0, 0x4D}, {0, 0x48}, {0, 0x50}, {0, 0x53},
    };
    static_assert(std::size(kSpecial) == 8);
    if (b >= 0xF0) host.pause_ms((b & 0x0F) * 10u);
    else if (b < 0x40) host.key(kSpecial[b % 8].ch, kSpecial[b % 8].scan);
    else host.key(static_cast<uint8_t>(0x20 + b % 0x60));
}

// Runs a script as the program would, with the error report after a fault;
// stops quietly where it waits for more keys than were scripted.
// Checked: the script's files are closed however it returned.
inline void run_script_reporting(formrun::State& state, host::HeadlessHost& host, std::string_view name) {
    const Descriptors fds;
    try {
        const formrun::Fault f = formrun::run_script(state, name);
        fds.check_closed();
        host.redirected_io = true;  // the report must not wait for a key
        if (f) formrun::runtime::report_fatal(*state.screen, f.error, f.where);
    } catch (const pc::InputEnded&) {
        fds.close_abandoned();
    }
}

}  // namespace fuzz
