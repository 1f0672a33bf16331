#ifndef ROCKJAW_HALL_ROUTES_H
#define ROCKJAW_HALL_ROUTES_H

#include <functional>
#include <optional>
#include <string>

#include "hall/Cache.h"
#include "hall/Checkers.h"
#include "hall/Handlers.h"
#include "hall/Health.h"
#include "hall/Keeper.h"
#include "hall/Limits.h"
#include "hall/Request.h"
#include "hall/WebFiles.h"
#include "hall/Workers.h"

// The hall's paths, what each takes and where its answer is made: at once
// for what needs no database (the day's token, /healthz, the game's files,
// and whatever the read cache holds), else by the workers; a submission is
// proved by a checker and kept by the keeper.
enum RouteCode {
    kNoRoute,
    kPageRoute,       // GET /[?day=YYYY-MM-DD]
    kPageScriptRoute, // GET /hall-page.js
    kHealthRoute,     // GET /healthz
    kTodayRoute,      // GET /api/today
    kRunsRoute,       // POST /api/runs
    kRunRoute,        // GET, DELETE /api/runs/ID
    kReplayRoute,     // GET /api/runs/ID.rjr
    kTableRoute,      // GET /api/tables/NAME
    kGameRoute,       // GET /play/…
};

struct Route {
    RouteCode code = kNoRoute;
    std::string part; // the run's id, the table's name, the game's file
};

Route FindRoute(const std::string& path, bool servesGame);

// What the routes answer from.
struct Front {
    Hall& hall;
    RateLimits& limits;
    Workers& workers;
    Checkers& checkers;
    Keeper& keeper;
    ReadCache& reads;
    Health& health;
    WebFiles* game; // null when the hall serves no game
};

// The refusal of a request that cannot go on whatever its body, decided on
// its head alone: no such route or method, a body where the route takes
// none or longer than it takes, over its address's limits, or on a crowded
// connection anything but the page and /healthz. Nothing when it goes on.
std::optional<Answer> Screen(Front& front, const Request& head, const Route& route, bool bodyComing,
                             uint64_t bodyLength, bool crowded);

// Whether the route reads a body.
bool TakesBody(const Route& route);

// Answers the request, at once or from a worker; `done` is called once.
void Serve(Front& front, const Route& route, Request request, std::function<void(Outgoing)> done);

#endif
