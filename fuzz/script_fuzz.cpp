// Runs arbitrary bytes as an application script on a headless machine.
// Byte 0 says how many of the following bytes are keys for the questions
// (see scripted_key); the rest is the script. Everything the run creates
// stays in one private directory under $TMPDIR, emptied before each run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "formrun/console/error_report.h"
#include "formrun/console/screen_console.h"
#include "formrun/script_runner.h"
#include "fuzz/fuzz_support.h"
#include "pc/headless_host.h"

namespace {

constexpr size_t kMaxKeys = 31;
constexpr const char* kScriptName = "FUZZ.VRN";
// A little art a script may name: colours, moves, erases, a saved position.
constexpr std::string_view kArtName = "ART.ANS";
constexpr std::string_view kArt =
    "\x1b[2J\x1b[1;33mART\x1b[0m\r\n\x1b[5;10H\x1b[44m box \x1b[s\x1b[1A\x1b[K"
    "\x1b[u\x1b[7mX\x1b[m\t|\x08\x1b[80C!\r\n\x1a";

// Leaves the directory holding just what this run is given, and checks the
// last run did not take the process elsewhere.
void reset_dir(std::string_view script) {
    const fuzz::fs::path& dir = fuzz::work_in_private_dir("script_fuzz");
    fuzz::check_in(dir);
    fuzz::empty_dir(dir);
    fuzz::write_file(dir / kArtName, kArt);
    fuzz::write_file(dir / kScriptName, script);
}

// Low values are the editing keys, the rest printable characters; a byte
// with the top bits set is a pause instead, so idle time lands in between.
void scripted_key(pc::HeadlessHost& host, uint8_t b) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t keys = std::min<size_t>(data[0] % (kMaxKeys + 1), size - 1);
    const std::string_view script(reinterpret_cast<const char*>(data) + 1 + keys, size - 1 - keys);
    reset_dir(script);

    pc::Machine m;
    pc::HeadlessHost host(m);
    host.start_time = {1994, 3, 7, 23, 59, 58, 50};   // a midnight falls inside long delays
    // Delays busy-read the clock: a dearer read makes them cheap in real time.
    host.poll_cost_us = 1000;
    host.exhaust_after_us = 20'000;
    for (size_t i = 0; i < keys; ++i) scripted_key(host, data[1 + i]);

    formrun::console::Screen screen;
    formrun::console::init(screen, m);
    formrun::State state;
    state.screen = &screen;
    try {
        const formrun::Fault f = formrun::run_script(state, kScriptName);
        host.redirected_io = true;   // the report must not wait for a key
        if (f) formrun::console::report_fatal(screen, f.error, f.where);
    } catch (const pc::ScriptExhausted&) {
        // A question or pause waiting for more keys than were scripted.
    }
    fuzz::check(m.cursor_row < 25 && m.cursor_col < 80);
    return 0;
}
