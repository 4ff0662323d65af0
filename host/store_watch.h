// Learns whether a program stored into video memory at all, even stores that
// change nothing visible (a drawing onto the same cell), by write-protecting
// it: the first store faults once, writes are allowed again and it is noted.
// One watch per process. Arming puts its SIGSEGV handler in front of the one
// in place, which still gets every other fault and every SIGSEGV sent by a
// process.
#pragma once

#include "pc/machine.h"

namespace pc::store_watch {

// Write-protects m's video memory. False when it cannot (memory not page-aligned).
bool arm(Machine& m);
// True once after a store into the watched memory. Writes are allowed again.
bool take();
// Allows writes again; what was noted is dropped.
void disarm();

}  // namespace pc::store_watch
