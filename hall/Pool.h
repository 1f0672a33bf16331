#ifndef ROCKJAW_HALL_POOL_H
#define ROCKJAW_HALL_POOL_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Database connections shared by the request threads: at most `most` open,
// each used by one request at a time, opened when first needed. A connection
// found broken is dropped, and the next request opens a new one.
template <class Connection> class Pool {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;

    Pool(Opener opener, size_t most) : opener(std::move(opener)), most(most) {}

    // A connection for one request; back to the pool when it goes, unless dropped.
    class Lease {
    public:
        Lease(Pool* pool, std::unique_ptr<Connection> held) : pool(pool), held(std::move(held)) {}
        Lease(Lease&& other) : pool(other.pool), held(std::move(other.held))
        {
            other.pool = nullptr;
        }
        ~Lease()
        {
            if (pool)
                pool->GiveBack(std::move(held));
        }
        Connection& operator*() const
        {
            return *held;
        }
        Connection* operator->() const
        {
            return held.get();
        }
        void Drop()
        {
            held.reset();
        }

    private:
        Pool* pool;
        std::unique_ptr<Connection> held;
    };

    // Waits for a free connection, or opens one (what the opener throws
    // passes through, and the place stays free).
    Lease Take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        freed.wait(lock, [this] { return !idle.empty() || opened < most; });
        if (!idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle.back());
            idle.pop_back();
            return Lease(this, std::move(connection));
        }
        ++opened;
        lock.unlock();
        try {
            return Lease(this, opener());
        } catch (...) {
            GiveBack(nullptr);
            throw;
        }
    }

private:
    void GiveBack(std::unique_ptr<Connection> connection)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (connection)
                idle.push_back(std::move(connection));
            else
                --opened;
        }
        freed.notify_one();
    }

    Opener opener;
    size_t most;
    size_t opened = 0; // idle or leased
    std::vector<std::unique_ptr<Connection>> idle;
    std::mutex mutex;
    std::condition_variable freed;
};

#endif
