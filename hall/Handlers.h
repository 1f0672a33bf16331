#ifndef ROCKJAW_HALL_HANDLERS_H
#define ROCKJAW_HALL_HANDLERS_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "hall/Answer.h"
#include "hall/Storage.h"

// The hall's requests, each parsed, checked and answered here, over its
// storage; hall/Server.cpp hands them the request's parts.
struct Hall {
    Storage storage;
    bool servesGame = false;    // the browser build is under kGamePath
    int64_t (*now)() = nullptr; // seconds since 1970

    // The page as last made, shown again for a moment: it is most of the
    // hall's requests. A run kept or deleted here makes it anew at once; one
    // kept by another process sharing the database shows within the moment.
    // While one request makes it anew, the others show the last one.
    struct {
        std::mutex mutex;
        std::string html; // "" when it must be made
        std::chrono::steady_clock::time_point made;
        int64_t changes = 0; // runs kept or deleted here
        bool making = false;
    } page;
};

// How long the page is shown again before it is made anew.
const std::chrono::milliseconds kPageKept(1000);

// Where the hall serves the browser build.
const char kGamePath[] = "/play";

// A run's length may pass the time since its token by this much: the page's
// clock and the hall's, the request's way.
const int64_t kTokenSlackSeconds = 5;
// Rows of a table a request gets at most, and when it does not say.
const int64_t kMostRows = 100;
const int64_t kDefaultRows = 50;

// POST /api/runs?name=NAME[&token=T]: the replay's bytes proved and kept.
// `token` is null for the all-time table alone.
Answer SubmitRun(Hall& hall, const std::string& name, const std::string* token,
                 const std::string& body);

// GET /api/runs/ID, GET /api/runs/ID.rjr, DELETE /api/runs/ID?key=K.
Answer ShowRun(Hall& hall, const std::string& id);
Answer SendReplay(Hall& hall, const std::string& id);
Answer DeleteRun(Hall& hall, const std::string& id, const std::string& key);

// GET /api/tables/all, …/today, …/YYYY-MM-DD, paged by offset and limit
// (given as the request has them, "" when it does not).
Answer ShowTable(Hall& hall, const std::string& which, const std::string& offset,
                 const std::string& limit);

// GET /api/today: the day, its seed, and a start token given now.
Answer Today(Hall& hall);

// GET /healthz: 200 while the database answers.
Answer Health(Hall& hall);

// GET /[?day=YYYY-MM-DD]: the hall's page, both tables.
Answer Page(Hall& hall, const std::string& day);

// The handler's answer, or 503 and the reason when the database is out of
// reach.
Answer Guarded(const std::function<Answer()>& handler);

#endif
