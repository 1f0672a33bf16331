#ifndef ROCKJAW_HALL_HEALTH_H
#define ROCKJAW_HALL_HEALTH_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "hall/Answer.h"
#include "hall/Storage.h"

// Whether the hall can serve, for GET /healthz: a thread of its own asks the
// database every second (and, on SQLite, whether its disk has room for a
// run), so that /healthz answers at once from what it last heard and never
// waits on a database that stopped answering. Outages are logged as they
// begin and end.
class Health {
public:
    explicit Health(Storage& storage);
    ~Health();
    Health(const Health&) = delete;
    Health& operator=(const Health&) = delete;

    // 200 while the database answers and has room, else 503 with why.
    Answer Now();
    // 503 at once for work on a database known not to answer (or, for a
    // write, known to have no room): nothing waits on it in vain.
    std::optional<Answer> Refuses(bool writing);

private:
    using Clock = std::chrono::steady_clock;
    void Probe();
    void Heard(const std::string& fault, const std::string& detail, bool diskFull);
    bool Stalled(); // with the mutex held

    Storage& storage;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool asking = false;
    bool stalled = false; // said in the log: the probe has waited too long
    Clock::time_point askedAt;
    std::string fault; // what a client is told while the hall cannot serve
    bool full = false; // the fault is a full disk: reads still work
    std::thread prober;
};

#endif
