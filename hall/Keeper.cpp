/*
 * One thread drains a bounded queue of runs in batches of up to 64, hands each batch to
 * storage.keep in one call, and then calls each job's done with the result at the matching index.
 * Keep adds to the queue under the mutex and refuses when the queue is full or Finish has begun.
 * Finish sets finishing, wakes the thread and joins it; the thread goes on draining until the
 * queue is empty and only then returns.
 */
#include "hall/Keeper.h"

// Runs kept in one transaction at most: a batch of hour-long runs is still
// a few megabytes.
static const size_t kMostInATransaction = 64;

Keeper::Keeper(Storage& storage, size_t mostWaiting)
    : storage(storage), mostWaiting(mostWaiting), thread([this] { Serve(); })
{
}

Keeper::~Keeper()
{
    Finish();
}

bool Keeper::Keep(RunToStore run, std::function<void(const Keeping&)> done)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // On refusal the job is dropped here, so its done is never called.
        if (finishing || waiting.size() >= mostWaiting)
            return false;
        waiting.push_back({std::move(run), std::move(done)});
    }
    arrived.notify_one();
    return true;
}

size_t Keeper::Waiting()
{
    std::lock_guard<std::mutex> lock(mutex);
    return waiting.size();
}

void Keeper::Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
    }
    arrived.notify_all();
    if (thread.joinable())
        thread.join();
}

void Keeper::Serve()
{
    for (;;) {
        std::vector<Job> batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            arrived.wait(lock, [this] { return finishing || !waiting.empty(); });
            if (waiting.empty())
                return; // finishing, and nothing left
            while (!waiting.empty() && batch.size() < kMostInATransaction) {
                batch.push_back(std::move(waiting.front()));
                waiting.pop_front();
            }
        }
        std::vector<RunToStore> runs;
        for (Job& job : batch)
            runs.push_back(std::move(job.run));
        std::vector<Keeping> results(batch.size());
        try {
            const std::vector<Kept> kept = storage.keep(runs);
            // The results are matched to the jobs by position: kept[i] is taken as the outcome of
            // batch[i].
            for (size_t i = 0; i < batch.size(); ++i)
                results[i].kept = kept[i];
        } catch (const StorageDown& down) {
            for (Keeping& result : results)
                result = {Kept(), true, down};
        } catch (const std::exception& fault) {
            for (Keeping& result : results)
                result = {Kept(), true, {kDatabaseOutOfReach, fault.what()}};
        }
        // The mutex is not held here, so a callback that queues another run does not block on it.
        for (size_t i = 0; i < batch.size(); ++i)
            batch[i].done(results[i]);
    }
}
