#include "artshow/art_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "art/ansi_canvas.h"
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

namespace {

// No ANSI file an editor wrote comes near this.
constexpr size_t kMaxCanvasBytes = size_t(64) << 20;

std::string read_all(pc::dos::File& f, std::vector<uint8_t>& out) {
    uint8_t buf[65536];
    for (;;) {
        size_t got = 0;
        if (const pc::dos::Error e = pc::dos::read(f, buf, sizeof buf, got); e != pc::dos::Error::None)
            return "cannot be read (DOS error " + std::to_string(int(e)) + ")";
        if (got == 0) return "";
        if (out.size() + got > kMaxCanvasBytes)
            return "too large to draw (more than " + std::to_string(kMaxCanvasBytes) + " bytes)";
        out.insert(out.end(), buf, buf + got);
    }
}

}  // namespace

std::string load_canvas(const std::string& path, bool sauce, art::Picture& p,
                        std::vector<std::string>& notes) {
    pc::dos::File f;
    if (path == "-") f = pc::dos::standard_input();
    else if (std::string e = pc::dos::open_host_file(path, f); !e.empty()) return e;
    std::vector<uint8_t> bytes;
    std::string error = read_all(f, bytes);
    if (path != "-") pc::dos::close(f);
    if (!error.empty()) return error;
    int columns = 80;
    const art::sauce::Result found = art::sauce::parse(bytes);
    const art::sauce::Record* rec = sauce && found.record ? &*found.record : nullptr;
    if (rec && art::sauce::width(*rec) > 0) columns = art::sauce::width(*rec);
    if (columns > art::kMaxColumns) {
        notes.push_back("SAUCE gives " + std::to_string(columns) + " columns; drawn in " +
                        std::to_string(art::kMaxColumns));
        columns = art::kMaxColumns;
    }
    error = art::read_ansi_canvas(bytes, columns, p);
    if (rec) {
        p.ice = art::sauce::ice(*rec);
        p.dots = art::sauce::letter_spacing(*rec);
        p.legacy_aspect = art::sauce::legacy_aspect(*rec);
    }
    return error;
}

}  // namespace artshow::art_file
