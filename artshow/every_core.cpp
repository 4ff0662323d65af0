#include "artshow/every_core.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace artshow::every_core {

void run(size_t n, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    auto take = [&] {
        for (size_t i; (i = next.fetch_add(1)) < n;) work(i);
    };
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), n);
    std::vector<std::thread> others;
    for (size_t t = 1; t < threads; ++t) others.emplace_back(take);
    take();
    for (std::thread& t : others) t.join();
}

}  // namespace artshow::every_core
