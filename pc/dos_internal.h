// What the parts of the DOS directory service share: the kept listing of a
// directory and the name and path helpers. Not for use outside pc/dos_*.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_dir.h"

namespace pc::dos {

// One host directory as DOS sees it, in directory order (host names in byte
// order). Entries that are neither files nor directories (sockets, pipes,
// devices, broken links) are left out: DOS has no such thing, and opening a
// pipe could hang. Kept compact, one name buffer and 16-byte records, because
// a directory may hold a hundred thousand files.
struct View {
    static constexpr uint8_t kLeadsOut = 0x80;  // a link to something outside its directory
    struct Item {
        uint32_t at = 0;             // host name in `names`, ended by a 0 byte
        uint8_t attr = 0;            // kDirectory or kArchive, kHidden, kLeadsOut
        std::array<char, 11> dos{};  // the DOS name as a directory entry holds it; 0: none
    };
    std::string names;
    std::vector<Item> items;
    std::vector<uint32_t> by_dos;  // items with a DOS name, in the order of those names

    std::string_view host(const Item& i) const { return {names.data() + i.at}; }

    // Identity of the directory when it was listed; an unchanged directory
    // need not be listed again.
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    bool racy = true;  // changed too shortly before the listing to trust its times
};

namespace detail {

// A DOS name as the 11 blank-padded bytes of a directory entry.
using DosForm = std::array<char, 11>;

// --- names (dos_names.cpp)
char upper(char c);
std::string upper(std::string_view s);
bool iequal(std::string_view a, std::string_view b);
bool is_sep(char c);
bool fits_8_3(std::string_view host);
// The parts of an alias before its number: cleaned name and extension.
struct AliasStem {
    std::string base, ext;
};
AliasStem alias_stem(std::string_view host);
std::string make_alias(const AliasStem& st, unsigned n, size_t width);
bool dos_form(std::string_view n, DosForm& out);
std::array<char, 11> fcb_form(std::string_view s);
std::string_view trim_trailing_blanks(std::string_view s);

// --- the kept listing (dos_listing.cpp)
bool has_name(const View::Item& i);
std::string dos_name(const View::Item& i);
std::shared_ptr<const View> view_of(const std::string& dir, int& err);

// --- paths (dos_resolve.cpp)
std::string join(const std::string& dir, std::string_view name);
bool real_path(const std::string& p, std::string& out);
bool within(const std::string& root, const std::string& p);
const View::Item* match_component(const View& v, std::string_view c, std::string_view host);

}  // namespace detail

using namespace detail;

}  // namespace pc::dos
