/*
 * A background thread pings the storage about once a second and records what it heard under one
 * mutex, so Now and Refuses answer from that record and never touch the database themselves.
 * Before each ping the probe marks itself as asking and notes the time; Stalled counts a ping left
 * unanswered past two seconds as an outage even while that ping still blocks. Heard clears the ask
 * and stores the fault text and whether it is a full disk, logging only when the state changes.
 * The destructor sets stopping under the mutex and wakes the thread before joining it.
 */
#include "hall/Health.h"

#include <nlohmann/json.hpp>

#include "hall/Log.h"

namespace {

const std::chrono::seconds kProbePeriod(1);
// A database that has not answered the probe for this long is out of reach.
const std::chrono::seconds kMostProbeWait(2);
const char kDatabaseStalled[] = "the hall's database does not answer";
// What an answer of 503 asks a client to wait.
const int kRetrySeconds = 5;

} // namespace

Health::Health(Storage& storage) : storage(storage)
{
    // The thread starts here and calls into storage at once.
    prober = std::thread([this] { Probe(); });
}

Health::~Health()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    prober.join();
}

bool Health::Stalled()
{
    // Called with the mutex held; once set, stalled stays set until the next Heard clears it, so a
    // ping that finally returns ends the outage.
    if (asking && Clock::now() - askedAt > kMostProbeWait) {
        if (!stalled)
            Log("the database does not answer");
        stalled = true;
    }
    return stalled;
}

// The outage is in the log as it begins and ends: no line for each answer.
Answer Health::Now()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (Stalled())
        return Busy(kDatabaseStalled, "", kRetrySeconds);
    if (!fault.empty())
        return Busy(fault, "", kRetrySeconds);
    Answer serving;
    serving.body = nlohmann::json{{"status", "serving"}}.dump();
    return serving;
}

std::optional<Answer> Health::Refuses(bool writing)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (Stalled())
        return Busy(kDatabaseStalled, "", kRetrySeconds);
    // A full disk refuses only writes and leaves reads served; any other fault refuses both.
    if (!fault.empty() && (writing || !full))
        return Busy(fault, "", kRetrySeconds);
    return std::nullopt;
}

void Health::Heard(const std::string& heard, const std::string& detail, bool diskFull)
{
    std::lock_guard<std::mutex> lock(mutex);
    full = diskFull;
    asking = false;
    // Logs only on a change: an empty answer after a fault or stall logs the recovery, and a new
    // fault text logs its detail once, not on every probe.
    if (heard.empty() && (!fault.empty() || stalled))
        Log("the database answers again");
    else if (!heard.empty() && fault != heard)
        Log("the database is out of reach: " + detail);
    stalled = false;
    fault = heard;
}

void Health::Probe()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        asking = true;
        askedAt = Clock::now();
        // The mutex is released for the ping, so Now and Refuses can still run and report the
        // stall while the ping blocks.
        lock.unlock();
        try {
            storage.ping();
            Heard("", "", false);
        } catch (const StorageDown& down) {
            Heard(down.said, down.why, down.said == kDiskFull);
        }
        lock.lock();
        // The predicate ends the wait at once when the destructor sets stopping.
        wake.wait_for(lock, kProbePeriod, [this] { return stopping; });
    }
}
