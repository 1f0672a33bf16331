/*
 * Finds a path's route, screens a request on its head alone, and serves it. Answers that need no
 * database go out at once; reads go through the read cache and are made by a worker on a miss;
 * writes are made by a worker and mark the cache stale; submissions are screened, limited by
 * frames, proved by a checker and kept by the keeper. Every path ends by calling `done` once with
 * an Outgoing built by Whole. A submission's state sits in a shared Submitting that the checker's
 * and keeper's callbacks hold, so it outlives the return of Submit.
 */
#include "hall/Routes.h"

#include <memory>

#include "hall/Check.h"
#include "hall/Page.h"
#include "hall/kNamesScript.h"
#include "hall/kPageScript.h"

namespace {

// What each route takes, as an Allow header lists it.
const struct {
    RouteCode code;
    const char* methods;
} kMethods[] = {
    {kPageRoute, "GET, HEAD"},     {kPageScriptRoute, "GET, HEAD"},
    {kHealthRoute, "GET, HEAD"},   {kTodayRoute, "GET, HEAD"},
    {kRunsRoute, "POST"},          {kRunRoute, "GET, HEAD, DELETE"},
    {kReplayRoute, "GET, HEAD"},   {kTableRoute, "GET, HEAD"},
    {kGameRoute, "GET, HEAD"},     {kLiveListRoute, "GET, HEAD"},
    {kLiveRunRoute, "GET, HEAD"},  {kLiveWatchRoute, "GET"},
    {kLivePlayRoute, "GET"},       {kLiveRoomsRoute, "POST"},
    {kLiveRoomRoute, "GET, HEAD"}, {kLiveRoomWatchRoute, "GET"},
    {kMetricsRoute, "GET, HEAD"},
};

const char kRunsPath[] = "/api/runs";
const char kTablesPath[] = "/api/tables/";
const char kReplaySuffix[] = ".rjr";

// A linear scan of kMethods; a code not listed there, such as kNoRoute, gets "", so the 405 text
// and Allow header name no methods.
std::string MethodsOf(RouteCode code)
{
    for (const auto& route : kMethods)
        if (route.code == code)
            return route.methods;
    return "";
}

bool Allows(RouteCode code, const std::string& method)
{
    // Wrapping the list and the method in separators makes only whole entries match: "GET, HEAD"
    // becomes ", GET, HEAD,", which holds ", HEAD," but not ", GE,".
    const std::string methods = ", " + MethodsOf(code) + ",";
    return methods.find(", " + method + ",") != std::string::npos;
}

// The part of the path after `prefix`, when the path starts with it and the
// part is one segment.
bool Segment(const std::string& path, const std::string& prefix, std::string* part)
{
    // The path must be strictly longer than the prefix, start with it, and have no further '/':
    // with "/api/tables/", "/api/tables/daily" gives "daily", while "/api/tables/" and
    // "/api/tables/a/b" give false and leave *part untouched.
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.find('/', prefix.size()) != std::string::npos)
        return false;
    *part = path.substr(prefix.size());
    return true;
}

Answer TooBusy()
{
    return Busy("the hall is busy: try again in a moment", "the work queue is full");
}

// The answer made by a worker; 503 at once when the workers' queue is full
// or the database is known to be out of reach.
void ByWorker(Front& front, std::function<Answer()> make, std::function<void(Outgoing)> done)
{
    // Checked before posting, so a refused request never takes a place in the workers' queue.
    if (auto refused = front.health.Refuses(true))
        return done(Whole(std::move(*refused)));
    // `done` is copied into the task, not moved, because it is still needed below when Post fails.
    auto task = [make = std::move(make), done] { done(Whole(Guarded(make))); };
    // Post returns false when the queue is full; the 503 is then given on the caller's thread.
    if (!front.workers.Post(task))
        done(Whole(TooBusy()));
}

// A read answered from the cache when it holds it, else made by a worker and
// kept (anything but a 5xx: a refusal of the same request is the same).
void CachedRead(Front& front, const std::string& key, std::function<Answer()> make,
                std::function<void(Outgoing)> done)
{
    // When found.make is set, every path below ends in Keep or Drop of the key, so no entry is
    // left waiting on an answer that will never come.
    const ReadCache::Found found = front.reads.Look(key);
    if (found.answer && !found.make)
        return done(Whole(found.answer));
    ReadCache& reads = front.reads;
    // Asked only after a cache hit was ruled out, so held answers still go out while the health
    // check refuses.
    if (auto refused = front.health.Refuses(false)) {
        if (found.make)
            reads.Drop(key);
        return done(Whole(std::move(*refused)));
    }
    const bool keep = found.make;
    // The generation from Look goes to Keep with the answer; `reads` is captured by reference, so
    // the cache must outlive any queued task.
    auto task = [&reads, key, keep, generation = found.generation, make = std::move(make), done] {
        auto answer = std::make_shared<const Answer>(Guarded(make));
        // A 5xx is dropped rather than kept, so the next request tries again; a 4xx is kept like a
        // success.
        if (keep && answer->status < 500)
            reads.Keep(key, answer, generation);
        else if (keep)
            reads.Drop(key);
        done(Whole(answer));
    };
    if (!front.workers.Post(task)) {
        if (keep)
            reads.Drop(key);
        done(Whole(TooBusy()));
    }
}

// A write by a worker; what the cache holds is stale once it is done.
void Write(Front& front, std::function<Answer()> make, int changedStatus,
           std::function<void(Outgoing)> done)
{
    ReadCache& reads = front.reads;
    ByWorker(
        front,
        [&reads, make = std::move(make), changedStatus] {
            // `reads.Changed()` runs on the worker before `done`, and only for changedStatus (200
            // for DELETE), so a refused write leaves the cache as it was.
            Answer answer = make();
            if (answer.status == changedStatus)
                reads.Changed();
            return answer;
        },
        std::move(done));
}

// What came of a submission, counted as it is answered: a refusal for
// `reason`, or for the hall's own (503) whatever the step.
std::function<void(Outgoing)> Counted(Metrics& metrics, RefusalReason reason,
                                      std::function<void(Outgoing)> done)
{
    // A 5xx counts as kRefusedBusy whatever `reason` is, a 4xx counts as `reason`, and anything
    // below 400 counts nothing: a 429 counts kRefusedRate, a 503 kRefusedBusy.
    return [&metrics, reason, done = std::move(done)](Outgoing outgoing) {
        if (outgoing.status >= 500)
            metrics.Refused(kRefusedBusy);
        else if (outgoing.status >= 400)
            metrics.Refused(reason);
        done(std::move(outgoing));
    };
}

// Any other result, kKept among them, maps to kRefusedTokenSpent; Counted records it only when the
// answer is a 4xx.
RefusalReason ReasonKept(int result)
{
    switch (result) {
    case kRunHeld:
        return kRefusedHeld;
    case kNameHeld:
        return kRefusedNameHeld;
    default:
        return kRefusedTokenSpent;
    }
}

// The hall's figures, to a monitor on a network the operator named.
Answer Figures(Front& front, const Request& request)
{
    if (!WithinNetworks(request.client, front.metricsFrom))
        return Refusal(403, "the hall's figures are answered to the loopback only, and to the "
                            "networks named with --metrics-from");
    Answer answer;
    answer.type = "text/plain; version=0.0.4; charset=utf-8";
    answer.headers = {{"Cache-Control", "no-store"}};
    answer.body = RenderMetrics(front.metrics, RouteNames(), front.checkers.Waiting());
    return answer;
}

// A submission on its way: screened here, proved by a checker, made ready
// and handed to the keeper on the checker's thread, answered on the keeper's.
struct Submitting {
    // Filled in turn: submission by Submit, screened by ScreenSubmission, ready by MakeReady; live
    // is copied into ready.run once it is made.
    Submission submission;
    Screened screened;
    Ready ready;
    bool live = false;
};

} // namespace

// The request is taken as an rvalue, and its origin, host, content type and body are moved out.
// token is set only when the query has it, so an absent token keeps its default.
Submission SubmissionOf(Request&& request)
{
    Submission submission;
    submission.name = request.Param("name");
    submission.nameKey = request.Param("nameKey");
    if (request.Has("token"))
        submission.token = request.Param("token");
    submission.origin = std::move(request.origin);
    submission.host = std::move(request.host);
    submission.contentType = std::move(request.contentType);
    submission.body = std::move(request.body);
    return submission;
}

static void KeepProved(Front& front, std::shared_ptr<Submitting> submitting,
                       const CheckOutcome& outcome, std::function<void(Outgoing)> done)
{
    Metrics& metrics = front.metrics;
    // The check's time is observed for every outcome; proved counts only kCheckProved.
    metrics.checkSeconds.Observe(outcome.seconds);
    if (outcome.result == kCheckProved)
        ++metrics.proved;
    // Used only when MakeReady refuses: a run the checker refused counts as unprovable, and any
    // other outcome as a challenge refusal.
    const RefusalReason reason =
        outcome.result == kCheckRefused ? kRefusedUnprovable : kRefusedChallenge;
    if (auto refused = MakeReady(front.hall, submitting->submission, submitting->screened, outcome,
                                 &submitting->ready))
        return Counted(metrics, reason, done)(Whole(std::move(*refused)));
    submitting->ready.run.live = submitting->live;
    ReadCache& reads = front.reads;
    // A copy goes to the keeper, so submitting->ready stays whole for KeptAnswer in the callback.
    RunToStore run = submitting->ready.run;
    // The callback holds `submitting`, keeping `ready` alive until the keeper answers; `reads` and
    // `metrics` are captured by reference.
    const bool queued = front.keeper.Keep(
        std::move(run), [&reads, &metrics, submitting, done](const Keeping& keeping) {
            // The keeper's store is down: 503, with the fault's texts.
            if (keeping.down)
                return Counted(metrics, kRefusedBusy,
                               done)(Whole(Busy(keeping.fault.said, keeping.fault.why)));
            if (keeping.kept.result == kKept)
                reads.Changed();
            Counted(metrics, ReasonKept(keeping.kept.result),
                    done)(Whole(KeptAnswer(submitting->ready, keeping.kept)));
        });
    // False when the keeper's queue is full; the refusal is then given here, on the checker's
    // thread.
    if (!queued)
        Counted(metrics, kRefusedBusy,
                done)(Whole(Busy("the hall is busy keeping runs: send it again in a moment",
                                 "the keeper's queue is full")));
}

void Submit(Front& front, Submission submission, const std::string& client, bool live,
            std::function<void(Outgoing)> done)
{
    // Shared because the checker's and then the keeper's callbacks use it after Submit has
    // returned.
    auto submitting = std::make_shared<Submitting>();
    submitting->submission = std::move(submission);
    submitting->live = live;
    if (auto refused = ScreenSubmission(submitting->submission, &submitting->screened))
        return Counted(front.metrics, kRefusedRequest, done)(Whole(std::move(*refused)));
    // The frames charged are the replay's key count; a wait of 12 gives a 429 with Retry-After 12.
    const int wait = front.limits.AdmitFrames(
        client, static_cast<int64_t>(submitting->screened.replay.keys.size()), front.hall.now());
    if (wait > 0) {
        Answer refused = Refusal(429, "this address has sent more frames of runs than the hall "
                                      "proves for it in a minute: try again in " +
                                          std::to_string(wait) + " s");
        refused.retryAfter = wait;
        return Counted(front.metrics, kRefusedRate, done)(Whole(std::move(refused)));
    }
    if (auto refused = front.health.Refuses(true))
        return Counted(front.metrics, kRefusedBusy, done)(Whole(std::move(*refused)));
    // The callback runs on the checker's thread; `front` is captured by reference.
    const bool queued = front.checkers.Check(submitting->submission.body,
                                             [&front, submitting, done](CheckOutcome outcome) {
                                                 KeepProved(front, submitting, outcome, done);
                                             });
    if (!queued)
        Counted(front.metrics, kRefusedBusy, done)(
            Whole(Busy("every checker of the hall is busy: send the run again in a moment",
                       "the check queue is full")));
}

namespace {

// Built once into the static answers in Serve and shared by every request for the scripts.
std::shared_ptr<const Answer> Script(const char* text)
{
    auto answer = std::make_shared<Answer>();
    answer->body = text;
    answer->type = "text/javascript";
    answer->headers = {{"Cache-Control", "no-cache"}};
    return answer;
}

} // namespace

// The paths under /api/live: the list, a run, its watch, a player's
// stream, the rooms, a room and its watch.
static Route FindLiveRoute(const std::string& path)
{
    static const std::string kLive = "/api/live", kRooms = "/api/live/rooms";
    static const std::string kWatch = "/watch";
    if (path == kLive)
        return {kLiveListRoute, ""};
    if (path == kLive + "/play")
        return {kLivePlayRoute, ""};
    if (path == kRooms)
        return {kLiveRoomsRoute, ""};
    // A path longer than "/watch" that ends with it is a watch, and the segment is looked for in
    // what is left: "/api/live/rooms/ab/watch" leaves "/api/live/rooms/ab" and gives
    // kLiveRoomWatchRoute with "ab"; "/api/live/rooms/watch" leaves "/api/live/rooms", which is no
    // room segment, so it gives kLiveWatchRoute with "rooms".
    const bool watch = path.size() > kWatch.size() &&
                       path.compare(path.size() - kWatch.size(), kWatch.size(), kWatch) == 0;
    const std::string named = watch ? path.substr(0, path.size() - kWatch.size()) : path;
    std::string part;
    if (Segment(named, kRooms + "/", &part))
        return {watch ? kLiveRoomWatchRoute : kLiveRoomRoute, part};
    if (Segment(named, kLive + "/", &part))
        return {watch ? kLiveWatchRoute : kLiveRunRoute, part};
    return {};
}

// Metrics counts answers for each code below kRouteCodesCounted, so every code must fit.
static_assert(kRouteCodes <= kRouteCodesCounted, "every route's answers are counted");

const std::vector<std::string>& RouteNames()
{
    // Built once, on the first call. The vector has kRouteCodes entries, and a code left out of
    // kNamed stays "".
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names(kRouteCodes);
        const std::pair<RouteCode, const char*> kNamed[] = {
            {kNoRoute, "none"},
            {kPageRoute, "page"},
            {kPageScriptRoute, "script"},
            {kHealthRoute, "healthz"},
            {kTodayRoute, "today"},
            {kRunsRoute, "submit"},
            {kRunRoute, "run"},
            {kReplayRoute, "replay"},
            {kTableRoute, "table"},
            {kGameRoute, "game"},
            {kLiveListRoute, "live_list"},
            {kLiveRunRoute, "live_run"},
            {kLiveWatchRoute, "live_watch"},
            {kLivePlayRoute, "live_play"},
            {kLiveRoomsRoute, "live_rooms"},
            {kLiveRoomRoute, "live_room"},
            {kLiveRoomWatchRoute, "live_room_watch"},
            {kMetricsRoute, "metrics"},
        };
        for (const auto& [code, name] : kNamed)
            names[code] = name;
        return names;
    }();
    return kNames;
}

Route FindRoute(const std::string& path, bool servesGame)
{
    // Both script paths share one code; the path goes back as the part so Serve can tell which
    // script to send.
    static const struct {
        const char* path;
        RouteCode code;
    } kExact[] = {{"/", kPageRoute},
                  {kPageScriptPath, kPageScriptRoute},
                  {kNamesScriptPath, kPageScriptRoute},
                  {"/healthz", kHealthRoute},
                  {"/metrics", kMetricsRoute},
                  {"/api/today", kTodayRoute},
                  {kRunsPath, kRunsRoute}};
    for (const auto& exact : kExact)
        if (path == exact.path)
            return {exact.code, path};
    std::string part;
    if (Segment(path, std::string(kRunsPath) + "/", &part)) {
        // sizeof counts the terminator, so the suffix is 4 long: "abc.rjr" has size 7, suffix 3,
        // and gives the replay of "abc". The offset is used only once the size check has passed,
        // and ".rjr" alone is the run ".rjr".
        const size_t suffix = part.size() - (sizeof kReplaySuffix - 1);
        if (part.size() > sizeof kReplaySuffix - 1 &&
            part.compare(suffix, std::string::npos, kReplaySuffix) == 0)
            return {kReplayRoute, part.substr(0, suffix)};
        return {kRunRoute, part};
    }
    if (Segment(path, kTablesPath, &part))
        return {kTableRoute, part};
    const Route live = FindLiveRoute(path);
    if (live.code != kNoRoute)
        return live;
    // The game path must be the whole path or be followed by '/', so a longer path that only
    // starts with the same letters is not taken; the part is "" or begins with '/'.
    const std::string game = kGamePath;
    if (servesGame && path.compare(0, game.size(), game) == 0 &&
        (path.size() == game.size() || path[game.size()] == '/'))
        return {kGameRoute, path.substr(game.size())};
    return {};
}

bool TakesBody(const Route& route)
{
    return route.code == kRunsRoute;
}

bool IsSocket(const Route& route)
{
    return route.code == kLiveWatchRoute || route.code == kLivePlayRoute ||
           route.code == kLiveRoomWatchRoute;
}

std::optional<Answer> Screen(Front& front, const Request& head, const Route& route, bool bodyComing,
                             uint64_t bodyLength, bool crowded)
{
    if (route.code == kNoRoute)
        return Refusal(404, "nothing here: the page is /, the API under /api/");
    // The Allow header lists the same methods as the text.
    if (!Allows(route.code, head.method)) {
        Answer refused =
            Refusal(405, head.method + " is not taken here, only " + MethodsOf(route.code));
        refused.headers.emplace_back("Allow", MethodsOf(route.code));
        return refused;
    }
    if (bodyComing && !TakesBody(route))
        return Refusal(400, "a " + head.method + " request carries no body");
    // On a crowded connection only the page and /healthz go on.
    if (crowded && route.code != kPageRoute && route.code != kHealthRoute)
        return Busy("too many connections to the hall: try again in a moment",
                    "connections at their cap", 5);
    // /healthz costs nothing and is asked by load balancers at their own pace.
    const int wait =
        route.code == kHealthRoute
            ? 0
            : front.limits.Admit(head.client, route.code == kRunsRoute, front.hall.now());
    if (wait > 0) {
        Answer refused = Refusal(429, "too many requests from this address: try again in " +
                                          std::to_string(wait) + " s");
        refused.retryAfter = wait;
        return refused;
    }
    // SubmissionOf moves out of its argument and `head` is const, so the player is screened on a
    // copy.
    if (route.code == kLivePlayRoute) {
        Request player = head;
        if (auto refused = ScreenPlayer(SubmissionOf(std::move(player))))
            return refused;
    }
    // bodyLength is the announced Content-Length, 0 when the body is chunked; the reader holds a
    // chunked body to the same bound as it reads.
    if (TakesBody(route) && bodyLength > kLargestReplayFile)
        return Refusal(413, "the body is larger than the longest replay (" +
                                std::to_string(kLargestReplayFile) + " bytes)");
    return std::nullopt;
}

void Serve(Front& front, const Route& route, Request request, std::function<void(Outgoing)> done)
{
    Hall& hall = front.hall;
    switch (route.code) {
    case kHealthRoute:
        return done(Whole(front.health.Now()));
    case kMetricsRoute:
        return done(Whole(Figures(front, request)));
    case kTodayRoute:
        return done(Whole(Today(hall)));
    case kPageScriptRoute: {
        // Static locals are built on the first request for a script.
        static const auto page = Script(kPageScript), names = Script(kNamesScript);
        // For this route the part is the path itself, from kExact in FindRoute.
        return done(Whole(route.part == kNamesScriptPath ? names : page));
    }
    case kGameRoute:
        // FindRoute gives kGameRoute only when servesGame, which the server sets from `front.game`
        // being non-null.
        return done(front.game->Serve(request, route.part));
    case kPageRoute: {
        const std::string day = request.Param("day");
        LiveHub& live = front.live;
        // live.Playing() is read on the worker, so a kept page holds the players as they were when
        // it was made.
        return CachedRead(
            front, "page " + day, [&hall, &live, day] { return Page(hall, day, live.Playing()); },
            std::move(done));
    }
    case kTableRoute: {
        // The key holds the raw parameter texts, so "limit=10" and "limit=010" are kept as two
        // entries.
        const std::string offset = request.Param("offset"), limit = request.Param("limit");
        return CachedRead(
            front, "table " + route.part + " " + offset + " " + limit,
            [&hall, route, offset, limit] { return ShowTable(hall, route.part, offset, limit); },
            std::move(done));
    }
    case kReplayRoute:
        return CachedRead(
            front, "replay " + route.part, [&hall, route] { return SendReplay(hall, route.part); },
            std::move(done));
    case kRunRoute:
        // A DELETE goes through Write; a 200 marks every kept read as stale.
        if (request.method == "DELETE") {
            const std::string key = request.Param("key"), nameKey = request.Param("nameKey");
            return Write(
                front,
                [&hall, route, key, nameKey] { return DeleteRun(hall, route.part, key, nameKey); },
                200, std::move(done));
        }
        return CachedRead(
            front, "run " + route.part, [&hall, route] { return ShowRun(hall, route.part); },
            std::move(done));
    case kRunsRoute: {
        // Copied before `request` is moved into SubmissionOf.
        const std::string client = request.client;
        return Submit(front, SubmissionOf(std::move(request)), client, false, std::move(done));
    }
    case kLiveListRoute:
        return done(Whole(ShowLive(front.live)));
    case kLiveRunRoute:
        return done(Whole(ShowLiveRun(front.live, route.part)));
    case kLiveRoomsRoute:
        return done(Whole(MakeRoom(front.live, request.Param("seconds"))));
    case kLiveRoomRoute:
        return done(Whole(ShowRoom(front.live, route.part)));
    // The server upgrades socket routes before Serve is reached, so only a request that did not
    // upgrade gets here.
    case kLiveWatchRoute:
    case kLivePlayRoute:
    case kLiveRoomWatchRoute:
        return done(Whole(Refusal(400, "this address takes a WebSocket")));
    case kNoRoute:
    case kRouteCodes:
        break;
    }
    // Reached only for kNoRoute and kRouteCodes, which leave the switch through break.
    done(Whole(Refusal(404, "nothing here: the page is /, the API under /api/")));
}
