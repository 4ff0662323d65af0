#include "art/formats.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace art {
namespace {

// clang-format off
// SAUCE character file types (data type 1) -> format.
constexpr auto kCharacterFormats = std::to_array<Format>({
//  ASCII        ANSi         ANSiMation   RIP script      PCBoard
    Format::ansi, Format::ansi, Format::ansi, Format::refused, Format::pcboard,
//  Avatar          HTML          Source        TundraDraw
    Format::avatar, Format::ansi, Format::ansi, Format::tundra,
});
static_assert(kCharacterFormats.size() == 9);

// SAUCE data types that are no text: what to tell the user.
struct Foreign {
    uint8_t data_type;
    std::string_view what;
};
constexpr auto kForeignTypes = std::to_array<Foreign>({
    {2, "a bitmap picture"},
    {3, "a vector drawing"},
    {4, "a sound file"},
    {7, "an archive"},
    {8, "a program"},
});
static_assert(kForeignTypes.size() == 5);

// The files' own first bytes.
struct Signature {
    std::string_view bytes;
    Format format;
    std::string_view why;  // refused: what it is
};
constexpr auto kSignatures = std::to_array<Signature>({
    {"XBIN\x1a",           Format::xbin,     ""},
    {"\x04" "1.4",         Format::ice_draw, ""},
    {"\x04" "1.3",         Format::ice_draw, ""},
    {"\x04" "1.0",         Format::ice_draw, ""},
    {"\x18TUNDRA24",       Format::tundra,   ""},
    {"PK\x03\x04",         Format::refused,  "a zip archive (unpack it first)"},
    {"PK\x05\x06",         Format::refused,  "a zip archive (unpack it first)"},
    {"GIF87a",             Format::refused,  "a GIF picture"},
    {"GIF89a",             Format::refused,  "a GIF picture"},
    {"!|",                 Format::refused,  "a RIPscrip drawing (vector graphics)"},
});
static_assert(kSignatures.size() == 10);

// Extensions, lower case.
struct Extension {
    std::string_view ext;
    Format format;
};
constexpr auto kExtensions = std::to_array<Extension>({
    {".bin", Format::binary_text},
    {".xb",  Format::xbin},
    {".adf", Format::artworx},
    {".idf", Format::ice_draw},
    {".pcb", Format::pcboard},
    {".avt", Format::avatar},
    {".tnd", Format::tundra},
    {".rip", Format::refused},
});
static_assert(kExtensions.size() == 8);
// clang-format on

constexpr std::string_view kRipWhy = "a RIPscrip drawing (vector graphics)";

bool starts_with(std::span<const uint8_t> b, std::string_view sig) {
    return b.size() >= sig.size() &&
           std::equal(sig.begin(), sig.end(), b.begin(), [](char c, uint8_t u) { return uint8_t(c) == u; });
}

}  // namespace

Detected detect(std::span<const uint8_t> head, const sauce::Record* rec, std::string_view extension) {
    if (rec) {
        const uint8_t type = rec->data_type;
        if (type == sauce::kCharacter && rec->file_type < kCharacterFormats.size()) {
            const Format f = kCharacterFormats[rec->file_type];
            return {f, f == Format::refused ? std::string(kRipWhy) : ""};
        }
        if (type == sauce::kBinaryText) return {Format::binary_text, ""};
        if (type == sauce::kXBin) return {Format::xbin, ""};
        for (const Foreign& t : kForeignTypes)
            if (t.data_type == type) return {Format::refused, "SAUCE says it is " + std::string(t.what)};
        if (type > 8)  // past Executable, the last data type
            return {Format::refused,
                    "SAUCE gives it a data type no program knows (" + std::to_string(type) + ")"};
        // None, or a character type past the known ones: the file tells.
    }
    for (const Signature& s : kSignatures)
        if (starts_with(head, s.bytes)) return {s.format, std::string(s.why)};
    std::string ext(extension);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const Extension& e : kExtensions)
        if (e.ext == ext) return {e.format, e.format == Format::refused ? std::string(kRipWhy) : ""};
    return {Format::ansi, ""};
}

bool has_reader(Format f) {
    return f == Format::binary_text || f == Format::xbin || f == Format::artworx || f == Format::ice_draw ||
           f == Format::tundra;
}

std::span<const uint8_t> content(std::span<const uint8_t> b, const sauce::Record* rec) {
    if (!rec || b.size() < sauce::kRecordBytes) return b;
    size_t end = b.size() - sauce::kRecordBytes;
    if (!rec->comments.empty()) end -= 5 + rec->comments.size() * sauce::kCommentLineBytes;
    if (end > 0 && b[end - 1] == 0x1A) --end;
    return b.first(end);
}

Reading read(Format f, std::span<const uint8_t> bytes, const sauce::Record* rec, Picture& p) {
    p = Picture{};
    const std::span<const uint8_t> art = content(bytes, rec);
    Reading r;
    switch (f) {
    case Format::binary_text: r = read_binary_text(art, rec, p); break;
    case Format::xbin: r = read_xbin(art, p); break;
    case Format::artworx: r = read_artworx(art, p); break;
    case Format::ice_draw: r = read_ice_draw(art, p); break;
    case Format::tundra: r = read_tundra(art, rec, p); break;
    default: r.error = "no reader for this format"; break;
    }
    if (r.error.empty() && p.cells.empty()) r.error = "it holds no art";
    if (rec && r.error.empty()) {
        if (const int dots = sauce::letter_spacing(*rec); dots != 0) p.dots = dots;
        p.legacy_aspect = sauce::legacy_aspect(*rec);
    }
    return r;
}

}  // namespace art
