// The three lock keys as the BIOS keeps them: single bits of the keyboard flag
// byte at 0040:0017, which the keyboard interrupt also writes.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace artshow::runtime {

bool caps_lock_on(const pc::Machine& m);
bool num_lock_on(const pc::Machine& m);
bool scroll_lock_on(const pc::Machine& m);

void set_caps_lock(pc::Machine& m, bool on);
void set_num_lock(pc::Machine& m, bool on);
void set_scroll_lock(pc::Machine& m, bool on);

}  // namespace artshow::runtime
