// The mouse driver behind INT 33h: functions 0 (reset), 3 (state), 4 (set
// position) and 5 (press count). A host that has a mouse installs it and feeds
// it motion and buttons; a program reaches it only through the interrupt.
// The pointer is never drawn.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct Machine;

namespace mouse {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// A driver loaded in this one's place, as tests load a scripted one.
class Driver {
public:
    virtual ~Driver() = default;
    virtual void int33(Regs& regs) = 0;
};

// The pointer lives in the driver's virtual coordinates, 8 units a text cell.
inline constexpr int kUnitsPerCell = 8;

struct State {
    bool installed = false;
    Driver* other = nullptr;            // set: it answers instead
    double x = 0, y = 0;                // fractions: a host's motion is finer than a unit
    uint16_t buttons = 0;               // held now: bit 0 left, bit 1 right
    std::array<uint16_t, 2> presses{};  // since the last function 5 for that button
};

// Puts the driver behind the vector at 0000:00CC.
void install(Machine& m);
void install(Machine& m, Driver& other);

// The interrupt, registers in and out. With nothing installed it answers
// AX = 0, as a reset does when there is no mouse.
void int33(Machine& m, Regs& regs);

// What a host feeds: motion by so many text cells, held at the screen's
// edges; a button (0 left, 1 right) going down or up.
void move_by(Machine& m, double columns, double rows);
void button(Machine& m, int which, bool down);

}  // namespace mouse
}  // namespace pc
