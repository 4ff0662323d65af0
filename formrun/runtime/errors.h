// FORMRUN's run-time error numbers and their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/dos_dir.h"

namespace formrun {

enum class Error : uint8_t {
    None = 0,
    IllegalFunctionCall = 5,
    OutOfMemory = 7,
    OutOfStringSpace = 14,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    FileAlreadyOpen = 55,
    DeviceIOError = 57,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    BadFileName = 64,
    TooManyFiles = 67,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

// "Illegal function call" and so on; "Unprintable error" for numbers without one.
std::string_view error_message(Error e);
// Which run-time error a failed DOS file operation gives.
Error from_dos(pc::dos::Error e);

}  // namespace formrun
