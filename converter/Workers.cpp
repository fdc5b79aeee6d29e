#include "Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace convert {

namespace {

// One call of ForEachIndex: its indices go to whoever asks next.
struct TJob {
    const std::function<void(std::size_t)>& Work;
    const std::size_t Count;
    std::atomic<std::size_t> Next{0};
    std::exception_ptr Failure;  // the first, under the pool's lock
    std::size_t ThreadsWanted;   // under the pool's lock
    std::size_t Inside = 0;      // pool threads running it, under the pool's lock
};

// Threads kept between calls, as the stages make many short ones. A call
// made inside a call's work is a job of its own; its caller runs it too,
// so it never waits for a thread that waits for it.
class TPool {
public:
    static TPool& Instance() {
        // Never destroyed: its threads wait until the process ends.
        static TPool* pool = new TPool;
        return *pool;
    }

    void Run(std::size_t count, std::size_t workers, const std::function<void(std::size_t)>& work) {
        TJob job{work, count, {}, {}, std::min(std::max<std::size_t>(workers, 1), count) - 1};
        if (job.ThreadsWanted > 0) {
            std::unique_lock lock(Lock);
            Grow(job.ThreadsWanted);
            Jobs.push_back(&job);
            Wake.notify_all();
        }
        Work(job);
        std::unique_lock lock(Lock);
        std::erase(Jobs, &job);
        Done.wait(lock, [&] { return job.Inside == 0; });
        if (job.Failure) std::rethrow_exception(job.Failure);
    }

private:
    void Grow(std::size_t wanted) {
        try {
            for (; Threads < wanted; ++Threads) std::thread([this] { Serve(); }).detach();
        } catch (const std::system_error&) {
            // No more threads to be had: those there are do the work.
        }
    }

    void Serve() {
        std::unique_lock lock(Lock);
        for (;;) {
            Wake.wait(lock, [&] { return !Jobs.empty(); });
            TJob& job = *Jobs.front();
            if (--job.ThreadsWanted == 0) Jobs.pop_front();
            ++job.Inside;
            lock.unlock();
            Work(job);
            lock.lock();
            if (--job.Inside == 0) Done.notify_all();
        }
    }

    void Work(TJob& job) {
        for (std::size_t i; (i = job.Next.fetch_add(1)) < job.Count;) {
            try {
                job.Work(i);
            } catch (...) {
                const std::lock_guard lock(Lock);
                if (!job.Failure) job.Failure = std::current_exception();
                job.Next.store(job.Count);
            }
        }
    }

    std::mutex Lock;
    std::condition_variable Wake, Done;
    std::deque<TJob*> Jobs;
    std::size_t Threads = 0;
};

}  // namespace

void ForEachIndex(std::size_t count, std::size_t workers, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    TPool::Instance().Run(count, workers, work);
}

void ClearSideBySide(void* data, std::size_t size, std::size_t workers) {
    // Pieces large enough that waking a thread for one pays.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    char* const bytes = static_cast<char*>(data);
    ForEachIndex((size + kPiece - 1) / kPiece, workers, [&](std::size_t piece) {
        const std::size_t begin = piece * kPiece;
        std::memset(bytes + begin, 0, std::min(kPiece, size - begin));
    });
}

}  // namespace convert
