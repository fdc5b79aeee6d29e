#include "Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace convert {

void ForEachIndex(std::size_t count, std::size_t workers, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
                next.store(count);
            }
        }
    };
    {
        std::vector<std::jthread> others;
        const std::size_t threads = std::min(std::max<std::size_t>(workers, 1), count);
        try {
            for (std::size_t i = 1; i < threads; ++i) others.emplace_back(run);
        } catch (const std::system_error&) {
            // No more threads to be had: those there are do the work.
        }
        run();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace convert
