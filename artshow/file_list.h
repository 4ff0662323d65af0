// The file list of the main screen: the matching names of the current
// directory, sorted, twelve rows at a time with one highlighted entry, and the
// artist of each name from its first three characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "artshow/video.h"

namespace artshow::files {

inline constexpr int kSlots = 50;       // slots 1..50
inline constexpr int kMaxEntries = 49;  // the scan stops before the last slot
inline constexpr int kWindowRows = 12;
inline constexpr size_t kNameWidth = 12, kArtistWidth = 22;
inline constexpr std::string_view kUnknownArtist = "UnKnown";

struct FileList {
    // Index 0 is unused so that slot numbers read as they do on screen.
    // A filled name slot is 12 characters: the name, then a 0 and spaces.
    std::array<std::string, kSlots + 1> names;
    std::array<std::string, kSlots + 1> artists;
    uint16_t count = 0;
    int8_t index = 1;       // entry under the highlight, from 1
    int8_t window_row = 1;  // row of the list window holding the highlight, 1..12
    std::string current_file;
    std::string current_artist;
    std::string dir;  // the mask's directory part ("SUB\\"), where the names were found
};

// The display name for a name slot; "UnKnown" when no prefix is equal.
std::string_view artist_of(std::string_view name_slot);

void scan_and_sort(FileList& fl, std::string_view mask);
void look_up_artists(FileList& fl);
void clear_list_window(video::Video& v);
void draw_from_top(FileList& fl, video::Video& v);
void redraw(FileList& fl, video::Video& v);
void step_up(FileList& fl, video::Video& v);    // when index > 1
void step_down(FileList& fl, video::Video& v);  // when index < count
void draw_current_file_field(FileList& fl, video::Video& v);
void draw_artist_field(FileList& fl, video::Video& v);

}  // namespace artshow::files
