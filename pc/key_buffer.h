// The BIOS keyboard buffer, apart from the key tables so that the machine
// record can hold it without them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace pc {

// The BIOS keyboard buffer as the PC kept it at 0040:001E: a ring of 16
// words, one always left free to tell full from empty, so it holds 15 keys
// and the keyboard interrupt drops (and beeps at) the 16th. Keys come out in
// the order they went in.
class KeyBuffer {
public:
    static constexpr size_t kKeys = 15;

    bool empty() const { return head_ == tail_; }
    bool full() const { return next(tail_) == head_; }
    size_t size() const { return (tail_ + kSlots - head_) % kSlots; }
    size_t room() const { return kKeys - size(); }
    uint16_t front() const { return slots_[head_]; }
    void pop_front() {
        if (!empty()) head_ = next(head_);
    }
    // False, and the buffer unchanged, when it is full.
    bool push_back(uint16_t word) {
        if (full()) return false;
        slots_[tail_] = word;
        tail_ = next(tail_);
        return true;
    }
    void clear() { head_ = tail_ = 0; }

    // In order, oldest first (tests and a host's bookkeeping).
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint16_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const uint16_t*;
        using reference = uint16_t;
        const_iterator() = default;
        const_iterator(const KeyBuffer& b, size_t at) : b_(&b), at_(at) {}
        uint16_t operator*() const { return b_->slots_[at_]; }
        const_iterator& operator++() {
            at_ = next(at_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        const KeyBuffer* b_ = nullptr;
        size_t at_ = 0;
    };
    const_iterator begin() const { return {*this, head_}; }
    const_iterator end() const { return {*this, tail_}; }

private:
    static constexpr size_t kSlots = kKeys + 1;
    static constexpr size_t next(size_t i) { return (i + 1) % kSlots; }
    std::array<uint16_t, kSlots> slots_{};
    size_t head_ = 0, tail_ = 0;
};

}  // namespace pc
