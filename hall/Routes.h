#ifndef ROCKJAW_HALL_ROUTES_H
#define ROCKJAW_HALL_ROUTES_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hall/Cache.h"
#include "hall/Checkers.h"
#include "hall/Handlers.h"
#include "hall/Health.h"
#include "hall/Keeper.h"
#include "hall/Limits.h"
#include "hall/Live.h"
#include "hall/Metrics.h"
#include "hall/Request.h"
#include "hall/WebFiles.h"
#include "hall/Workers.h"

// The hall's paths, what each takes and where its answer is made: at once
// for what needs no database (the day's token, /healthz, the game's files,
// and whatever the read cache holds), else by the workers; a submission is
// proved by a checker and kept by the keeper.
enum RouteCode {
    kNoRoute,
    kPageRoute,          // GET /[?day=YYYY-MM-DD]
    kPageScriptRoute,    // GET /hall-page.js
    kHealthRoute,        // GET /healthz
    kTodayRoute,         // GET /api/today
    kRunsRoute,          // POST /api/runs
    kRunRoute,           // GET, DELETE /api/runs/ID
    kReplayRoute,        // GET /api/runs/ID.rjr
    kTableRoute,         // GET /api/tables/NAME
    kGameRoute,          // GET /play/…
    kLiveListRoute,      // GET /api/live
    kLiveRunRoute,       // GET /api/live/ID
    kLiveWatchRoute,     // GET /api/live/ID/watch, a WebSocket
    kLivePlayRoute,      // GET /api/live/play, a WebSocket
    kLiveRoomsRoute,     // POST /api/live/rooms
    kLiveRoomRoute,      // GET /api/live/rooms/ROOM
    kLiveRoomWatchRoute, // GET /api/live/rooms/ROOM/watch, a WebSocket
    kMetricsRoute,       // GET /metrics
    kRouteCodes
};

struct Route {
    RouteCode code = kNoRoute;
    std::string part; // the run's id, the table's name, the game's file
};

Route FindRoute(const std::string& path, bool servesGame);

// Each route code's name in the figures, by code.
const std::vector<std::string>& RouteNames();

// What the routes answer from.
struct Front {
    Hall& hall;
    RateLimits& limits;
    Workers& workers;
    Checkers& checkers;
    Keeper& keeper;
    ReadCache& reads;
    Health& health;
    LiveHub& live;
    WebFiles* game; // null when the hall serves no game
    Metrics& metrics;
    std::vector<std::string> metricsFrom; // the networks GET /metrics answers
};

// The refusal of a request that cannot go on whatever its body, decided on
// its head alone: no such route or method, a body where the route takes
// none or longer than it takes, over its address's limits, or on a crowded
// connection anything but the page and /healthz. Nothing when it goes on.
std::optional<Answer> Screen(Front& front, const Request& head, const Route& route, bool bodyComing,
                             uint64_t bodyLength, bool crowded);

// Whether the route reads a body; whether it is a WebSocket's.
bool TakesBody(const Route& route);
bool IsSocket(const Route& route);

// A submission's parts, taken from its request.
Submission SubmissionOf(Request&& request);

// Proves and keeps the run submitted from the address (`live` when it
// arrived as it was played): screened here, proved by a checker, kept by the
// keeper; `done` is called once, from whichever thread answers.
void Submit(Front& front, Submission submission, const std::string& client, bool live,
            std::function<void(Outgoing)> done);

// Answers the request, at once or from a worker; `done` is called once.
void Serve(Front& front, const Route& route, Request request, std::function<void(Outgoing)> done);

#endif
