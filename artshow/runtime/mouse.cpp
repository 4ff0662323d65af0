/*
 * A request is a register set passed by value to call, which hands back the registers after INT
 * 33h; mouse.m must point to a machine first.
 */
#include "artshow/runtime/mouse.h"

#include "pc/mouse.h"

namespace artshow::runtime {
namespace {

pc::mouse::Regs call(Mouse& mouse, pc::mouse::Regs regs) {
    pc::mouse::int33(*mouse.m, regs);
    return regs;
}

}  // namespace

bool vector_set(const pc::Machine& m) { return (m.ivt[0xCC] | m.ivt[0xCD]) != 0; }

bool reset(Mouse& mouse) { return call(mouse, {0, 0, 0, 0}).ax != 0; }

MouseState read_state(Mouse& mouse) {
    const pc::mouse::Regs r = call(mouse, {3, 0, 0, 0});
    MouseState s;
    s.buttons = static_cast<uint8_t>(r.bx & 3);
    s.column = r.cx / 8 + 1;
    s.row = r.dx / 8 + 1;
    return s;
}

void place_pointer(Mouse& mouse, int column, int row) {
    // Column 2 gives pixel 15, the last of its cell, which read_state turns back into 15 / 8 + 1 =
    // 2.
    call(mouse, {4, 0, static_cast<uint16_t>(column * 8 - 1), static_cast<uint16_t>(row * 8 - 1)});
}

bool press_query(Mouse& mouse, uint16_t button) { return call(mouse, {5, button, 0, 0}).bx > 0; }

}  // namespace artshow::runtime
