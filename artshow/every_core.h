// Work on many files at once: pictures and galleries of a pack or a
// directory are drawn on every core.
#pragma once

#include <cstddef>
#include <functional>

namespace artshow::every_core {

// Calls work(i) once for each i in [0, n), on as many threads as the
// machine has cores (never more than n); returns when all are done. Each
// call must touch only what is its own.
void run(size_t n, const std::function<void(size_t)>& work);

}  // namespace artshow::every_core
