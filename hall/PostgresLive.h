#ifndef ROCKJAW_HALL_POSTGRESLIVE_H
#define ROCKJAW_HALL_POSTGRESLIVE_H

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "hall/Live.h"

// The live runs of every hall process that shares one PostgreSQL database,
// through the database's own publish and subscribe: each process writes its
// runs' starts, keys and ends to tables of their own (live_runs, live_keys)
// and notifies the others (NOTIFY rockjaw_live) in the same transaction;
// each listens, and fetches from the tables a run it has not heard begin.
// Its connections are its own, three: one writes, one listens, one fetches.
class PostgresLive {
public:
    PostgresLive();
    ~PostgresLive();
    PostgresLive(const PostgresLive&) = delete;
    PostgresLive& operator=(const PostgresLive&) = delete;

    // Takes a number for this process, shares the hub's runs and starts
    // listening: "" or why it cannot.
    std::string Start(const std::string& url, LiveHub& hub);
    void Stop();

private:
    struct Connections;
    void Write();
    void Listen(LiveHub& hub);
    bool Fetch(int64_t id, LiveEvent* begun, std::string* keys);

    std::string url;
    std::unique_ptr<Connections> connections;
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<LiveEvent> waiting;
    bool stopping = false;
    bool listening = false; // has listened once
    std::thread writer, listener;
};

#endif
