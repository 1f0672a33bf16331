#ifndef ROCKJAW_HALL_HANDLERS_H
#define ROCKJAW_HALL_HANDLERS_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hall/Answer.h"
#include "hall/Checkers.h"
#include "hall/Live.h"
#include "hall/Names.h"
#include "hall/Storage.h"

// The hall's requests, each parsed, checked and answered here, over its
// storage; hall/Routes.cpp hands them the request's parts. A submission goes
// in steps, since its check and its keeping are each done elsewhere: screened
// here, proved by a checker, made ready here, kept by the storage, answered
// here.
struct Hall {
    Storage storage;
    bool servesGame = false;    // the browser build is under kGamePath
    int64_t (*now)() = nullptr; // seconds since 1970
};

// Where the hall serves the browser build.
const char kGamePath[] = "/play";

// The page's clock and the hall's, and the request's way, may put a run this
// much earlier or later than its token says.
const int64_t kTokenSlackSeconds = 5;
// A run of a day's challenge is sent within this time of its end.
const int64_t kTokenGraceSeconds = 60;
// Rows of a table a request gets at most, and when it does not say.
const int64_t kMostRows = 100;
const int64_t kDefaultRows = 50;

// POST /api/runs?name=NAME[&nameKey=K][&token=T] as it comes.
struct Submission {
    std::string name;
    std::string nameKey; // "" when it carries none
    std::optional<std::string> token;
    std::string origin, host, contentType; // the request's headers, "" when absent
    std::string body;
};

// A submission read before its run is proved.
struct Screened {
    Name name;
    Replay replay;
};

// What a run needs to be kept, once proved, and the keys its player is given.
struct Ready {
    RunToStore run;
    std::string deleteKey;
    std::string newNameKey; // given only when the name becomes the player's
    std::string table;      // "all", "today", or a past day's
};

// The name (400), where the run comes from (403: only the hall's own pages
// and programs that send its bytes as they are) and the replay's reading
// (400 with the reader's reason); nothing when it may be proved.
std::optional<Answer> ScreenSubmission(const Submission& submission, Screened* screened);

// A player about to play live: the name (400) and where the page comes from
// (403); nothing when the run may be sent.
std::optional<Answer> ScreenPlayer(const Submission& submission);

// The check's outcome and, for a day's challenge, the token's rules (403):
// nothing when the run is ready to keep.
std::optional<Answer> MakeReady(Hall& hall, const Submission& submission, const Screened& screened,
                                const CheckOutcome& outcome, Ready* ready);

// What came of keeping it: 201, 200 when it stands nowhere (not kept), 409
// when another holds the same run, 403 for a held name or a spent token.
Answer KeptAnswer(const Ready& ready, const Kept& kept);

// The whole submission at once, proved in this process: for the fuzz target
// and the tests of the steps.
Answer SubmitRun(Hall& hall, const Submission& submission);

// GET /api/runs/ID, GET /api/runs/ID.rjr,
// DELETE /api/runs/ID?key=K[&nameKey=N].
Answer ShowRun(Hall& hall, const std::string& id);
Answer SendReplay(Hall& hall, const std::string& id);
Answer DeleteRun(Hall& hall, const std::string& id, const std::string& key,
                 const std::string& nameKey);

// GET /api/tables/all, …/today, …/YYYY-MM-DD, paged by offset and limit
// (given as the request has them, "" when it does not).
Answer ShowTable(Hall& hall, const std::string& which, const std::string& offset,
                 const std::string& limit);

// GET /api/today: the day, its seed, and a start token given now.
Answer Today(Hall& hall);

// GET /[?day=YYYY-MM-DD]: the hall's page, both tables and the runs played
// now.
Answer Page(Hall& hall, const std::string& day, const std::vector<LiveShown>& playing);

// GET /api/live: the runs played now; GET /api/live/ID: one's state.
Answer ShowLive(LiveHub& live);
Answer ShowLiveRun(LiveHub& live, const std::string& id);
// POST /api/live/rooms?seconds=S: a race's room, starting in S seconds
// (kRoomWaitSeconds when not said); GET /api/live/rooms/ROOM: it, and its
// players as they stand.
Answer MakeRoom(LiveHub& live, const std::string& seconds);
Answer ShowRoom(LiveHub& live, const std::string& id);

// A race starts this long after its room is made, when not told, and at
// most this long after.
const int kRoomWaitSeconds = 30;
const int kMostRoomWaitSeconds = 600;

// The handler's answer; 503 with what a client may be told when the
// database is out of reach, 500 when the hall itself failed (the fault's own
// words only in the answer's cause, for the log).
Answer Guarded(const std::function<Answer()>& handler);

#endif
