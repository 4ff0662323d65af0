// The text console ARTSHOW writes through: a colour pair, a window with
// window-relative positions, keyboard, delay and speaker.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace artshow::runtime {

struct TextConsole {
    pc::Machine* m = nullptr;
    uint8_t attr = 0x07;                // current colour pair as one attribute byte
    uint8_t win_left = 1, win_top = 1;  // current window, screen coordinates
    uint8_t win_right = 80, win_bottom = 25;
    uint8_t x = 1, y = 1;      // cursor, screen coordinates
    int pending_scan = -1;     // second byte of an extended key, once read
    uint64_t deadline_us = 0;  // where the millisecond waits have got to
};

void init(TextConsole& c, pc::Machine& m);

// A foreground of 16 or more gives its low four bits with blink.
void set_foreground(TextConsole& c, uint8_t fg);
void set_background(TextConsole& c, uint8_t bg);

void set_window(TextConsole& c, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);  // cursor to top left
void clear_window(TextConsole& c);                     // blanks in the current colours, cursor to top left
void go_to(TextConsole& c, uint8_t col, uint8_t row);  // window-relative
uint8_t where_x(const TextConsole& c);                 // window-relative
uint8_t where_y(const TextConsole& c);

void write(TextConsole& c, std::string_view text);
void write_char(TextConsole& c, uint8_t ch);
void line_break(TextConsole& c);
void insert_line(TextConsole& c);
void delete_line(TextConsole& c);

// Inline: the renderer tests for a key once per byte it reads.
inline bool key_pressed(TextConsole& c) { return c.pending_scan >= 0 || pc::key_waiting(*c.m); }
// Key tests that surely find nothing, and the accounting for a run of them
// (pc::quiet_key_tests); an extended key's waiting scan code is a key.
inline uint32_t quiet_key_tests(const TextConsole& c) {
    return c.pending_scan >= 0 ? 0 : pc::quiet_key_tests(*c.m);
}
inline void skip_key_tests(TextConsole& c, uint32_t n) { pc::skip_key_tests(*c.m, n); }
uint8_t read_char(TextConsole& c);  // extended keys: 0, then the scan code
// Waits ms milliseconds against a running deadline, so many short waits add up
// exactly; 0 returns at once.
void delay(TextConsole& c, uint32_t ms);
void no_sound(TextConsole& c);

}  // namespace artshow::runtime
