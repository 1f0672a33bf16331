#ifndef ROCKJAW_HALL_KEEPER_H
#define ROCKJAW_HALL_KEEPER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "hall/Storage.h"

// What came of a run handed to the keeper: kept (or not, as `kept` says),
// or the database failed it.
struct Keeping {
    Kept kept;
    bool down = false;
    StorageDown fault;
};

// The one thread that writes runs: the runs that arrive while it writes wait
// together, and are then kept in one transaction, one sync to disk for all
// of them (each answered only once it is durable). A bounded queue in front:
// a run that finds it full is refused at once.
class Keeper {
public:
    Keeper(Storage& storage, size_t mostWaiting);
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    // Queues the run; false, and `done` never called, when the queue is full.
    // `done` is called once, from the keeper's thread.
    bool Keep(RunToStore run, std::function<void(const Keeping&)> done);
    size_t Waiting();
    // Keeps what waits, then ends the thread; nothing is taken after.
    void Finish();

private:
    struct Job {
        RunToStore run;
        std::function<void(const Keeping&)> done;
    };
    void Serve();

    Storage& storage;
    size_t mostWaiting;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Job> waiting;
    bool finishing = false;
    std::thread thread;
};

#endif
