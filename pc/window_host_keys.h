// PC keys from a window system's key events: the BIOS key word that INT 16h
// function 00h returns for each key of the 102-key keyboard.
#pragma once

#include <cstdint>

namespace pc::window_keys {

struct Mods {
    bool shift = false, ctrl = false, alt = false, num_lock = false;
};

// `usage` is the key's USB HID usage (page 7), which is what SDL's scan codes
// are: keys by their place on the keyboard, as the BIOS saw them. Returns 0
// for a key or combination the BIOS gives no word for. Caps Lock is left to
// push_key.
uint16_t key_word(int usage, Mods mods);

// Keypad digit 0-9 of a usage (for Alt + keypad codes), or -1.
int keypad_digit(int usage);

}  // namespace pc::window_keys
