#include "hall/Handlers.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "game/RulesVersion.h"
#include "hall/Check.h"
#include "hall/Days.h"
#include "hall/Names.h"
#include "hall/Page.h"
#include "hall/Tokens.h"
#include "shared/FramePacer.h"

using nlohmann::json;

// JSON text; bytes that are not UTF-8 (which no answer should hold) are
// replaced rather than thrown on.
static std::string Dump(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

static Answer Json(int status, const json& body)
{
    Answer answer;
    answer.status = status;
    answer.body = Dump(body);
    return answer;
}

Answer Refusal(int status, const std::string& why)
{
    return Json(status, {{"error", why}});
}

Answer Busy(const std::string& why, const std::string& cause, int retryAfter)
{
    Answer busy = Refusal(503, why);
    busy.retryAfter = retryAfter;
    busy.cause = cause;
    return busy;
}

// Ids are whole numbers of at most 18 digits; anything else names no run.
static bool ReadId(const std::string& text, int64_t* id)
{
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *id = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

static json RunJson(const StoredRun& run)
{
    json shown = {{"id", run.id},
                  {"name", run.name},
                  {"score", run.score},
                  {"frames", run.frames},
                  {"date", DayOf(run.created)}};
    if (run.rank > 0)
        shown["rank"] = run.rank;
    if (!run.day.empty())
        shown["challenge"] = run.day;
    return shown;
}

// A day the hall can have a table of: a real one, from the first day of
// 1970 (when its clock starts) to today.
static bool IsTableDay(Hall& hall, const std::string& day)
{
    return IsDay(day) && day >= DayOf(0) && day <= DayOf(hall.now());
}

// The token's checks: given by this hall, today, for today's seed, and at
// least as long ago as the run lasts at 60 frames a second.
static std::string CheckChallenge(Hall& hall, const std::string& token, const ProvedRun& proved,
                                  int64_t now)
{
    int64_t issuedAt = 0;
    const std::string fault = ReadToken(hall.storage.secret, token, &issuedAt);
    if (!fault.empty())
        return fault;
    const std::string today = DayOf(now);
    if (DayOf(issuedAt) != today)
        return "the token is for the challenge of " + DayOf(issuedAt) + ", and today is " + today;
    const uint32_t seed = DaySeed(hall.storage.secret, today);
    if (proved.replay.seed != seed)
        return "the run was played with the seed " + std::to_string(proved.replay.seed) +
               ", not today's " + std::to_string(seed);
    const int64_t runSeconds = static_cast<int64_t>(proved.tally.frames) / kFramesPerSecond;
    if (runSeconds > now - issuedAt + kTokenSlackSeconds)
        return "the run lasts " + std::to_string(runSeconds) + " s, but its token was given " +
               std::to_string(now - issuedAt) + " s ago";
    return "";
}

Answer SubmitRun(Hall& hall, const std::string& name, const std::string* token,
                 const std::string& body)
{
    RunToStore run;
    const std::string badName = CheckName(name, &run.name);
    if (!badName.empty())
        return Refusal(400, badName);
    if (body.size() > kMostReplayBytes)
        return Refusal(413, "the body is larger than the longest replay (" +
                                std::to_string(kMostReplayBytes) + " bytes)");
    ProvedRun proved;
    const std::string unproved = ProveRun(body, &proved);
    if (!unproved.empty())
        return Refusal(400, "not a run this hall can prove: " + unproved);
    const int64_t now = hall.now();
    if (token) {
        const std::string refused = CheckChallenge(hall, *token, proved, now);
        if (!refused.empty())
            return Refusal(403, refused);
        run.day = DayOf(now);
    }
    run.score = proved.tally.bestScore;
    run.frames = static_cast<int64_t>(proved.tally.frames);
    run.seed = proved.replay.seed;
    run.created = now;
    run.replay = body;
    const std::string deleteKey = MakeDeleteKey();
    run.deleteHash = DeleteKeyHash(deleteKey);
    const Placed placed = hall.storage.add(run);
    return Json(201, {{"id", placed.id},
                      {"score", run.score},
                      {"rank", placed.rank > 0 ? json(placed.rank) : json(nullptr)},
                      {"table", token ? "today" : "all"},
                      {"frames", run.frames},
                      {"deleteKey", deleteKey}});
}

Answer ShowRun(Hall& hall, const std::string& id)
{
    int64_t number = 0;
    StoredRun run;
    if (!ReadId(id, &number) || !hall.storage.find(number, &run))
        return Refusal(404, "no run " + id.substr(0, 20) + " in this hall");
    return Json(200, RunJson(run));
}

Answer SendReplay(Hall& hall, const std::string& id)
{
    int64_t number = 0;
    std::string replay;
    if (!ReadId(id, &number) || !hall.storage.replay(number, &replay))
        return Refusal(404, "no run " + id.substr(0, 20) + " in this hall");
    Answer file;
    file.body = replay;
    file.type = "application/octet-stream";
    file.fileName = "rockjaw-run-" + id + ".rjr";
    return file;
}

Answer DeleteRun(Hall& hall, const std::string& id, const std::string& key)
{
    int64_t number = 0;
    if (!ReadId(id, &number))
        return Refusal(404, "no run " + id.substr(0, 20) + " in this hall");
    if (key.empty())
        return Refusal(403, "deleting a run needs its delete key (key=…)");
    switch (hall.storage.remove(number, DeleteKeyHash(key))) {
    case kDeleted:
        return Json(200, {{"deleted", number}});
    case kWrongKey:
        return Refusal(403, "that is not the run's delete key");
    default:
        return Refusal(404, "no run " + id + " in this hall");
    }
}

// A paging parameter: its default when absent, else a whole number in range.
static bool ReadPaging(const std::string& text, int64_t fallback, int64_t least, int64_t most,
                       int64_t* value)
{
    if (text.empty()) {
        *value = fallback;
        return true;
    }
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return *value >= least && *value <= most;
}

Answer ShowTable(Hall& hall, const std::string& which, const std::string& offset,
                 const std::string& limit)
{
    std::string board = which;
    if (which == "today")
        board = DayOf(hall.now());
    else if (which != kAllTime && !IsTableDay(hall, which))
        return Refusal(404, "no table \"" + which.substr(0, 20) +
                                "\": there are all, today and past days as YYYY-MM-DD");
    int64_t from = 0, rows = 0;
    if (!ReadPaging(offset, 0, 0, 999999999, &from))
        return Refusal(400, "offset is a whole number from 0");
    if (!ReadPaging(limit, kDefaultRows, 1, kMostRows, &rows))
        return Refusal(400, "limit is a whole number from 1 to " + std::to_string(kMostRows));
    json runs = json::array();
    for (const StoredRun& run : hall.storage.table(board, from, rows))
        runs.push_back(RunJson(run));
    return Json(200, {{"table", board}, {"offset", from}, {"limit", rows}, {"runs", runs}});
}

Answer Today(Hall& hall)
{
    const int64_t now = hall.now();
    const std::string day = DayOf(now);
    return Json(200, {{"date", day},
                      {"seed", DaySeed(hall.storage.secret, day)},
                      {"token", MakeToken(hall.storage.secret, now)},
                      {"rules", kRulesVersion}});
}

static std::string MakePage(Hall& hall, const std::string& day)
{
    const std::string today = DayOf(hall.now());
    PageTables tables;
    tables.today = today;
    tables.yesterday = DayOf(hall.now() - kSecondsADay);
    tables.day = day.empty() ? today : day;
    tables.gamePath = hall.servesGame ? kGamePath : "";
    tables.allTime = hall.storage.table(kAllTime, 0, kMostRows);
    tables.ofDay = hall.storage.table(tables.day, 0, kMostRows);
    return PageHtml(tables);
}

Answer Page(Hall& hall, const std::string& day)
{
    if (!day.empty() && !IsTableDay(hall, day))
        return Refusal(404,
                       "no day \"" + day.substr(0, 20) + "\": days are YYYY-MM-DD, up to today");
    Answer page;
    page.body = MakePage(hall, day);
    page.type = "text/html; charset=utf-8";
    page.headers = {{"Content-Security-Policy",
                     "default-src 'self'; style-src 'unsafe-inline'; img-src data:"}};
    return page;
}

Answer Guarded(const std::function<Answer()>& handler)
{
    try {
        return handler();
    } catch (const StorageDown& down) {
        return Busy(down.said, down.why);
    } catch (const std::exception& fault) {
        Answer failed = Refusal(500, "the hall failed; it said why in its log");
        failed.cause = fault.what();
        return failed;
    }
}
