// The narrow seam between the emulated PC and the world. A host shows video
// memory and delivers input and time; the programs never see it directly.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

class Host {
public:
    virtual ~Host() = default;

    // Key test: take in any input that has arrived (into m.keys) and show a
    // frame when one is due. Must stay cheap: programs call it once per byte.
    virtual void poll(Machine& m) = 0;
    // Show the screen, then block until m.keys holds at least one key.
    virtual void wait_key(Machine& m) = 0;

    virtual uint64_t now_us() = 0;                       // monotonic
    virtual void sleep_until_us(Machine& m, uint64_t t) = 0;
    virtual LocalTime local_time(Machine& m) = 0;         // wall clock
    virtual void bell(Machine& m) = 0;

    // True when standard input or output is not the terminal the host runs
    // on (DOS programs check this before they wait for "any key").
    virtual bool redirected() const = 0;
};

}  // namespace pc
