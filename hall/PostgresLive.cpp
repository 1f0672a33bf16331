/*
 * Shares this process's live runs with every other hall process on the same PostgreSQL database.
 * The hub's changes go into a bounded queue, and a writer thread applies them in batches; each
 * batch is one transaction that also sends a pg_notify for each change. A listener thread turns
 * the notifications it receives back into LiveEvents for the hub. Fetch reads a whole run back
 * from the tables when the hub asks for one. All queue and stop state is guarded by `mutex` and
 * signalled through `queued`, which Start, Stop, Write and Listen all share.
 */
#include "hall/PostgresLive.h"

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include <chrono>

#include "hall/Days.h"
#include "hall/Log.h"
#include "hall/Tokens.h"

using nlohmann::json;

namespace {

// Every process both notifies and listens on this one channel; each notification carries the
// event's process number.
const char kChannel[] = "rockjaw_live";
// Changes waiting to be written at most: past it the oldest are let go (the
// runs' watchers elsewhere miss them; the runs themselves lose nothing).
const size_t kMostWaiting = 10000;
// Caps the batch that one transaction takes, so a long backlog is written as several shorter
// transactions.
const size_t kMostInATransaction = 256;
// A connection lost is tried again this often.
const auto kRetry = std::chrono::seconds(1);
// A hall serves once it listens, within this time.
const auto kMostListenStart = std::chrono::seconds(10);
// The listener looks up from its wait this often, to see whether to stop.
const long kListenMicroseconds = 250000;
// Ended runs are forgotten this long after, and runs no process has touched
// for an hour (their process gone) as well.
const int64_t kEndedKeptSeconds = 600;
// Kept long enough that a run whose process died without sending its end is still removed.
const int64_t kForsakenSeconds = 3600;
// Sweep runs at most this often, and only inside a batch's transaction, so an idle writer never
// sweeps.
const int64_t kSweepEverySeconds = 60;

// Reads two hex digits per byte: "4a01" gives two bytes. A trailing odd digit is not read.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// Short keys keep the notification text small. Binary data goes as hex because a notification
// payload is text. Only the fields for the event's kind are written; any other kind carries just
// its watcher count.
std::string Payload(const LiveEvent& event)
{
    json line = {{"e", event.kind}, {"p", event.process}, {"id", event.id}};
    switch (event.kind) {
    case LiveEvent::kBegun:
        line["n"] = event.name;
        line["r"] = event.room;
        line["t"] = event.startedAt;
        line["h"] = Hex(event.data);
        break;
    case LiveEvent::kKeys:
        line["f"] = event.first;
        line["k"] = Hex(event.data);
        break;
    case LiveEvent::kEnded:
        line["s"] = event.state;
        line["u"] = event.run;
        break;
    default:
        line["w"] = event.watchers;
    }
    // Invalid UTF-8 in a name or room is replaced instead of making dump throw.
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Absent fields take zero or empty defaults. Only text that is not a JSON object is refused.
bool ReadPayload(const std::string& payload, LiveEvent* event)
{
    const json line = json::parse(payload, nullptr, false);
    if (!line.is_object())
        return false;
    event->kind = line.value("e", 0);
    event->process = line.value("p", int64_t(0));
    event->id = line.value("id", int64_t(0));
    event->name = line.value("n", "");
    event->room = line.value("r", "");
    event->startedAt = line.value("t", int64_t(0));
    // A begun event's header and a keys event's keys travel under different names; an ended event
    // has neither, so its data is empty.
    event->data = FromHex(line.value(event->kind == LiveEvent::kBegun ? "h" : "k", ""));
    event->first = line.value("f", 0u);
    event->state = line.value("s", 0);
    event->run = line.value("u", int64_t(0));
    event->watchers = line.value("w", size_t(0));
    return true;
}

pqxx::binarystring Bytes(const std::string& bytes)
{
    return pqxx::binarystring(bytes.data(), bytes.size());
}

// The change, in the tables and to every listener, inside the transaction.
void Apply(pqxx::work& work, const LiveEvent& event, int64_t now)
{
    switch (event.kind) {
    case LiveEvent::kBegun:
        // ON CONFLICT DO NOTHING lets the same begun event be applied twice without error.
        work.exec_params("INSERT INTO live_runs (id, name, header, room, started_at, state, "
                         "run_id, updated) VALUES ($1, $2, $3, $4, $5, 0, 0, $6) "
                         "ON CONFLICT (id) DO NOTHING",
                         event.id, event.name, Bytes(event.data), event.room, event.startedAt, now);
        break;
    case LiveEvent::kKeys:
        // The keys of a run are stored in pieces, one per event, each keyed by its first index;
        // Fetch joins them again in that order.
        work.exec_params("INSERT INTO live_keys (run_id, first, keys) VALUES ($1, $2, $3) "
                         "ON CONFLICT DO NOTHING",
                         event.id, static_cast<int64_t>(event.first), Bytes(event.data));
        // Touching `updated` keeps an active run from being swept as forsaken.
        work.exec_params("UPDATE live_runs SET updated = $2 WHERE id = $1", event.id, now);
        break;
    case LiveEvent::kEnded:
        // A nonzero state marks the run as ended, which is what Sweep's shorter keep time tests.
        work.exec_params("UPDATE live_runs SET state = $2, run_id = $3, updated = $4 WHERE id = $1",
                         event.id, event.state, event.run, now);
        break;
    default:
        break;
    }
    // Sent inside the transaction, so listeners receive it only once the table change is
    // committed; a rolled-back batch notifies no one.
    work.exec_params("SELECT pg_notify($1, $2)", kChannel, Payload(event));
}

// What no process will ask for again.
void Sweep(pqxx::work& work, int64_t now)
{
    // With now = 10000, ended runs last touched before 9400 go, and any run last touched before
    // 6400.
    const int64_t ended = now - kEndedKeptSeconds, forsaken = now - kForsakenSeconds;
    // Keys are deleted first because their subquery finds the runs to remove; deleting the runs
    // first would leave their keys behind.
    work.exec_params("DELETE FROM live_keys WHERE run_id IN (SELECT id FROM live_runs WHERE "
                     "(state <> 0 AND updated < $1) OR updated < $2)",
                     ended, forsaken);
    work.exec_params("DELETE FROM live_runs WHERE (state <> 0 AND updated < $1) OR updated < $2",
                     ended, forsaken);
}

// Every notification on the channel, to the hub.
class Listener : public pqxx::notification_receiver {
public:
    // The receiver registers LISTEN on the channel for this connection; notifications arrive only
    // while that connection waits in await_notification.
    Listener(pqxx::connection& connection, LiveHub& hub)
        : pqxx::notification_receiver(connection, kChannel), hub(hub)
    {
    }
    // A payload that does not parse is dropped without a word.
    void operator()(const std::string& payload, int) override
    {
        LiveEvent event;
        if (ReadPayload(payload, &event))
            hub.Heard(event);
    }

private:
    LiveHub& hub;
};

} // namespace

// The writer connection is used by Start and then only by the writer thread. The fetcher is
// guarded by `fetching`, because Fetch runs on whatever thread the hub calls it from.
struct PostgresLive::Connections {
    std::unique_ptr<pqxx::connection> writer;
    std::mutex fetching;
    std::unique_ptr<pqxx::connection> fetcher;
};

PostgresLive::PostgresLive() = default;

PostgresLive::~PostgresLive()
{
    Stop();
}

// The process row must be inserted before any thread starts; if it fails, Start returns before the
// hub is given anything.
std::string PostgresLive::Start(const std::string& address, LiveHub& hub)
{
    url = address;
    connections = std::make_unique<Connections>();
    int64_t process = 0;
    try {
        // This first writer connection is kept, and Write uses it for its first batch.
        connections->writer = std::make_unique<pqxx::connection>(url);
        pqxx::work work(*connections->writer);
        process = work.exec_params1("INSERT INTO live_processes (started) VALUES ($1) RETURNING id",
                                    Now())[0]
                      .as<int64_t>();
        work.commit();
    } catch (const std::exception& fault) {
        const std::string said = fault.what();
        return "cannot share live runs through the database: " + said.substr(0, said.find('\n'));
    }
    // The hub receives the process number, a way to queue its changes, and a way to fetch others'
    // runs.
    hub.Share(
        process,
        [this](const LiveEvent& event) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // At 10000 waiting, each new change pushes out the oldest one.
                if (waiting.size() >= kMostWaiting)
                    waiting.pop_front();
                waiting.push_back(event);
            }
            // Notified after the lock is released, so the woken writer does not block at once on
            // the mutex.
            queued.notify_one();
        },
        [this](int64_t id, LiveEvent* begun, std::string* keys) { return Fetch(id, begun, keys); });
    // Both threads must outlive any call the hub makes back into this object; Stop joins them.
    writer = std::thread([this] { Write(); });
    listener = std::thread([this, &hub] { Listen(hub); });
    // Serving only once it hears the others: a run begun meanwhile is missed.
    std::unique_lock<std::mutex> lock(mutex);
    // Listen sets `listening` and notifies `queued`. On timeout the threads keep running and keep
    // retrying until Stop.
    if (!queued.wait_for(lock, kMostListenStart, [this] { return listening; }))
        return "cannot hear the other hall processes' live runs: the database does not answer";
    return "";
}

// Safe to call twice, since the destructor calls it too: threads already joined are no longer
// joinable.
void PostgresLive::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // Wakes the writer from its queue wait or retry wait, and the listener from its retry wait.
    // The listener's inner loop notices `stopping` within one 250 ms wait.
    queued.notify_all();
    if (writer.joinable())
        writer.join();
    if (listener.joinable())
        listener.join();
}

// Runs with the lock held except while talking to the database. That lets the hub keep queueing
// during a slow write.
void PostgresLive::Write()
{
    // Zero means the first batch always sweeps.
    int64_t swept = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        queued.wait(lock, [this] { return stopping || !waiting.empty(); });
        std::vector<LiveEvent> batch;
        // Takes at most 256 events. The rest stay queued, and the loop takes them without waiting
        // because `waiting` is not empty.
        while (!waiting.empty() && batch.size() < kMostInATransaction) {
            batch.push_back(std::move(waiting.front()));
            waiting.pop_front();
        }
        // The database work runs unlocked; `batch` belongs to this thread alone.
        lock.unlock();
        const int64_t now = Now();
        try {
            if (!connections->writer)
                connections->writer = std::make_unique<pqxx::connection>(url);
            pqxx::work work(*connections->writer);
            // What is lost in a crash of the database is only a live view.
            work.exec("SET LOCAL synchronous_commit = off");
            for (const LiveEvent& event : batch)
                Apply(work, event, now);
            // Checked once per batch, after its changes, so the sweep commits or fails with them.
            if (now - swept >= kSweepEverySeconds) {
                Sweep(work, now);
                swept = now;
            }
            work.commit();
        } catch (const std::exception& fault) {
            const std::string said = fault.what();
            Log("live runs could not be shared: " + said.substr(0, said.find('\n')));
            // Dropping the connection makes the next pass open a new one; the pause that follows
            // keeps a database that is down from being retried in a tight loop.
            connections->writer.reset();
            lock.lock();
            queued.wait_for(lock, kRetry, [this] { return stopping; });
            continue;
        }
        lock.lock();
    }
}

// Each pass of the outer loop opens a new connection. The connection and its receiver end when the
// inner loop stops or throws.
void PostgresLive::Listen(LiveHub& hub)
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        lock.unlock();
        try {
            // Changes notified while no connection is listening are never received; the hub can
            // still fetch such runs from the tables.
            pqxx::connection connection(url);
            Listener heard(connection, hub);
            {
                std::lock_guard<std::mutex> started(mutex);
                // Set on the first successful LISTEN and never cleared, so Start waits only for
                // the first one.
                listening = true;
            }
            queued.notify_all();
            for (;;) {
                {
                    std::lock_guard<std::mutex> stop(mutex);
                    if (stopping)
                        break;
                }
                // Waits at most 250 ms and hands any notifications that arrived to the Listener.
                connection.await_notification(0, kListenMicroseconds);
            }
        } catch (const std::exception& fault) {
            const std::string said = fault.what();
            Log("live runs of other processes cannot be heard: " + said.substr(0, said.find('\n')));
        }
        lock.lock();
        // One second between attempts, cut short by Stop.
        queued.wait_for(lock, kRetry, [this] { return stopping; });
    }
}

// Returns false both when the run is not in the tables and when the database fails.
bool PostgresLive::Fetch(int64_t id, LiveEvent* begun, std::string* keys)
{
    std::lock_guard<std::mutex> lock(connections->fetching);
    try {
        if (!connections->fetcher)
            connections->fetcher = std::make_unique<pqxx::connection>(url);
        // Two separate reads with no shared snapshot, so keys written between them may or may not
        // be included.
        pqxx::nontransaction work(*connections->fetcher);
        const pqxx::result run = work.exec_params(
            "SELECT name, header, room, started_at, state, run_id FROM live_runs WHERE id = $1",
            id);
        if (run.empty())
            return false;
        begun->kind = LiveEvent::kBegun;
        begun->id = id;
        begun->name = run[0][0].as<std::string>();
        begun->data = pqxx::binarystring(run[0][1]).str();
        begun->room = run[0][2].as<std::string>();
        begun->startedAt = run[0][3].as<int64_t>();
        begun->state = run[0][4].as<int>();
        begun->run = run[0][5].as<int64_t>();
        keys->clear();
        for (const pqxx::row& row :
             work.exec_params("SELECT keys FROM live_keys WHERE run_id = $1 ORDER BY first", id))
            *keys += pqxx::binarystring(row[0]).str();
        return true;
    } catch (const std::exception& fault) {
        const std::string said = fault.what();
        Log("a live run of another process could not be fetched: " +
            said.substr(0, said.find('\n')));
        // The next Fetch opens a new fetcher connection.
        connections->fetcher.reset();
        return false;
    }
}
