// The narrow seam between the emulated PC and the world. A host shows video
// memory and delivers input and time; the programs never see it directly.
// A host is bound to one machine, which it is given when it is made.
#pragma once

#include <cstdint>

#include "pc/exit_codes.h"
#include "pc/machine.h"

namespace pc {

class Host {
public:
    virtual ~Host() = default;

    // Key test: take in any input that has arrived (into the machine's keys)
    // and show a frame when one is due. Must stay cheap: programs call it once
    // per byte. False when no key can come any more (input ended): the host
    // has given its screen back and the caller ends the program.
    virtual bool poll() = 0;
    // Show the screen, then block until the machine's keys hold at least one
    // key. False as poll() is.
    virtual bool wait_key() = 0;

    virtual uint64_t now_us() = 0;                       // monotonic
    virtual void sleep_until_us(uint64_t t) = 0;
    virtual LocalTime local_time() = 0;                  // wall clock
    virtual void bell() = 0;

    // What ends the program once poll() or wait_key() said false: a line for
    // standard error (or null) and the exit status.
    struct InputEnd {
        const char* message;
        int status;
    };
    virtual InputEnd input_end() const {
        return {"Input ended while the program was waiting for a key.", exit_code::kInputEnded};
    }

    // True when standard input or output is not the terminal the host runs
    // on (DOS programs check this before they wait for "any key").
    virtual bool redirected() const = 0;
};

}  // namespace pc
