// The console as a DOS output device ("CONS:"), with an ANSI console driver
// installed: bytes go one at a time to DOS direct console output, and the
// driver's escape sequences move the cursor, erase and change colours on the
// same screen, and with the same cursor, as the screen console.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "formrun/console/errors.h"
#include "formrun/console/screen_console.h"

namespace formrun::console {

struct ConsoleDevice {
    Screen* screen = nullptr;
    bool open = false;
    // DOS console output uses all 25 rows, unlike the screen console's window.
    int row = 1, col = 1;
    // Escape sequence in progress.
    enum class Parse : uint8_t { Text, Escape, Params } parse = Parse::Text;
    static constexpr int kMaxParams = 16;
    std::array<int, kMaxParams> params{};
    int count = 0;   // parameters begun so far
};

inline constexpr int kDosRows = 25;

// Only the four letters before the colon choose the device (in any case);
// "CONS" is the console. Any other name is BadFileName.
Error open_device(std::string_view name, Screen& s, ConsoleDevice& dev);
// Each byte as one call of DOS direct console output: FFh is dropped, as DOS
// reads the keyboard on it.
void write(ConsoleDevice& dev, std::string_view bytes);
void write_byte(ConsoleDevice& dev, uint8_t b);
// Hands the cursor back to the screen console.
void close(ConsoleDevice& dev);

}  // namespace formrun::console
