/*
 * Searches for files by a DOS pattern and lays each match out as a byte record in d.dta;
 * find_first starts the search kept in d.search and find_next continues it, so both need the same
 * DirSearch.
 */
#include "artshow/runtime/dir_search.h"

#include <algorithm>

namespace artshow::runtime {
namespace {

// Low byte first: 0x1234 is stored as 34 12.
void put16(SearchRecord& r, size_t at, uint16_t v) {
    r.bytes[at] = static_cast<uint8_t>(v);
    r.bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void fill(SearchRecord& r, const pc::dos::Entry& e) {
    r.bytes[SearchRecord::kAttr] = e.attr;
    put16(r, SearchRecord::kTime, e.time);
    put16(r, SearchRecord::kDate, e.date);
    put16(r, SearchRecord::kFileSize, static_cast<uint16_t>(e.size));
    put16(r, SearchRecord::kFileSize + 2, static_cast<uint16_t>(e.size >> 16));
    // A longer name is cut so that its closing zero still fits.
    size_t n = std::min(e.name.size(), SearchRecord::kNameBytes - 1);
    std::copy_n(e.name.begin(), n, r.bytes.begin() + SearchRecord::kName);
    r.bytes[SearchRecord::kName + n] = 0;
}

pc::dos::Error finish(DirSearch& d, pc::dos::Error err, const pc::dos::Entry& e) {
    // On an error the record keeps the previous match.
    if (err == pc::dos::Error::None) fill(d.dta, e);
    return err;
}

}  // namespace

pc::dos::Error find_first(DirSearch& d, std::string_view pattern, uint8_t attr) {
    // The pattern ends at its first zero byte, or is used whole if it has none.
    pattern = pattern.substr(0, pattern.find('\0'));
    d.search = pc::dos::Search{};
    pc::dos::Entry e;
    return finish(d, pc::dos::find_first(d.search, pattern, attr, e), e);
}

pc::dos::Error find_next(DirSearch& d) {
    pc::dos::Entry e;
    return finish(d, pc::dos::find_next(d.search, e), e);
}

}  // namespace artshow::runtime
