#ifndef ROCKJAW_HALL_HANDLERS_H
#define ROCKJAW_HALL_HANDLERS_H

#include <cstdint>
#include <functional>
#include <string>

#include "hall/Answer.h"
#include "hall/Storage.h"

// The hall's requests, each parsed, checked and answered here, over its
// storage; hall/Routes.cpp hands them the request's parts.
struct Hall {
    Storage storage;
    bool servesGame = false;    // the browser build is under kGamePath
    int64_t (*now)() = nullptr; // seconds since 1970
};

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

// GET /[?day=YYYY-MM-DD]: the hall's page, both tables.
Answer Page(Hall& hall, const std::string& day);

// The handler's answer; 503 with what a client may be told when the
// database is out of reach, 500 when the hall itself failed (the fault's own
// words only in the answer's cause, for the log).
Answer Guarded(const std::function<Answer()>& handler);

#endif
