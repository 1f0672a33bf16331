/*
 * Proves a run inside this process. ProveRun decodes the replay bytes and gives them to one
 * Checker, whose single detached thread plays queued PlayUndrawn tasks one after another in
 * arrival order. Each caller blocks on its task's future until its run has been played.
 * RunFingerprint hashes the seed with the keys of the run's best game.
 */
#include "hall/Check.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "hall/Tokens.h"

namespace {

// The rules are global state, so checks run one at a time, all on one thread
// that lives as long as the process.
class Checker {
public:
    Checker()
    {
        // The thread is never joined, and `this` must outlive it.
        std::thread([this] { Serve(); }).detach();
    }

    std::string Check(const Replay& replay, RunTally* tally)
    {
        // `replay` is captured by reference; it outlives the task because Check does not return
        // until result.get() does.
        std::packaged_task<std::string()> task(
            [&replay, tally] { return PlayUndrawn(replay, kMostCheckCpuSeconds, tally); });
        std::future<std::string> result = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(task));
        }
        // Wakes the serving thread after the lock is released.
        waiting.notify_one();
        return result.get();
    }

private:
    void Serve()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate makes a spurious wake-up wait again.
            waiting.wait(lock, [this] { return !queue.empty(); });
            std::packaged_task<std::string()> task = std::move(queue.front());
            // Erasing the front keeps the queue first in, first out.
            queue.erase(queue.begin());
            // Unlocked before the task runs, so other callers can queue while a check plays.
            lock.unlock();
            task();
        }
    }

    std::mutex mutex;
    std::condition_variable waiting;
    std::vector<std::packaged_task<std::string()>> queue;
};

} // namespace

std::string ProveRun(const std::string& bytes, ProvedRun* proved)
{
    const std::string fault = DecodeReplay(bytes, &proved->replay);
    if (!fault.empty())
        return fault;
    // A function-local static is built once, on the first call, even when several threads call at
    // once.
    static Checker* checker = new Checker; // never destroyed: its thread may still wait on it
    return checker->Check(proved->replay, &proved->tally);
}

std::string RunFingerprint(const Replay& replay, const RunTally& tally)
{
    std::string bytes;
    // Little-endian: seed 0x01020304 gives the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>(replay.seed >> shift & 0xFF);
    // Takes keys from bestGameFirst up to but not including bestGameEnd; both must lie within
    // replay.keys.
    bytes.append(replay.keys.begin() + static_cast<std::ptrdiff_t>(tally.bestGameFirst),
                 replay.keys.begin() + static_cast<std::ptrdiff_t>(tally.bestGameEnd));
    return Hex(Sha256(bytes));
}
