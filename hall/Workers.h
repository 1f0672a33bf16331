#ifndef ROCKJAW_HALL_WORKERS_H
#define ROCKJAW_HALL_WORKERS_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads for work that blocks (the database), with a bounded queue in
// front: work that finds the queue full is refused at once, so a stalled
// database makes the hall answer "busy", never wait.
class Workers {
public:
    Workers(size_t threads, size_t mostQueued);
    ~Workers();
    // Finishes what is queued, then ends the threads; nothing is taken after.
    void Finish();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Queues the work; false, and nothing queued, when the queue is full.
    bool Post(std::function<void()> work);
    size_t Queued();

private:
    void Serve();

    size_t mostQueued;
    std::mutex mutex;
    std::condition_variable waiting;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

#endif
