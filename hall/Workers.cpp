/*
 * Runs queued work on a fixed set of threads. Post appends under the mutex and wakes one thread.
 * Each thread pops from the front and runs the work outside the lock, so Post is not held up.
 * Finish sets stopping, wakes every thread and joins them.
 */
#include "hall/Workers.h"

Workers::Workers(size_t count, size_t mostQueued) : mostQueued(mostQueued)
{
    for (size_t i = 0; i < count; ++i)
        threads.emplace_back([this] { Serve(); });
}

Workers::~Workers()
{
    Finish();
}

void Workers::Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    waiting.notify_all();
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
}

bool Workers::Post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping || queue.size() >= mostQueued)
            return false;
        queue.push_back(std::move(work));
    }
    waiting.notify_one();
    return true;
}

size_t Workers::Queued()
{
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
}

void Workers::Serve()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        waiting.wait(lock, [this] { return stopping || !queue.empty(); });
        // Threads leave only once the queue is empty, so work posted before Finish still runs.
        if (queue.empty())
            return; // stopping, and nothing left to do
        std::function<void()> work = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        work();
    }
}
