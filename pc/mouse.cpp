/*
 * Answers the mouse interrupt from the State in Machine::mouse, which move_by and button update.
 * Positions keep their fractions between moves, and the program reads them cut to whole units.
 * Once another Driver is installed, int33 hands it every call and leaves this State alone.
 */
#include "pc/mouse.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc::mouse {
namespace {

// Where the driver answers: an address in the BIOS segment, as a real
// driver's would be somewhere; nothing reads it but the vector test.
constexpr auto kVector = std::to_array<uint8_t>({0x00, 0x01, 0x00, 0xF0});  // F000:0100
static_assert(kVector.size() == 4);
constexpr size_t kVectorAt = 0x33 * 4;

// The last unit on the screen: 80 columns give 639.
double max_x(const Machine& m) { return m.columns * kUnitsPerCell - 1.0; }
double max_y(const Machine& m) { return m.rows * kUnitsPerCell - 1.0; }

void place(State& s, const Machine& m, double x, double y) {
    s.x = std::clamp(x, 0.0, max_x(m));
    s.y = std::clamp(y, 0.0, max_y(m));
}

}  // namespace

void install(Machine& m) {
    std::copy(kVector.begin(), kVector.end(), m.ivt.begin() + kVectorAt);
    m.mouse.installed = true;
}

void install(Machine& m, Driver& other) {
    install(m);
    m.mouse.other = &other;
}

void int33(Machine& m, Regs& r) {
    State& s = m.mouse;
    if (s.other) {
        s.other->int33(r);
        return;
    }
    if (!s.installed) {
        r.ax = 0;
        return;
    }
    switch (r.ax) {
    case 0:  // reset: installed, two buttons, pointer hidden in the middle
        r.ax = 0xFFFF, r.bx = 2;
        s.x = m.columns * kUnitsPerCell / 2, s.y = m.rows * kUnitsPerCell / 2;
        s.presses = {};
        break;
    case 3: r.bx = s.buttons, r.cx = uint16_t(s.x), r.dx = uint16_t(s.y); break;
    // Read as signed, so 0xFFFF is -1 and stops at the left or top edge, not the far one.
    case 4: place(s, m, double(int16_t(r.cx)), double(int16_t(r.dx))); break;
    case 5: {
        // Any BX other than 1 selects the left button, and reading a count clears that one alone.
        const size_t b = r.bx == 1 ? 1 : 0;
        r.ax = s.buttons, r.bx = s.presses[b], r.cx = uint16_t(s.x), r.dx = uint16_t(s.y);
        s.presses[b] = 0;
        break;
    }
    default: break;
    }
}

void move_by(Machine& m, double columns, double rows) {
    place(m.mouse, m, m.mouse.x + columns * kUnitsPerCell, m.mouse.y + rows * kUnitsPerCell);
}

void button(Machine& m, int which, bool down) {
    if (which < 0 || which > 1) return;
    const auto bit = uint16_t(1u << which);
    if (down) {
        m.mouse.buttons |= bit;
        ++m.mouse.presses[size_t(which)];
    } else {
        // The press count stays, so a click that ends between two calls of function 5 is still
        // reported.
        m.mouse.buttons &= uint16_t(~bit);
    }
}

}  // namespace pc::mouse
