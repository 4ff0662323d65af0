// Art packs as they are handed out: one archive (zip, rar, lha, 7z, tar)
// unpacked into a private directory for the run, and removed with it. An
// archive is outside input: names that leave the directory, links and
// anything past the bounds below refuse the whole pack, and nothing of it is
// left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace artshow::pack {

enum class Kind : uint8_t { none, zip, rar, lha, sevenzip, tar, arj };

// What a file's first bytes (at least 512 for tar) say it is.
Kind kind_of(std::string_view head);
// The same for a file on the host; none when it cannot be read.
Kind kind_of_file(const std::string& path);

struct Limits {
    uint64_t max_bytes = uint64_t(1) << 30;  // unpacked, in all
    // Unpacked bytes may reach this many times the archive's own size, and
    // max_small_bytes whatever the archive's size (small packs of text art).
    uint64_t max_ratio = 100;
    uint64_t max_small_bytes = uint64_t(16) << 20;
    size_t max_entries = 10000;
    int max_depth = 16;  // folders inside folders
};

struct Pack {
    std::string dir;                 // the private directory (0700), empty when none
    std::string root;                // where the art is: dir, or the one folder that holds everything
    std::vector<std::string> files;  // relative to root, in the archive's order
};

// Unpacks into a new private directory under $TMPDIR (or /tmp). On a refusal
// the directory is gone again and the message says why.
std::string unpack_file(const std::string& path, Pack& out, const Limits& limits = {});
std::string unpack_memory(std::string_view bytes, Pack& out, const Limits& limits = {});

// Removes the directory and all in it. Only calls that are safe in a signal
// handler, so an ending run can do it too.
void remove(const char* dir);

}  // namespace artshow::pack
