#include "hall/Check.h"

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// The rules are global state, so checks run one at a time, all on one thread
// that lives as long as the process: what SDL keeps for each thread that
// calls it (the squash sound sets SDL's error, which SDL keeps per thread) is
// then kept once, not once for each request thread that ever checked a run.
class Checker {
public:
    Checker()
    {
        std::thread([this] { Serve(); }).detach();
    }

    std::string Check(const Replay& replay, RunTally* tally)
    {
        std::packaged_task<std::string()> task(
            [&replay, tally] { return PlayUndrawn(replay, kMostCheckSeconds, tally); });
        std::future<std::string> result = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(task));
        }
        waiting.notify_one();
        return result.get();
    }

private:
    void Serve()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            waiting.wait(lock, [this] { return !queue.empty(); });
            std::packaged_task<std::string()> task = std::move(queue.front());
            queue.erase(queue.begin());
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
    static Checker* checker = new Checker; // never destroyed: its thread may still wait on it
    return checker->Check(proved->replay, &proved->tally);
}
