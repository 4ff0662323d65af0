// The viewer's spine: start-up, the main screen with its status fields, the
// key loop, the two info screens, the mask entry and the exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "artshow/file_list.h"
#include "artshow/key_reader.h"
#include "artshow/runtime/mouse.h"
#include "artshow/runtime/text_console.h"
#include "artshow/video.h"
#include "pc/machine.h"

namespace artshow::viewer {

inline constexpr size_t kMaskWidth = 12;
inline constexpr uint8_t kSpeedLevels = 5;  // the speed field's levels, 0 (no delay) to 4
inline constexpr std::string_view kDefaultMask = "*.VoR";
inline constexpr std::string_view kCredit = "ArtShow v1.10 - VoRN ANSi viewer";

struct Settings {
    std::string mask{kDefaultMask};
    uint8_t speed = 1;             // renderer delay per cell in ms, 0..4
    std::string_view speed_label;  // always the label of `speed`, 8 characters
    uint8_t screen_mode = 0;       // mode table index the renderer uses
    bool first_pass = true;        // the directory is scanned only on the first pass
    bool saved_num = false, saved_caps = false, saved_scroll = false;
};

// Everything that lives for the whole run.
struct App {
    pc::Machine* m = nullptr;
    runtime::TextConsole con;
    video::Video v;
    keys::KeyReader keys;
    files::FileList list;
    Settings s;
};

std::string_view speed_label(uint8_t speed);  // "" past 4
void speed_slower(App& a);
void speed_faster(App& a);

// The start-up: key reader, lock states saved, the settings at their start.
void start_up(App& a, pc::Machine& m);
// The outer loop, until the exit or a fatal stop; see run.
int main_loop(App& a, std::string& report);
// The exit: lock keys as at start, the exit font, the credit line. Returns 0.
int exit_program(App& a);

// Runs the viewer on `m` until it exits. Returns the exit code; a fatal
// input/output stop returns the DOS error number and leaves its
// "Runtime error ..." line in `report`, for printing once the terminal is
// given back.
// `mask`: the file mask at start (--mask), at most kMaskWidth characters.
int run(App& a, pc::Machine& m, std::string& report, std::string_view mask = kDefaultMask);
int run(pc::Machine& m, std::string& report, std::string_view mask = kDefaultMask);

}  // namespace artshow::viewer
