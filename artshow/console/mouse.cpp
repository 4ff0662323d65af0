#include "artshow/console/mouse.h"

namespace artshow::console {
namespace {

// A set vector with nothing behind it answers like a driver that is not there.
MouseRegs call(Mouse& mouse, MouseRegs regs) {
    if (mouse.driver) mouse.driver->int33(regs);
    else regs.ax = 0;
    return regs;
}

}  // namespace

bool vector_set(const pc::Machine& m) { return (m.ivt[0xCC] | m.ivt[0xCD]) != 0; }

bool reset(Mouse& mouse) { return call(mouse, MouseRegs{0, 0, 0, 0}).ax != 0; }

MouseState read_state(Mouse& mouse) {
    MouseRegs r = call(mouse, MouseRegs{3, 0, 0, 0});
    MouseState s;
    s.buttons = static_cast<uint8_t>(r.bx & 3);
    s.column = r.cx / 8 + 1;
    s.row = r.dx / 8 + 1;
    return s;
}

void place_pointer(Mouse& mouse, int column, int row) {
    call(mouse, MouseRegs{4, 0, static_cast<uint16_t>(column * 8 - 1), static_cast<uint16_t>(row * 8 - 1)});
}

bool press_query(Mouse& mouse, uint16_t button) {
    return call(mouse, MouseRegs{5, button, 0, 0}).bx > 0;
}

}  // namespace artshow::console
