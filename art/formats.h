// The art formats: which one a file is, and the readers of those that are
// not ANSI text (which the programs' renderers draw as a stream). Each reader
// takes the file's bytes (with its SAUCE record, if any) and fills a picture;
// no I/O.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/picture.h"
#include "art/sauce.h"

namespace art {

enum class Format : uint8_t {
    ansi,         // text and escape sequences: the renderer's
    binary_text,  // .BIN
    xbin,         // .XB
    artworx,      // .ADF
    ice_draw,     // .IDF
    pcboard,      // .PCB: ANSI with @-codes, translated for the renderer
    avatar,       // .AVT: control codes, translated for the renderer
    tundra,       // .TND: TundraDraw's 24-bit colours
    refused,      // something no text screen can show
};

struct Detected {
    Format format = Format::ansi;
    std::string why;  // Format::refused: what the file is, for the user
};

// Which format `head` (the file's first bytes, at least 16 where the file
// has them) is: by the SAUCE record first (data type, file type), then by
// the file's own signature, then by its `extension` (".xb", any case).
Detected detect(std::span<const uint8_t> head, const sauce::Record* record, std::string_view extension);

// Whether the format has a reader here (else the renderer draws it).
bool has_reader(Format f);

struct Reading {
    std::string error;               // "": `picture` holds the art
    std::vector<std::string> notes;  // what was odd but drawn, for the user
};

// The art of `bytes`, a whole file in format `f` (has_reader(f)), into `p`.
// `record`: its SAUCE record, or null; the record and its comments are not
// art. The record's iCE flag and letter spacing are taken by the formats
// that leave them open.
Reading read(Format f, std::span<const uint8_t> bytes, const sauce::Record* record, Picture& p);

// The readers, as `read` calls them, on the bytes before the record.
Reading read_binary_text(std::span<const uint8_t> bytes, const sauce::Record* record, Picture& p);
Reading read_xbin(std::span<const uint8_t> bytes, Picture& p);
Reading read_artworx(std::span<const uint8_t> bytes, Picture& p);
Reading read_ice_draw(std::span<const uint8_t> bytes, Picture& p);
Reading read_tundra(std::span<const uint8_t> bytes, const sauce::Record* record, Picture& p);

// PCBoard (@X attributes, @@, @CLS@, other @MACROS@ dropped) and Avatar
// (AVT/0 and the common AVT/0+ codes) files as the ANSI text they stand for,
// which the renderer draws; everything else passes as it is.
std::string pcboard_to_ansi(std::span<const uint8_t> bytes);
std::string avatar_to_ansi(std::span<const uint8_t> bytes);
// Whether the format is drawn by the renderer from such a translation.
inline bool is_translated(Format f) { return f == Format::pcboard || f == Format::avatar; }

// The bytes of a file before its SAUCE record, its comments and the DOS
// end-of-file mark before them; the whole of it without a record.
std::span<const uint8_t> content(std::span<const uint8_t> bytes, const sauce::Record* record);

}  // namespace art
