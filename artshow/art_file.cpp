#include "artshow/art_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "art/ansi_canvas.h"
#include "cli/output_file.h"
#include "cli/quote.h"
#include "pc/dos_file.h"

namespace artshow::art_file {
namespace {

// Enough for the largest picture's cells and a header, font and palette.
constexpr uint64_t kMaxFileBytes = 2 * art::kMaxCells + (1 << 20);
// What a signature needs of the file's start.
constexpr size_t kHeadBytes = 16;

// Bytes [from, from + n) of the open file, fewer at its end. "" or what is wrong.
std::string read_at(pc::dos::File& f, uint64_t from, size_t n, std::vector<uint8_t>& out) {
    out.resize(n);
    size_t got = 0;
    if (::lseek(f.fd, off_t(from), SEEK_SET) < 0) return std::strerror(errno);
    if (const pc::dos::Error e = pc::dos::read(f, out.data(), out.size(), got); e != pc::dos::Error::None)
        return "cannot be read (DOS error " + std::to_string(int(e)) + ")";
    out.resize(got);
    return "";
}

std::string file_size(pc::dos::File& f, uint64_t& size) {
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return std::strerror(errno);
    size = uint64_t(st.st_size);
    return "";
}

// The file's end, where its record is, and the record.
std::string tail_record(pc::dos::File& f, uint64_t size, art::sauce::Result& r) {
    // Only the end can hold the record: a large file is not read whole.
    const uint64_t before = size > art::sauce::kMaxTailBytes ? size - art::sauce::kMaxTailBytes : 0;
    std::vector<uint8_t> tail;
    if (std::string e = read_at(f, before, size_t(size - before), tail); !e.empty()) return e;
    r = art::sauce::parse(tail);
    return "";
}

// All of standard input, at most kMaxFileBytes of it.
std::string read_stream(pc::dos::File& f, std::vector<uint8_t>& out) {
    std::vector<uint8_t> buf(size_t(1) << 16);
    for (size_t got = 1; got != 0;) {
        if (const pc::dos::Error e = pc::dos::read(f, buf.data(), buf.size(), got); e != pc::dos::Error::None)
            return "cannot be read (DOS error " + std::to_string(int(e)) + ")";
        if (out.size() + got > kMaxFileBytes)
            return "too large to draw (over " + std::to_string(kMaxFileBytes) + " bytes)";
        out.insert(out.end(), buf.begin(), buf.begin() + std::ptrdiff_t(got));
    }
    return "";
}

// The ANSI text `text` of a file with the record `rec` on the canvas.
void read_canvas(std::span<const uint8_t> text, const art::sauce::Record* rec, Canvas canvas, Art& a) {
    int columns = 80;
    if (!canvas.sauce) rec = nullptr;
    if (rec && art::sauce::width(*rec) > 0) columns = art::sauce::width(*rec);
    if (columns > art::kMaxColumns) {
        a.notes.push_back("SAUCE gives " + std::to_string(columns) + " columns; drawn in " +
                          std::to_string(art::kMaxColumns));
        columns = art::kMaxColumns;
    }
    a.refused = art::read_ansi_canvas(text, columns, a.picture);
    a.canvas = true;
    if (!rec) return;
    a.picture.ice = art::sauce::ice(*rec);
    a.picture.dots = art::sauce::letter_spacing(*rec);
    a.picture.legacy_aspect = art::sauce::legacy_aspect(*rec);
}

}  // namespace

std::string read_sauce(const std::string& path, art::sauce::Result& r) {
    pc::dos::File f;
    if (std::string e = pc::dos::open_host_file(path, f); !e.empty()) return e;
    uint64_t size = 0;
    std::string error = file_size(f, size);
    if (error.empty()) error = tail_record(f, size, r);
    pc::dos::close(f);
    return error;
}

std::string load(const std::string& path, Art& a, Canvas canvas) {
    pc::dos::File f;
    const bool from_stdin = path == "-";
    if (from_stdin) f = pc::dos::standard_input();
    else if (std::string e = pc::dos::open_host_file(path, f); !e.empty()) return e;
    uint64_t size = 0;
    art::sauce::Result found;
    std::vector<uint8_t> bytes;
    std::string error;
    if (from_stdin) {
        error = read_stream(f, bytes);
        found = art::sauce::parse(bytes);
        size = bytes.size();
    } else {
        error = file_size(f, size);
        if (error.empty()) error = tail_record(f, size, found);
        if (error.empty()) error = read_at(f, 0, kHeadBytes, bytes);
    }
    const art::sauce::Record* rec = found.record ? &*found.record : nullptr;
    const auto close = [&] {
        if (!from_stdin) pc::dos::close(f);
    };
    if (!error.empty()) {
        close();
        return error;
    }
    const art::Detected d =
        art::detect(bytes, rec, from_stdin ? "" : std::filesystem::path(path).extension().string());
    a.format = d.format;
    a.refused = d.why;
    const bool on_canvas = canvas.on && (a.format == art::Format::ansi || art::is_translated(a.format));
    const bool whole = art::has_reader(a.format) || art::is_translated(a.format) || on_canvas;
    if (whole && size > kMaxFileBytes) a.refused = "too large to draw (" + std::to_string(size) + " bytes)";
    else if (whole && !from_stdin) error = read_at(f, 0, size_t(size), bytes);
    close();
    if (!error.empty() || !a.refused.empty() || !whole) return error;
    if (a.format == art::Format::pcboard) a.text = art::pcboard_to_ansi(bytes);
    else if (a.format == art::Format::avatar) a.text = art::avatar_to_ansi(bytes);
    if (on_canvas) {
        const auto text =
            art::is_translated(a.format)
                ? std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(a.text.data()), a.text.size())
                : art::content(bytes, rec);
        read_canvas(text, rec, canvas, a);
    } else if (!art::is_translated(a.format)) {
        art::Reading r = art::read(a.format, bytes, rec, a.picture);
        a.refused = r.error;
        a.notes = std::move(r.notes);
    }
    return "";
}

std::string open_for_renderer(const std::string& path, const Art& a, pc::dos::File& in) {
    if (!art::is_translated(a.format)) return pc::dos::open_host_file(path, in);
    const int fd = ::memfd_create("art", MFD_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    in = pc::dos::File{};
    in.fd = fd;
    const std::string e = cli::output_file::write_all(fd, a.text);
    if (e.empty() && ::lseek(fd, 0, SEEK_SET) == 0) return "";
    pc::dos::close(in);
    return e.empty() ? std::strerror(errno) : e;
}

std::string load_named(const std::string& path, Art& a, bool& refused, std::string* notes,
                       const std::string& shown, Canvas canvas) {
    refused = false;
    const std::string name = !shown.empty() ? shown : path == "-" ? "standard input" : cli::quote::name(path);
    if (std::string e = load(path, a, canvas); !e.empty()) return name + ": " + e;
    if (!a.refused.empty()) {
        refused = true;
        return name + ": not drawn: " + a.refused;
    }
    if (notes)
        for (const std::string& note : a.notes) *notes += name + ": " + note + "\n";
    return "";
}

}  // namespace artshow::art_file
