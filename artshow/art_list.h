// The art files of a collector's operands (packs, directories, FILEs) with
// what is known of each: its long name, format, size in cells and SAUCE
// fields, and the packs' FILE_ID.DIZ texts. `artshow --info` prints them as
// a table; the gallery makes its pages of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "art/sauce.h"
#include "artshow/pack_files.h"
#include "artshow/request.h"

namespace artshow::art_list {

struct Piece {
    std::string path;           // where it is on this host
    std::string name;           // as it is shown: PACK.zip/NAME, DIR/NAME or FILE as given
    std::string inner;          // NAME inside its pack or directory; a FILE's own name
    std::string format;         // SAUCE's file type, else what the extension says
    int columns = 0, rows = 0;  // SAUCE's, else the drawing's; 0: not known
    std::optional<art::sauce::Record> sauce;
};

struct Diz {
    std::string name;  // PACK.zip/FILE_ID.DIZ
    std::string text;  // UTF-8, made harmless, lines ended by '\n'
};

struct List {
    pack_files::Opened packs;
    std::vector<Piece> pieces;
    std::vector<Diz> diz;  // each pack's or directory's FILE_ID.DIZ (or .ANS), first in its place
};

// Host text (a file name: UTF-8 or not) made harmless to print: control
// bytes and bytes that are no UTF-8 shown as their code page 437 glyphs, C1
// controls as '?'.
std::string harmless(std::string_view name);

// Collects the art files of `operands` (r's drawing options are used to
// measure a file without SAUCE by drawing it). "" or what is wrong: an
// operand that cannot be read, a pack refused.
std::string collect(const request::Request& r, const std::vector<std::string>& operands, List& out);

// A SAUCE date (CCYYMMDD) as CCYY-MM-DD, as UTF-8.
std::string date_of(const art::sauce::Record& r);

// --info's table: the DIZ texts, then one line per piece.
std::string table(const List& list);

}  // namespace artshow::art_list
