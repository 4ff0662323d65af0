// A built program started in a pseudo-terminal of 80x25 that the benchmark
// owns, as a user at a terminal would run it.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// Starts `program` in `dir` on the slave side of a new pseudo-terminal, as
// its session's controlling terminal, with TERM=xterm-256color and no
// COLORTERM. False when it cannot; otherwise master and pid are set.
bool spawn_in_pty(const std::string& program, const std::string& dir, int& master, pid_t& pid);

}  // namespace bench
