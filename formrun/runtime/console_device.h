// The console as a DOS output device ("CONS:"), with the ANSI console driver
// installed: bytes go one at a time to DOS direct console output, and the
// driver (pc/ansi_sys.h) draws them on the same screen, with the same cursor,
// as the screen console.
#pragma once

#include <cstdint>
#include <string_view>

#include "formrun/runtime/errors.h"
#include "formrun/runtime/screen_console.h"

namespace formrun::runtime {

struct ConsoleDevice {
    Screen* screen = nullptr;
    bool open = false;
};

// Only the four letters before the colon choose the device (in any case);
// "CONS" is the console. Any other name is BadFileName.
Error open_device(std::string_view name, Screen& s, ConsoleDevice& dev);
// Each byte as one call of DOS direct console output: FFh is dropped, as DOS
// reads the keyboard on it.
void write(ConsoleDevice& dev, std::string_view bytes);
void write_byte(ConsoleDevice& dev, uint8_t b);
// Hands the cursor back to the screen console.
void close(ConsoleDevice& dev);

}  // namespace formrun::runtime
