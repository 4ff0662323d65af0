#include "artshow/runtime/lock_keys.h"

namespace artshow::runtime {
namespace {

bool bit_on(const pc::Machine& m, uint8_t bit) { return (m.bda[pc::kBdaKeyboardFlags] & bit) != 0; }

// One read-modify-write of the byte: the keyboard interrupt may change the
// other bits at any moment, and none of its changes may be lost.
void set_bit(pc::Machine& m, uint8_t bit, bool on) {
    uint8_t& flags = pc::keyboard_flags(m);
    if (on) flags |= bit;
    else flags &= static_cast<uint8_t>(~bit);
}

}  // namespace

bool caps_lock_on(const pc::Machine& m) { return bit_on(m, pc::kCapsLockBit); }
bool num_lock_on(const pc::Machine& m) { return bit_on(m, pc::kNumLockBit); }
bool scroll_lock_on(const pc::Machine& m) { return bit_on(m, pc::kScrollLockBit); }

void set_caps_lock(pc::Machine& m, bool on) { set_bit(m, pc::kCapsLockBit, on); }
void set_num_lock(pc::Machine& m, bool on) { set_bit(m, pc::kNumLockBit, on); }
void set_scroll_lock(pc::Machine& m, bool on) { set_bit(m, pc::kScrollLockBit, on); }

}  // namespace artshow::runtime
