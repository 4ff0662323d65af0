// Turns the bytes a terminal sends for key presses into BIOS key words
// (scan << 8 | char). Pure: no I/O, time is passed in, so a lone Esc and its
// quiet time can be tested without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A lone Esc is the Esc key once nothing more has come for this long; before
// that it may still be the start of a sequence (or an Alt prefix).
inline constexpr uint64_t kEscQuietUs = 25'000;

struct KeyDecoder {
    std::string pending;        // bytes of a sequence not yet complete
    uint64_t last_byte_us = 0;  // when the last pending byte came
};

// Bytes that arrived at now_us; every key they complete is appended to out.
void decode_keys(KeyDecoder& d, std::string_view bytes, uint64_t now_us, std::vector<uint16_t>& out);

// Nothing new arrived by now_us: an unfinished sequence that has been quiet
// for kEscQuietUs is resolved into the keys it stands for.
void decode_idle(KeyDecoder& d, uint64_t now_us, std::vector<uint16_t>& out);

// True while bytes wait for more input or for the quiet time.
inline bool decoder_pending(const KeyDecoder& d) { return !d.pending.empty(); }

}  // namespace host
