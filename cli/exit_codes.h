// The exit codes both programs share, in one place so that no two meanings
// share a code. Beside them: artshow's DOS error numbers (2 to 39, its
// "Runtime error NNN") and formrun's 255 after its error report
// (formrun/runtime/error_report.h); a program killed by signal N ends with
// 128 + N as usual. Where one fits, the code is the one of <sysexits.h>.
#pragma once

namespace cli::exit_code {

inline constexpr int kInputEnded = 1;  // waiting for a key when no key can come any more
inline constexpr int kUsage = 64;      // EX_USAGE: the command line is wrong
// EX_NOINPUT: what the command line names cannot be read: artshow --info's
// FILE, a FILE artshow was to draw, the DIR to run in.
inline constexpr int kNoInput = 66;
inline constexpr int kNoDisplay = 69;      // EX_UNAVAILABLE: no terminal to take over, no window
inline constexpr int kNoPicture = 73;      // EX_CANTCREAT: artshow --png or --record wrote nothing
inline constexpr int kCannotWrite = 74;    // EX_IOERR: --help or --version could not be written
inline constexpr int kWindowClosed = 129;  // as a hung-up terminal (128 + SIGHUP)
inline constexpr int kInterrupted = 130;   // Ctrl-C in artshow FILE...: as a shell counts it (128 + SIGINT)

}  // namespace cli::exit_code
