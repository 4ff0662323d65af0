// The bounded input field an "INPUT:" answer is typed into. It draws straight
// on the screen console in whatever colours the prompt left.
#pragma once

#include <string>

#include "formrun/runtime/errors.h"
#include "formrun/runtime/screen_console.h"

namespace formrun {

inline constexpr int kEndedByEnter = 0;
inline constexpr int kEndedByEsc = 1;

// Opens a field of `length` blanks at the cursor and edits `answer` until
// Enter or Esc; `ending_key` tells which. A negative length cannot make its
// field: IllegalFunctionCall, and nothing is read.
Error edit_line(runtime::Screen& scr, std::string& answer, int length, int& ending_key);

}  // namespace formrun
