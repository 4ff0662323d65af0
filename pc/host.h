// The narrow seam between the emulated PC and the world. A host shows video
// memory and delivers input and time; the programs never see it directly.
// A host is bound to one machine, which it is given when it is made.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

// Raised by the machine's key services when a program waits for a key and
// the host says none can come any more (input ended, the window closed). The
// programs are DOS busy loops with no way out for "the keyboard is gone", so
// this unwinds them to main, which closes the host and ends with its report.
struct InputEnded {};

class Host {
public:
    virtual ~Host() = default;

    // Key test: take in any input that has arrived (into the machine's keys)
    // and show a frame when one is due. Must stay cheap: programs call it once
    // per byte. False when no key can come any more (input ended): the host
    // has given its screen back and the machine raises InputEnded.
    virtual bool poll() = 0;
    // Show the screen, then block until the machine's keys hold at least one
    // key. False as poll() is.
    virtual bool wait_key() = 0;

    virtual uint64_t now_us() = 0;  // monotonic
    virtual void sleep_until_us(uint64_t t) = 0;
    virtual LocalTime local_time() = 0;  // wall clock
    virtual void bell() = 0;

    // True once no key can come any more. A program that waits for a key
    // while it animates (and so never looks idle) asks this, and its next
    // blocking read ends it as wait_key() does.
    virtual bool input_ended() const { return false; }

    // True when standard input or output is not the terminal the host runs
    // on (DOS programs check this before they wait for "any key").
    virtual bool redirected() const = 0;
};

}  // namespace pc
