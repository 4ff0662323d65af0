#include "artshow/art_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos_file.h"

namespace artshow::art_file {

std::string read_sauce(const std::string& path, art::sauce::Result& r) {
    pc::dos::File f;
    if (std::string e = pc::dos::open_host_file(path, f); !e.empty()) return e;
    std::string error;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) error = std::strerror(errno);
    // Only the end can hold the record: a large file is not read whole.
    const uint64_t size = error.empty() ? uint64_t(st.st_size) : 0;
    const uint64_t before = size > art::sauce::kMaxTailBytes ? size - art::sauce::kMaxTailBytes : 0;
    std::vector<uint8_t> tail(size - before);
    size_t got = 0;
    if (error.empty() && ::lseek(f.fd, off_t(before), SEEK_SET) < 0) error = std::strerror(errno);
    if (error.empty()) {
        if (const pc::dos::Error e = pc::dos::read(f, tail.data(), tail.size(), got);
            e != pc::dos::Error::None)
            error = "cannot be read (DOS error " + std::to_string(int(e)) + ")";
    }
    pc::dos::close(f);
    if (!error.empty()) return error;
    tail.resize(got);
    r = art::sauce::parse(tail);
    return "";
}

}  // namespace artshow::art_file
