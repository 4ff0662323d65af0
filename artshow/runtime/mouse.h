// The mouse driver as the viewer reaches it: INT 33h functions 0, 3, 4 and 5
// of the PC's interrupt, called only when the interrupt vector is set. The
// terminal host installs no driver; the window host does.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace artshow::runtime {

struct Mouse {
    pc::Machine* m = nullptr;
};

struct MouseState {
    uint8_t buttons = 0;      // bit 0 left, bit 1 right
    int column = 1, row = 1;  // character cell, from 1
};

// True when the offset half of the INT 33h vector (0000:00CC) is not 0.
bool vector_set(const pc::Machine& m);

bool reset(Mouse& mouse);                               // function 0: AX != 0 when installed
MouseState read_state(Mouse& mouse);                    // function 3
void place_pointer(Mouse& mouse, int column, int row);  // function 4
bool press_query(Mouse& mouse, uint16_t button);        // function 5: 0 left, 1 right

}  // namespace artshow::runtime
