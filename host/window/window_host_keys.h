// PC keys from a window system's key events. The window system names keys by
// their place on the keyboard; pc/bios_keys says what the BIOS queues for them.
#pragma once

#include <optional>

#include "pc/bios_keys.h"

namespace host::window_keys {

// The PC key at the place of `usage`, a key's USB HID usage (page 7), which
// is what SDL's scan codes are; nothing for keys the PC keyboard lacks and for
// the lock and shift keys, which the host keeps in the flag byte itself.
std::optional<pc::PcKey> key_of_usage(int usage);

// Keypad digit 0-9 of a usage (for Alt + keypad codes), or -1.
int keypad_digit(int usage);

}  // namespace host::window_keys
