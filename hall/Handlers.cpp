/*
 * Turns the hall's HTTP requests into Answers, with JSON bodies built by nlohmann::json; refusals
 * carry {"error": why} and a status. A submission is screened for its name, origin, content type,
 * size and decoding, then its check outcome goes through MakeReady. MakeReady checks any challenge
 * token and fills the row to store with fresh keys, and KeptAnswer turns what storage did with the
 * row into the reply. SubmitRun does all of these steps on the calling thread. The other handlers
 * read runs, tables, the day's challenge, the page and the live hub, and Guarded wraps any of
 * them.
 */
#include "hall/Handlers.h"

#include <boost/beast/core/string.hpp>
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
    // Compact output (-1: no indentation). The replace handler writes U+FFFD for bad bytes instead
    // of throwing json's type_error.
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
    // A 503 whose body holds only `why`; the cause rides on the Answer apart from the body.
    Answer busy = Refusal(503, why);
    busy.retryAfter = retryAfter;
    busy.cause = cause;
    return busy;
}

// Ids are whole numbers of at most 18 digits; anything else names no run.
static bool ReadId(const std::string& text, int64_t* id)
{
    // At most 18 digits always fit in int64_t, whose largest value has 19, so strtoll cannot
    // overflow. Text such as "-1" or "7a" fails the digit test.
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
                  {"bestFrames", run.bestFrames},
                  {"live", run.live},
                  {"date", DayOf(run.created)}};
    // Rank and challenge appear only when set: a rank above 0, a non-empty day.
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
    // Plain string comparison orders YYYY-MM-DD days as dates once IsDay has fixed the form, and
    // DayOf(0) is 1970's first day.
    return IsDay(day) && day >= DayOf(0) && day <= DayOf(hall.now());
}

// Whether the request comes from a page of another site: its Origin names
// another host than the one it was sent to. A program's request (curl, the
// tests) names no origin.
static bool FromAnotherSite(const Submission& submission)
{
    if (submission.origin.empty())
        return false;
    const size_t scheme = submission.origin.find("://");
    return scheme == std::string::npos ||
           !boost::beast::iequals(submission.origin.substr(scheme + 3), submission.host);
}

// Whether the body comes as a form does: what any page may make a browser
// send to any site without asking it first.
static bool AsAForm(const std::string& contentType)
{
    // The media type is the text before any ';', trimmed of spaces and tabs. For example, "
    // Text/Plain; charset=utf-8" becomes "Text/Plain" and matches case-insensitively.
    std::string media = contentType.substr(0, contentType.find(';'));
    media.erase(0, media.find_first_not_of(" \t"));
    media.erase(media.find_last_not_of(" \t") + 1);
    for (const char* form :
         {"text/plain", "multipart/form-data", "application/x-www-form-urlencoded"})
        if (boost::beast::iequals(media, form))
            return true;
    return false;
}

std::optional<Answer> ScreenPlayer(const Submission& submission)
{
    Name name;
    const std::string badName = CheckName(submission.name, &name);
    if (!badName.empty())
        return Refusal(400, badName);
    if (FromAnotherSite(submission))
        return Refusal(403, "runs are taken from the hall's own pages only");
    return std::nullopt;
}

std::optional<Answer> ScreenSubmission(const Submission& submission, Screened* screened)
{
    if (auto refused = ScreenPlayer(submission))
        return refused;
    // ScreenPlayer has already accepted the name, so this call only fills screened->name with its
    // shown form and key.
    CheckName(submission.name, &screened->name);
    if (AsAForm(submission.contentType))
        return Refusal(403, "a run is sent as application/octet-stream, not as a form");
    // The size is checked before decoding, so a body past the longest replay is never parsed.
    if (submission.body.size() > kLargestReplayFile)
        return Refusal(413, "the body is larger than the longest replay (" +
                                std::to_string(kLargestReplayFile) + " bytes)");
    const std::string unread = DecodeReplay(submission.body, &screened->replay);
    if (!unread.empty())
        return Refusal(400, "not a run this hall can prove: " + unread);
    return std::nullopt;
}

// A day's challenge: the token is the hall's, for the seed of the day it was
// given on, and the run was sent when it ended: no sooner than its length
// after the token, and no later than a minute after that. The day it was
// given on, even yesterday, is the table it goes in.
static std::string CheckChallenge(Hall& hall, const std::string& token, uint32_t seed,
                                  size_t frames, int64_t now, std::string* day)
{
    int64_t issuedAt = 0;
    const std::string fault = ReadToken(hall.storage.secret, token, &issuedAt);
    if (!fault.empty())
        return fault;
    *day = DayOf(issuedAt);
    const uint32_t daySeed = DaySeed(hall.storage.secret, *day);
    if (seed != daySeed)
        return "the run was played with the seed " + std::to_string(seed) +
               ", not the challenge's of " + *day + ", " + std::to_string(daySeed);
    // Whole seconds, rounded down.
    const int64_t runSeconds = static_cast<int64_t>(frames) / kFramesPerSecond;
    const int64_t since = now - issuedAt;
    const std::string times = "the run lasts " + std::to_string(runSeconds) +
                              " s and its token was given " + std::to_string(since) + " s ago";
    // Too soon: a run lasting 300 s whose token was given 250 s ago passes only if
    // kTokenSlackSeconds is at least 50.
    if (since + kTokenSlackSeconds < runSeconds)
        return times + ": it cannot have been played since (" + std::to_string(kTokenSlackSeconds) +
               " s allowed for the clocks)";
    // Too late: after the run's length, the grace and the slack together have all passed since the
    // token.
    if (since > runSeconds + kTokenGraceSeconds + kTokenSlackSeconds)
        return times + ": a run of the day's challenge is sent within " +
               std::to_string(kTokenGraceSeconds) + " s of its end";
    return "";
}

std::optional<Answer> MakeReady(Hall& hall, const Submission& submission, const Screened& screened,
                                const CheckOutcome& outcome, Ready* ready)
{
    // Refused means the run itself is bad (400). Any other result that is not proved is a lost
    // check, the hall's fault, so it gets a 503 asking for the run again.
    if (outcome.result == kCheckRefused)
        return Refusal(400, "not a run this hall can prove: " + outcome.reason);
    if (outcome.result != kCheckProved)
        return Busy("the hall could not finish checking the run: send it again",
                    "a check was lost: " + outcome.reason);
    const int64_t now = hall.now();
    RunToStore& run = ready->run;
    // Without a token the run goes in the all-time table. With one, it goes in "today" when the
    // token was given today, else in the day's date; a token from yesterday sent after midnight
    // lands in yesterday's table.
    ready->table = kAllTime;
    if (submission.token) {
        const std::string refused = CheckChallenge(hall, *submission.token, outcome.seed,
                                                   outcome.tally.frames, now, &run.day);
        if (!refused.empty())
            return Refusal(403, refused);
        run.token = *submission.token;
        ready->table = run.day == DayOf(now) ? "today" : run.day;
    }
    run.name = screened.name.shown;
    run.nameKey = screened.name.key;
    // No name key stays empty rather than being hashed, so storage can tell that none was sent.
    run.nameKeyHash = submission.nameKey.empty() ? "" : KeyHash(submission.nameKey);
    // A fresh name key is made for every run, and only its hash is stored. The key itself is
    // answered only when storage reports the name as new.
    ready->newNameKey = MakeKey();
    run.newNameKeyHash = KeyHash(ready->newNameKey);
    run.score = outcome.tally.bestScore;
    run.frames = static_cast<int64_t>(outcome.tally.frames);
    // The best game's frames are the length of its half-open range [first, end).
    run.bestFrames = static_cast<int64_t>(outcome.tally.bestGameEnd - outcome.tally.bestGameFirst);
    run.seed = outcome.seed;
    run.created = now;
    // The replay is stored as its bytes were sent, so /api/runs/ID.rjr gives back the same file.
    run.replay = submission.body;
    run.fingerprint = outcome.fingerprint;
    ready->deleteKey = MakeKey();
    run.deleteHash = KeyHash(ready->deleteKey);
    return std::nullopt;
}

Answer KeptAnswer(const Ready& ready, const Kept& kept)
{
    const RunToStore& run = ready.run;
    switch (kept.result) {
    // Conflicts found by storage: 409 for a run already held, 403 for a held name or a spent
    // token.
    case kRunHeld:
        return Refusal(409, "this run is held already, by run " + std::to_string(kept.id) +
                                ": a run belongs to whoever brought it first");
    case kNameHeld:
        return Refusal(403, "the name \"" + run.name +
                                "\" is held: send its name key (nameKey=…), given when it was "
                                "first used");
    case kTokenSpent:
        return Refusal(403, "the start token was spent by another run: each run of the day's "
                            "challenge starts with a token of its own");
    default:
        break;
    }
    // Any result past the conflicts answers the tally. Only kKept gives 201, an id and a delete
    // key; any other gives 200 with a null id and kept false.
    const bool stored = kept.result == kKept;
    json answer = {{"id", stored ? json(kept.id) : json(nullptr)},
                   {"score", run.score},
                   {"rank", kept.rank > 0 ? json(kept.rank) : json(nullptr)},
                   {"table", ready.table},
                   {"frames", run.frames},
                   {"bestFrames", run.bestFrames},
                   {"kept", stored}};
    if (stored)
        answer["deleteKey"] = ready.deleteKey;
    if (kept.newName)
        answer["nameKey"] = ready.newNameKey;
    return Json(stored ? 201 : 200, answer);
}

Answer SubmitRun(Hall& hall, const Submission& submission)
{
    Screened screened;
    if (auto refused = ScreenSubmission(submission, &screened))
        return *refused;
    ProvedRun proved;
    CheckOutcome outcome;
    // The run is proved here with ProveRun, and the result is built into the same CheckOutcome
    // that Checkers hands its callbacks, so MakeReady serves both ways.
    outcome.reason = ProveRun(submission.body, &proved);
    if (outcome.reason.empty()) {
        outcome.result = kCheckProved;
        outcome.tally = proved.tally;
        outcome.seed = proved.replay.seed;
        outcome.fingerprint = RunFingerprint(proved.replay, proved.tally);
    } else {
        outcome.result = kCheckRefused;
    }
    Ready ready;
    if (auto refused = MakeReady(hall, submission, screened, outcome, &ready))
        return *refused;
    // keep takes a list of runs and answers one Kept for each; at(0) is this run's.
    return KeptAnswer(ready, hall.storage.keep({ready.run}).at(0));
}

Answer ShowRun(Hall& hall, const std::string& id)
{
    int64_t number = 0;
    StoredRun run;
    // The echoed id is cut to 20 characters, so long junk is not sent back whole.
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
    // The id has passed ReadId, so the file name holds only digits besides its fixed text.
    file.fileName = "rockjaw-run-" + id + ".rjr";
    return file;
}

Answer DeleteRun(Hall& hall, const std::string& id, const std::string& key,
                 const std::string& nameKey)
{
    int64_t number = 0;
    if (!ReadId(id, &number))
        return Refusal(404, "no run " + id.substr(0, 20) + " in this hall");
    // A missing key is refused before storage is asked.
    if (key.empty())
        return Refusal(403, "deleting a run needs its delete key (key=…)");
    // Keys are compared as hashes. An absent name key is passed as empty, never as the hash of
    // empty text.
    switch (hall.storage.remove(number, KeyHash(key), nameKey.empty() ? "" : KeyHash(nameKey))) {
    case kDeleted:
        return Json(200, {{"deleted", number}});
    case kWrongKey:
        return Refusal(403, "that is not the run's delete key");
    case kWrongNameKey:
        return Refusal(403, "the run's name is held: send its name key too (nameKey=…)");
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
    // At most 9 digits keep the number within int64_t and at most 999999999.
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return *value >= least && *value <= most;
}

Answer ShowTable(Hall& hall, const std::string& which, const std::string& offset,
                 const std::string& limit)
{
    std::string board = which;
    // "today" is resolved to its date, and the reply names that date as its table.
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
    // The token is made from the current time; CheckChallenge later reads that time back to place
    // the run's day and check its timing.
    return Json(200, {{"date", day},
                      {"seed", DaySeed(hall.storage.secret, day)},
                      {"token", MakeToken(hall.storage.secret, now)},
                      {"rules", kRulesVersion}});
}

static std::string MakePage(Hall& hall, const std::string& day,
                            const std::vector<LiveShown>& playing)
{
    const std::string today = DayOf(hall.now());
    PageTables tables;
    tables.today = today;
    tables.yesterday = DayOf(hall.now() - kSecondsADay);
    tables.day = day.empty() ? today : day;
    // The page links to the game only when the hall serves the browser build.
    tables.gamePath = hall.servesGame ? kGamePath : "";
    tables.allTime = hall.storage.table(kAllTime, 0, kMostRows);
    tables.ofDay = hall.storage.table(tables.day, 0, kMostRows);
    tables.playing = playing;
    return PageHtml(tables);
}

Answer Page(Hall& hall, const std::string& day, const std::vector<LiveShown>& playing)
{
    // An empty day means today's table. Any other day must be a table day, up to today.
    if (!day.empty() && !IsTableDay(hall, day))
        return Refusal(404,
                       "no day \"" + day.substr(0, 20) + "\": days are YYYY-MM-DD, up to today");
    Answer page;
    page.body = MakePage(hall, day, playing);
    page.type = "text/html; charset=utf-8";
    // The policy lets the page load only from the hall itself, plus inline styles and data:
    // images.
    page.headers = {{"Content-Security-Policy",
                     "default-src 'self'; style-src 'unsafe-inline'; img-src data:"}};
    return page;
}

static json LiveJson(const LiveShown& shown)
{
    // Indexed by shown.state, so the array's order follows the values of the live states.
    static const char* const kStates[] = {"playing", "ended", "abandoned"};
    json line = {{"id", shown.id},
                 {"name", shown.name},
                 {"seed", shown.seed},
                 {"frames", shown.frames},
                 {"seconds", shown.seconds},
                 {"watchers", shown.watchers},
                 {"state", kStates[shown.state]}};
    if (!shown.room.empty())
        line["room"] = shown.room;
    // An ended run shows the id of its stored run, or null when none was kept.
    if (shown.state == kLiveEnded)
        line["run"] = shown.run > 0 ? json(shown.run) : json(nullptr);
    return line;
}

Answer ShowLive(LiveHub& live)
{
    json runs = json::array();
    for (const LiveShown& shown : live.Playing())
        runs.push_back(LiveJson(shown));
    return Json(200, {{"runs", runs}});
}

Answer ShowLiveRun(LiveHub& live, const std::string& id)
{
    int64_t number = 0;
    LiveShown shown;
    if (!ReadId(id, &number) || !live.Find(number, &shown))
        return Refusal(404, "no live run " + id.substr(0, 20) + " in this hall");
    return Json(200, LiveJson(shown));
}

static json RoomJson(const LiveRoom& room)
{
    json players = json::array();
    for (const LiveShown& player : room.players)
        players.push_back(LiveJson(player));
    return {{"room", room.id},
            {"seed", room.seed},
            {"startsAt", room.startsAt},
            {"startsIn", room.startsAt - NowMilliseconds()}, // for a page whose clock differs
            {"players", players}};
}

Answer MakeRoom(LiveHub& live, const std::string& seconds)
{
    // No seconds given means the default wait. Otherwise the wait must be from 5 to
    // kMostRoomWaitSeconds, and the fallback passed to ReadPaging is never used.
    int64_t wait = kRoomWaitSeconds;
    if (!seconds.empty() && !ReadPaging(seconds, kRoomWaitSeconds, 5, kMostRoomWaitSeconds, &wait))
        return Refusal(400, "seconds is a whole number from 5 to " +
                                std::to_string(kMostRoomWaitSeconds));
    return Json(201, RoomJson(live.NewRoom(static_cast<int>(wait))));
}

Answer ShowRoom(LiveHub& live, const std::string& id)
{
    LiveRoom room;
    if (!live.FindRoom(id, &room))
        return Refusal(404, "no race " + id.substr(0, 20) + " in this hall");
    return Json(200, RoomJson(room));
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
