// Hostile archives: any bytes unpacked as a pack. A pack is taken whole or
// refused whole; what is taken stays inside its private directory, holds
// only plain files and folders, and is gone again after remove.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "artshow/pack.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    using fuzz::check;
    artshow::pack::Limits small;  // small bounds, so that bombs are found fast
    small.max_bytes = 8 << 20;
    small.max_small_bytes = 1 << 20;
    small.max_entries = 200;
    artshow::pack::Pack p;
    const std::string why =
        artshow::pack::unpack_memory(std::string_view(reinterpret_cast<const char*>(data), size), p, small);
    if (!why.empty()) {
        check(p.dir.empty() && p.files.empty());
        return 0;
    }
    check(!p.dir.empty());
    struct stat st;
    check(::stat(p.dir.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700);
    const fs::path dir = fs::canonical(p.dir);
    uint64_t total = 0;
    size_t entries = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        check(e.is_regular_file() || e.is_directory());
        check(!e.is_symlink());
        const fs::path real = fs::canonical(e.path());
        check(real.string().compare(0, dir.string().size() + 1, dir.string() + "/") == 0);
        if (e.is_regular_file()) total += e.file_size();
        ++entries;
    }
    check(total <= small.max_bytes && entries <= 2 * small.max_entries + small.max_depth);
    for (const std::string& f : p.files) check(fs::is_regular_file(fs::path(p.root) / f));
    artshow::pack::remove(p.dir.c_str());
    check(!fs::exists(p.dir));
    return 0;
}
