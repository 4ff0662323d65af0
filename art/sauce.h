// The SAUCE record that art tools append to a file: 128 bytes "SAUCE00" at
// the very end, optionally after a comment block "COMNT" of 64-byte lines.
// Read from the file's bytes (the program reads the file); what is wrong with
// a record is a value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace art::sauce {

inline constexpr size_t kRecordBytes = 128;
inline constexpr size_t kCommentLineBytes = 64;
// The most of a file's end that a record with its comments can take.
inline constexpr size_t kMaxTailBytes = kRecordBytes + 5 + 255 * kCommentLineBytes;

// Data types and the file types of character data that have names.
inline constexpr uint8_t kCharacter = 1;
inline constexpr uint8_t kBinaryText = 5;
inline constexpr uint8_t kXBin = 6;

struct Record {
    // Text fields as stored (code page 437), trailing blanks and zeros cut.
    std::string title, author, group, date, font;
    uint32_t file_size = 0;
    uint8_t data_type = 0, file_type = 0;
    std::array<uint16_t, 4> tinfo{};
    uint8_t comment_count = 0;  // as the record says
    uint8_t flags = 0;
    std::vector<std::string> comments;  // the lines found, blanks cut
};

struct Result {
    std::optional<Record> record;       // none: no record, or one past reading
    std::vector<std::string> problems;  // what is damaged; empty when sound
};

// `bytes`: a file, or its last kMaxTailBytes. The record's file size is
// often stale (files re-saved without the record updated), so it is shown,
// not checked.
Result parse(std::span<const uint8_t> bytes);

// The flag bits, for character and binary text data.
inline bool ice(const Record& r) { return (r.flags & 1) != 0; }
// 8 or 9 dots a letter, 0 when not given (or given as nonsense).
int letter_spacing(const Record& r);
// Drawn for a 4:3 screen, to be shown stretched (the legacy aspect ratio).
inline bool legacy_aspect(const Record& r) { return (r.flags >> 3 & 3) == 1; }
// The width in columns the art was drawn for; 0 when the record gives none.
int width(const Record& r);

// What the record says the file is: its character type's name (ANSi,
// ASCII, ...), else its data type's ("BinaryText", "XBin", ...).
std::string format(const Record& r);
// The lines the art was drawn in; 0 when the record gives none.
int lines(const Record& r);

// --info: the record as lines of UTF-8 text, control bytes shown as glyphs.
std::string describe(const Result& r);

}  // namespace art::sauce
