// The exit codes both programs share, in one place so that no two meanings
// share a code: the table of cli/run_end, which owns how a run ends. Beside
// them: artshow's DOS error numbers (2 to 39, its "Runtime error NNN") and
// formrun's 255 after its error report (formrun/runtime/error_report.h); a
// program ended by signal N dies of it, and its caller sees 128 + N. Where
// one fits, the code is the one of <sysexits.h>.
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
// Ctrl-C under the notice of a terminal too small, or in artshow FILE...:
// as a shell counts SIGINT (128 + SIGINT).
inline constexpr int kInterrupted = 130;

}  // namespace cli::exit_code
