#include "artshow/key_reader.h"

#include <array>

namespace artshow::keys {
namespace {

struct ScanRange {
    uint8_t first, last;  // scan codes, inclusive
    uint8_t add;          // code = scan + add, modulo 256
};

// Extended keys that give a code; every other scan code is dropped.
constexpr auto kScanRanges = std::to_array<ScanRange>({
    //  first  last  add
    {15, 15, 128},   // Shift-Tab
    {16, 25, 128},   // Alt-Q .. Alt-P
    {30, 38, 128},   // Alt-A .. Alt-L
    {44, 50, 128},   // Alt-Z .. Alt-M
    {59, 68, 128},   // F1 .. F10
    {71, 73, 128},   // Home, Up, PgUp
    {75, 75, 128},   // Left
    {77, 77, 128},   // Right
    {79, 127, 128},  // End .. Alt-8
    {128, 140, 6},   // Alt-9 .. Alt-F12
});
static_assert(kScanRanges.size() == 10);

constexpr int kMidColumn = 40, kMidRow = 13;
constexpr uint32_t kButtonRepeatMs = 200;

void no_idle() {}
void no_filter(uint8_t&) {}

// A held button gives its code at most once per repeat time; the press
// queries then empty the driver's press count.
void button(KeyReader& k, uint16_t which, uint8_t code_of_button, uint8_t& code, bool& found) {
    code = code_of_button;
    found = true;
    pc::sleep_ms(*k.m, kButtonRepeatMs);
    while (runtime::press_query(k.mouse, which)) {
    }
}

void poll_mouse(KeyReader& k, uint8_t& code, bool& found) {
    runtime::MouseState s = runtime::read_state(k.mouse);
    if (s.buttons == 1) button(k, 0, kMouseLeftButton, code, found);
    else if (s.buttons == 2) button(k, 1, kMouseRightButton, code, found);

    // Movement wins over a button of the same poll.
    uint8_t moved = 0;
    if (s.row - kMidRow > 1) moved = kMouseDown;
    else if (kMidRow - s.row > 1) moved = kMouseUp;
    else if (s.column - kMidColumn > k.sensitivity) moved = kMouseRight;
    else if (kMidColumn - s.column > k.sensitivity) moved = kMouseLeft;
    if (moved) {
        code = moved;
        found = true;
    }
}

}  // namespace

void start_up(KeyReader& k, pc::Machine& m, runtime::TextConsole& con) {
    k.m = &m;
    k.con = &con;
    k.mouse = runtime::Mouse{&m};
    k.mouse_present = runtime::vector_set(m) && runtime::reset(k.mouse);
    if (k.mouse_present) k.sensitivity = 1;
    k.idle = no_idle;
    k.filter = no_filter;
}

bool extended_code(uint8_t scan, uint8_t& code) {
    for (const ScanRange& r : kScanRanges) {
        if (scan >= r.first && scan <= r.last) {
            code = static_cast<uint8_t>(scan + r.add);
            return true;
        }
    }
    return false;
}

uint8_t read_key(KeyReader& k) {
    uint8_t code = 0;
    bool found = false;
    if (k.mouse_present) runtime::place_pointer(k.mouse, kMidColumn, kMidRow);
    for (bool done = false; !done;) {
        k.idle();
        if (k.mouse_present) poll_mouse(k, code, found);
        done = runtime::key_pressed(*k.con) || found;
    }
    // A key that is waiting with a mouse code stays for the next call.
    while (!found) {
        uint8_t ch = runtime::read_char(*k.con);
        if (ch != 0) {
            code = ch;
            found = true;
        } else {
            found = extended_code(runtime::read_char(*k.con), code);
        }
    }
    k.filter(code);
    return code;
}

}  // namespace artshow::keys
