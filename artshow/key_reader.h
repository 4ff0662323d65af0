// One call that waits for input and returns one key code: character keys as
// their character, extended keys moved above 127, mouse moves and buttons as
// codes of their own. Also the lock-key states the main screen saves and sets.
#pragma once

#include <cstdint>

#include "artshow/runtime/lock_keys.h"
#include "artshow/runtime/mouse.h"
#include "artshow/runtime/text_console.h"

namespace artshow::keys {

// Codes of the keys and mouse actions the viewer acts on.
inline constexpr uint8_t kCtrlC = 3, kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32;
inline constexpr uint8_t kMouseUp = 128, kMouseDown = 129, kMouseLeft = 130, kMouseRight = 131,
                         kMouseRightButton = 132, kMouseLeftButton = 133;
inline constexpr uint8_t kAltX = 173, kF1 = 187, kF2 = 188, kUp = 200, kPgUp = 201, kLeft = 203, kRight = 205,
                         kDown = 208, kPgDn = 209;

struct KeyReader {
    pc::Machine* m = nullptr;
    runtime::TextConsole* con = nullptr;
    runtime::Mouse mouse;
    bool mouse_present = false;
    int16_t sensitivity = 0;                  // horizontal dead zone in columns
    void (*idle)() = nullptr;                 // called on every poll while waiting
    void (*filter)(uint8_t& code) = nullptr;  // may change the code just before it is returned
};

// Mouse detection and the default hooks. The driver is called only when the
// INT 33h vector is set.
void start_up(KeyReader& k, pc::Machine& m, runtime::TextConsole& con);

// The code of an extended key's scan code; false for scan codes that give none.
bool extended_code(uint8_t scan, uint8_t& code);

uint8_t read_key(KeyReader& k);

}  // namespace artshow::keys
