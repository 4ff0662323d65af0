// Find first / find next as the viewer calls them: the results land in a raw
// 43-byte search record, the disk transfer area, exactly as DOS lays it out.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/dos_dir.h"

namespace artshow::runtime {

struct SearchRecord {
    static constexpr size_t kSize = 43;
    static constexpr size_t kAttr = 21, kTime = 22, kDate = 24, kFileSize = 26, kName = 30;
    static constexpr size_t kNameBytes = 13;
    std::array<uint8_t, kSize> bytes{};
};
static_assert(SearchRecord::kName + SearchRecord::kNameBytes == SearchRecord::kSize);

struct DirSearch {
    SearchRecord dta;
    pc::dos::Search search;
};

// The pattern is an ASCIIZ string: it ends at its first 0 byte, if any. On
// success the found entry is in the record; its name field gets the name and
// one 0 byte, the bytes after that keep what they held.
pc::dos::Error find_first(DirSearch& d, std::string_view pattern, uint8_t attr);
pc::dos::Error find_next(DirSearch& d);

}  // namespace artshow::runtime
