// Runs arbitrary bytes as an application script on a headless machine.
// Byte 0 says how many of the following bytes are keys for the questions
// (see fuzz::scripted_key); the rest is the script. Everything the run creates
// stays in one private directory under $TMPDIR, emptied before each run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/formrun_support.h"
#include "fuzz/fuzz_support.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t keys = std::min<size_t>(data[0] % (kMaxKeys + 1), size - 1);
    const std::string_view script(reinterpret_cast<const char*>(data) + 1 + keys, size - 1 - keys);
    reset_dir(script);

    pc::Machine m;
    host::HeadlessHost host(m);
    fuzz::set_up_host(host);
    for (size_t i = 0; i < keys; ++i) fuzz::scripted_key(host, data[1 + i]);

    formrun::runtime::Screen screen;
    formrun::runtime::init(screen, m);
    formrun::State state;
    state.screen = &screen;
    fuzz::run_script_reporting(state, host, kScriptName);
    fuzz::check(m.cursor_row < 25 && m.cursor_col < 80);
    return 0;
}
