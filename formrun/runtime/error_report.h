// The report that ends FORMRUN after a run-time error.
#pragma once

#include <cstdint>
#include <string>

#include "formrun/runtime/errors.h"
#include "formrun/runtime/screen_console.h"

namespace formrun::runtime {

inline constexpr int kFatalExitCode = 255;
// How long the prompt stands before keys count, so keys already on their way
// are discarded with the others.
inline constexpr uint32_t kReportPauseMs = 500;

// "<message> in module FORMRUN  at address SSSS:OOOO"; `where` names the call
// site that failed and becomes the offset.
std::string report_line(Error e, uint16_t where);

// Writes the report through the screen console and, unless input or output
// is redirected, waits for a key. Returns the exit code, 255.
int report_fatal(Screen& s, Error e, uint16_t where);

}  // namespace formrun::runtime
