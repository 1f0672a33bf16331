/*
 * LiveHub holds the live runs and race rooms in memory under one mutex and passes their keys to
 * watchers, held back by the broadcast delay. Begin checks the header, the hall's limits and the
 * room, Keys appends frames in turn after a timing check, and End records the outcome; each
 * publishes an event once Share has set a publisher. The forwarder thread runs Forward, which
 * sends keys once they are a delay old, sends the end once every key is out, and drops ended runs
 * a minute later and rooms an hour after they were made. Runs from other processes are adopted
 * from Heard events or fetched whole, and are fed only by those events.
 */
#include "hall/Live.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "hall/Days.h"
#include "hall/Tokens.h"

using nlohmann::json;

namespace {

// Live runs the hub holds at once, in all and from one address: each may
// hold an hour of keys.
const size_t kMostLiveRuns = 1000;
const size_t kMostLiveRunsAnAddress = 4;
// An ended run is kept this long after its watchers were told, for late
// questions about it; rooms last this long after their start.
const std::chrono::seconds kEndedKept(60);
const std::chrono::seconds kRoomKept(3600);
const size_t kMostRooms = 1000;
// A racer joins at most this long before the start, and this late after it.
const int64_t kJoinEarlyMilliseconds = 1000;
const int64_t kJoinLateMilliseconds = 5000;
const size_t kRoomIdBytes = 8;

// Little-endian: the low byte goes first.
void PutU32(std::string* bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        *bytes += static_cast<char>(value >> shift & 0xFF);
}

// Layout: one byte of kind, the run's 64-bit id as its low then high 32 bits, the 32-bit first
// frame, then the data; 13 bytes precede the data.
std::shared_ptr<const LiveMessage> Binary(uint8_t kind, int64_t run, uint32_t first,
                                          const std::string& data)
{
    auto message = std::make_shared<LiveMessage>();
    message->bytes += static_cast<char>(kind);
    PutU32(&message->bytes, static_cast<uint32_t>(run));
    PutU32(&message->bytes, static_cast<uint32_t>(static_cast<uint64_t>(run) >> 32));
    PutU32(&message->bytes, first);
    message->bytes += data;
    return message;
}

std::shared_ptr<const LiveMessage> Text(const json& line)
{
    auto message = std::make_shared<LiveMessage>();
    message->binary = false;
    // Invalid UTF-8, as in a name, is replaced rather than making dump throw.
    message->bytes = line.dump(-1, ' ', false, json::error_handler_t::replace);
    return message;
}

// Sends to each sink, and lets go of those that no longer take messages.
void SendAll(std::vector<LiveSink>* sinks, const std::shared_ptr<const LiveMessage>& message)
{
    // A sink that returns false is removed and gets no later message.
    sinks->erase(std::remove_if(sinks->begin(), sinks->end(),
                                [&message](const LiveSink& sink) { return !sink(message); }),
                 sinks->end());
}

const char* StateName(int state)
{
    // Any state but playing or ended is named abandoned.
    return state == kLivePlaying ? "playing" : state == kLiveEnded ? "ended" : "abandoned";
}

} // namespace

struct LiveHub::Run {
    int64_t id = 0;
    bool local = true;                   // played into this process
    // Keyed by process number; each value is the count that process last published for this run.
    std::map<int64_t, size_t> elsewhere; // its watchers in the other processes
    // Compared in CountWatchers so that an unchanged count is not published again.
    size_t watchersPublished = 0;
    std::string name, room, address;
    ::Replay replay; // its header, and every key arrived
    Clock::time_point started;
    int64_t startedAt = 0; // milliseconds since 1970
    // When the keys arrived: each time and the frames in all by then.
    std::deque<std::pair<Clock::time_point, size_t>> arrived;
    // Never more than the keys held; Deliver raises it and Watch sends frames below it at once.
    size_t due = 0; // frames its watchers may see
    int state = kLivePlaying;
    int64_t run = 0;
    Clock::time_point ended;
    bool endSent = false;
    std::vector<LiveSink> watchers;
};

struct LiveHub::Room {
    LiveRoom shown;
    Clock::time_point made;
    std::vector<int64_t> runs;
    std::vector<LiveSink> watchers;
};

LiveHub::LiveHub() : forwarder([this] { Forward(); }) {}

LiveHub::~LiveHub()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    // stopping is set under the mutex before the notify, so Forward's wait cannot miss it.
    forwarder.join();
}

// startedAt is 0 here; every caller overwrites it with the run's start.
static json RunLine(const LiveShown& shown, const std::string& header)
{
    ::Replay replay;
    DecodeReplay(header, &replay);
    return {{"kind", "run"},
            {"id", shown.id},
            {"name", shown.name},
            {"seed", shown.seed},
            {"highScore", replay.highScore},
            {"rules", replay.rulesVersion},
            {"room", shown.room},
            {"startedAt", 0}};
}

int64_t LiveHub::Begin(const std::string& name, const std::string& header, const std::string& room,
                       const std::string& address, std::string* fault)
{
    // The header read as a replay of no frames yet.
    std::string empty = header.substr(0, kReplayHeaderSize);
    if (empty.size() == kReplayHeaderSize)
        empty.replace(kReplayHeaderSize - 4, 4, std::string(4, '\0'));
    const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(empty.data()), empty.size());
    PutU32(&empty, crc);
    auto run = std::make_unique<Run>();
    *fault = DecodeReplay(empty, &run->replay);
    if (!fault->empty())
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    size_t fromAddress = 0, playing = 0;
    // Only playing runs count toward both caps; ended runs still kept for late questions do not.
    for (const auto& [id, other] : runs) {
        playing += other->state == kLivePlaying;
        fromAddress += other->state == kLivePlaying && other->address == address;
    }
    if (playing >= kMostLiveRuns || fromAddress >= kMostLiveRunsAnAddress) {
        *fault = "the hall holds as many live runs as it can: try again later";
        return 0;
    }
    const int64_t now = NowMilliseconds();
    Room* racing = nullptr;
    if (!room.empty()) {
        auto found = rooms.find(room);
        if (found == rooms.end()) {
            *fault = "no race " + room.substr(0, 20) + " in this hall";
            return 0;
        }
        racing = found->second.get();
        // With startsAt at 10000 ms, a racer is taken from 9000 to 15000 ms on the room's seed
        // only.
        if (run->replay.seed != racing->shown.seed ||
            now < racing->shown.startsAt - kJoinEarlyMilliseconds ||
            now > racing->shown.startsAt + kJoinLateMilliseconds) {
            *fault = "the race starts on its own seed, at its own moment";
            return 0;
        }
    }
    // Within this process's number: unique among all that share the runs.
    run->id = process << 32 | ++lastId;
    run->name = name;
    run->room = room;
    run->address = address;
    run->started = Clock::now();
    run->startedAt = now;
    const int64_t id = run->id;
    // Shown before the run is moved into the map, for the room's line below.
    const LiveShown shown = Show(*run);
    // Publishes the bare header without its CRC; Adopt appends a fresh one when reading it
    // elsewhere.
    Publish({LiveEvent::kBegun, 0, id, 0, empty.substr(0, kReplayHeaderSize), name, room, now,
             kLivePlaying, 0, 0});
    runs[id] = std::move(run);
    if (racing) {
        racing->runs.push_back(id);
        // Room watchers learn of a racer at once, with no broadcast delay.
        json line = RunLine(shown, empty);
        line["startedAt"] = now;
        SendAll(&racing->watchers, Text(line));
    }
    return id;
}

std::string LiveHub::Keys(int64_t id, uint32_t first, const std::string& keys)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = runs.find(id);
    // Adopted runs never take keys here; only Heard adds to them.
    if (found == runs.end() || !found->second->local || found->second->state != kLivePlaying)
        return "the run is not being played";
    Run& run = *found->second;
    std::vector<uint8_t>& held = run.replay.keys;
    // Frames must arrive in turn: with 600 held, first must be 600; 540 or 660 is refused.
    if (first != held.size())
        return "frames out of turn: " + std::to_string(first) + " where " +
               std::to_string(held.size()) + " was next";
    if (held.size() + keys.size() > kLongestReplay)
        return "more than the longest run (" + std::to_string(kLongestReplay) + " frames)";
    const auto now = Clock::now();
    const int64_t played =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - run.started).count();
    // At 60 frames a second, 1200 frames need 20000 ms since the start; more keys than that,
    // beyond the slack, are refused.
    const int64_t needed = static_cast<int64_t>(held.size() + keys.size()) * 1000 / 60;
    if (needed > played + kLiveSlackMilliseconds)
        return "the run comes sooner than it can have been played";
    // An empty batch passes the checks but records and publishes nothing.
    if (keys.empty())
        return "";
    held.insert(held.end(), keys.begin(), keys.end());
    // Time and total frames, so Deliver can release up to this total once the delay has passed.
    run.arrived.emplace_back(now, held.size());
    Publish({LiveEvent::kKeys, 0, id, first, keys, "", "", 0, kLivePlaying, 0, 0});
    changed.notify_one();
    return "";
}

void LiveHub::Ghost(int64_t id, uint32_t first, const std::string& steps)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = runs.find(id);
    // Ghost steps are only for racers, go to the room's watchers at once and are not stored.
    if (found == runs.end() || found->second->room.empty())
        return;
    auto room = rooms.find(found->second->room);
    if (room != rooms.end())
        SendAll(&room->second->watchers, Binary(kLiveGhost, id, first, steps));
}

std::string LiveHub::Replay(int64_t id)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = runs.find(id);
    // The whole replay so far, including keys not yet due to watchers; "" for an unknown id.
    return found == runs.end() ? "" : EncodeReplay(found->second->replay);
}

void LiveHub::End(int64_t id, LiveState state, int64_t kept)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = runs.find(id);
    // Only the first End for a playing run counts; later ones change nothing.
    if (found == runs.end() || found->second->state != kLivePlaying)
        return;
    Run& run = *found->second;
    run.state = state;
    run.run = kept;
    run.ended = Clock::now();
    Publish({LiveEvent::kEnded, 0, id, 0, "", "", "", 0, state, kept, 0});
    auto room = rooms.find(run.room);
    if (room != rooms.end())
        SendAll(&room->second->watchers,
                Text({{"kind", "end"}, {"id", id}, {"state", StateName(state)}, {"run", kept}}));
    // Wakes Forward so it schedules the end's delivery.
    changed.notify_one();
}

bool LiveHub::Watch(int64_t id, LiveSink sink)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = runs.find(id);
    if (found == runs.end())
        return false;
    Run& run = *found->second;
    std::string header =
        EncodeReplay(::Replay{run.replay.rulesVersion, run.replay.seed, run.replay.highScore, {}});
    json line = RunLine(Show(run), header);
    line["startedAt"] = run.startedAt;
    // A sink that refuses the first message is not kept, though the run exists and true is
    // returned.
    if (!sink(Text(line)))
        return true;
    // The new watcher gets every frame due so far in one message from frame 0; later frames come
    // from Deliver.
    if (run.due > 0 &&
        !sink(Binary(kLiveKeys, id, 0,
                     std::string(run.replay.keys.begin(),
                                 run.replay.keys.begin() + static_cast<std::ptrdiff_t>(run.due)))))
        return true;
    // After the end went out the watchers were cleared, so a late watcher gets the end and is not
    // added.
    if (run.endSent) {
        sink(
            Text({{"kind", "end"}, {"id", id}, {"state", StateName(run.state)}, {"run", run.run}}));
        return true;
    }
    run.watchers.push_back(std::move(sink));
    CountWatchers(run);
    return true;
}

bool LiveHub::WatchRoom(const std::string& id, LiveSink sink)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = rooms.find(id);
    if (found == rooms.end())
        return false;
    Room& room = *found->second;
    // Racers whose runs were already dropped are skipped.
    for (const int64_t racer : room.runs) {
        auto run = runs.find(racer);
        if (run == runs.end())
            continue;
        const std::string header = EncodeReplay(::Replay{run->second->replay.rulesVersion,
                                                         run->second->replay.seed,
                                                         run->second->replay.highScore,
                                                         {}});
        json line = RunLine(Show(*run->second), header);
        line["startedAt"] = run->second->startedAt;
        if (!sink(Text(line)))
            return true;
    }
    room.watchers.push_back(std::move(sink));
    return true;
}

LiveRoom LiveHub::NewRoom(int seconds)
{
    auto room = std::make_unique<Room>();
    const std::string seed = RandomBytes(4);
    room->shown.id = Hex(RandomBytes(kRoomIdBytes));
    // The four random bytes are read little-endian into the seed.
    room->shown.seed = static_cast<uint32_t>(static_cast<unsigned char>(seed[0]) |
                                             static_cast<unsigned char>(seed[1]) << 8 |
                                             static_cast<unsigned char>(seed[2]) << 16) |
                       static_cast<uint32_t>(static_cast<unsigned char>(seed[3])) << 24;
    // Thirty seconds puts the start 30000 ms after now.
    room->shown.startsAt = NowMilliseconds() + 1000 * static_cast<int64_t>(seconds);
    room->made = Clock::now();
    const LiveRoom shown = room->shown;
    // The room is built before locking; the lock covers only the cap and the insert.
    std::lock_guard<std::mutex> lock(mutex);
    if (rooms.size() >= kMostRooms)
        rooms.erase(rooms.begin()); // the one with the smallest id, as good as any
    rooms[shown.id] = std::move(room);
    return shown;
}

bool LiveHub::FindRoom(const std::string& id, LiveRoom* shown)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = rooms.find(id);
    if (found == rooms.end())
        return false;
    *shown = found->second->shown;
    for (const int64_t racer : found->second->runs) {
        auto run = runs.find(racer);
        if (run != runs.end())
            shown->players.push_back(Show(*run->second));
    }
    return true;
}

std::vector<LiveShown> LiveHub::Playing()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<LiveShown> playing;
    for (const auto& [id, run] : runs)
        if (run->state == kLivePlaying)
            playing.push_back(Show(*run));
    return playing;
}

bool LiveHub::Find(int64_t id, LiveShown* shown)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = runs.find(id);
    if (found == runs.end())
        return false;
    *shown = Show(*found->second);
    return true;
}

LiveShown LiveHub::Show(const Run& run) const
{
    LiveShown shown;
    shown.id = run.id;
    shown.name = run.name;
    shown.seed = run.replay.seed;
    shown.frames = run.replay.keys.size();
    // Watchers here plus the latest counts other processes published.
    shown.watchers = run.watchers.size();
    for (const auto& [other, watching] : run.elsewhere)
        shown.watchers += watching;
    // For an adopted run, started was set back by how long ago it began.
    shown.seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - run.started).count();
    shown.room = run.room;
    shown.state = run.state;
    shown.run = run.run;
    return shown;
}

// What a run's watchers may see by now: the keys that arrived the broadcast
// delay ago, then its end.
void LiveHub::Deliver(Run& run, Clock::time_point now)
{
    size_t due = run.due;
    // Keys that arrived at t with 600 frames in all become due at t plus kBroadcastDelay.
    while (!run.arrived.empty() && run.arrived.front().first + kBroadcastDelay <= now) {
        due = run.arrived.front().second;
        run.arrived.pop_front();
    }
    if (due > run.due) {
        // One message carries every newly due frame, from the old due onward, with the old due as
        // its first frame.
        SendTo(run,
               Binary(kLiveKeys, run.id, static_cast<uint32_t>(run.due),
                      std::string(run.replay.keys.begin() + static_cast<std::ptrdiff_t>(run.due),
                                  run.replay.keys.begin() + static_cast<std::ptrdiff_t>(due))));
        run.due = due;
    }
    // The end goes out only once every key is out and the delay after the end has passed; the
    // watchers are then let go, so none gets anything later.
    if (run.state != kLivePlaying && !run.endSent && run.arrived.empty() &&
        run.ended + kBroadcastDelay <= now) {
        SendTo(run, Text({{"kind", "end"},
                          {"id", run.id},
                          {"state", StateName(run.state)},
                          {"run", run.run}}));
        run.watchers.clear();
        CountWatchers(run);
        run.endSent = true;
    }
}

void LiveHub::Forward()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        const auto now = Clock::now();
        auto next = Clock::time_point::max();
        for (auto it = runs.begin(); it != runs.end();) {
            Run& run = *it->second;
            Deliver(run, now);
            // The next wake is the earliest of a pending key batch, a pending end, or an ended
            // run's removal.
            if (!run.arrived.empty())
                next = std::min(next, run.arrived.front().first + kBroadcastDelay);
            else if (run.state != kLivePlaying && !run.endSent)
                next = std::min(next, run.ended + kBroadcastDelay);
            // A run is dropped kEndedKept after its end could be sent: ended plus the delay plus
            // 60 seconds.
            const bool gone = run.endSent && run.ended + kBroadcastDelay + kEndedKept <= now;
            if (run.endSent && !gone)
                next = std::min(next, run.ended + kBroadcastDelay + kEndedKept);
            it = gone ? runs.erase(it) : std::next(it);
        }
        for (auto it = rooms.begin(); it != rooms.end();)
            it = it->second->made + kRoomKept <= now ? rooms.erase(it) : std::next(it);
        // With nothing scheduled, only a notify from Keys, End, Adopt, Heard or the destructor
        // wakes it.
        if (next == Clock::time_point::max())
            changed.wait(lock);
        else
            changed.wait_until(lock, next);
    }
}

void LiveHub::SendTo(Run& run, const std::shared_ptr<const LiveMessage>& message)
{
    SendAll(&run.watchers, message);
    CountWatchers(run);
}

// Tells the other processes how many watch the run here, when it changed.
void LiveHub::CountWatchers(Run& run)
{
    // Without a publisher nothing is sent; an unchanged count is not sent again.
    if (!publish || run.watchers.size() == run.watchersPublished)
        return;
    run.watchersPublished = run.watchers.size();
    Publish(
        {LiveEvent::kWatchers, 0, run.id, 0, "", "", "", 0, kLivePlaying, 0, run.watchers.size()});
}

void LiveHub::Publish(LiveEvent event)
{
    if (!publish)
        return;
    // Stamped so each process can skip its own events when they come back.
    event.process = process;
    publish(event);
}

// Ids made by Begin after this carry the new process number.
void LiveHub::Share(int64_t number, LivePublish publishing, LiveFetch fetching)
{
    std::lock_guard<std::mutex> lock(mutex);
    process = number;
    publish = std::move(publishing);
    fetch = std::move(fetching);
}

bool LiveHub::Shared()
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<bool>(fetch);
}

// A run played elsewhere, from its start and its keys so far, as if they
// arrived now.
void LiveHub::Adopt(const LiveEvent& begun, const std::string& keys)
{
    std::string header = begun.data;
    // The data is the bare header Begin published; the CRC is appended so it decodes as in Begin.
    PutU32(&header, Crc32(reinterpret_cast<const uint8_t*>(header.data()), header.size()));
    auto run = std::make_unique<Run>();
    if (!DecodeReplay(header, &run->replay).empty())
        return;
    run->local = false;
    run->id = begun.id;
    run->name = begun.name;
    run->room = begun.room;
    run->startedAt = begun.startedAt;
    // Set back by the wall-clock time since the start, so the run's seconds match the process that
    // plays it.
    run->started = Clock::now() - std::chrono::milliseconds(NowMilliseconds() - begun.startedAt);
    run->replay.keys.assign(keys.begin(), keys.end());
    // Every key so far arrives as one entry now, so watchers here see them after the delay.
    if (!keys.empty())
        run->arrived.emplace_back(Clock::now(), keys.size());
    run->state = begun.state;
    run->run = begun.run;
    // An ended run gets its end now, so its end goes out after the delay and it is dropped later.
    if (begun.state != kLivePlaying)
        run->ended = Clock::now();
    runs[begun.id] = std::move(run);
    changed.notify_one();
}

bool LiveHub::Fetch(int64_t id)
{
    LiveFetch fetching;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (runs.count(id))
            return true;
        // Copied under the lock and called without it, so no lock is held while fetching.
        fetching = fetch;
    }
    LiveEvent begun;
    std::string keys;
    if (!fetching || !fetching(id, &begun, &keys))
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    // Another thread may have adopted it during the fetch; the run already held is kept.
    if (!runs.count(id))
        Adopt(begun, keys);
    return true;
}

void LiveHub::Heard(const LiveEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (event.process == process)
            return; // its own, as the database passed it back
        auto found = runs.find(event.id);
        if (found == runs.end()) {
            // An unknown run's start is adopted with no keys; a count of watchers for it is
            // dropped, and any other event goes on to fetch the run.
            if (event.kind == LiveEvent::kBegun)
                Adopt(event, "");
            if (event.kind == LiveEvent::kBegun || event.kind == LiveEvent::kWatchers)
                return;
        } else if (found->second->local) {
            // A run played here takes no events from others.
            return;
        } else {
            Run& run = *found->second;
            switch (event.kind) {
            case LiveEvent::kKeys:
                // A gap: with 600 keys held, an event from frame 660 goes on to fetch.
                if (event.first > run.replay.keys.size())
                    break; // a change was missed: its keys are fetched below
                // An event from below the held count repeats keys already held and is ignored.
                if (event.first == run.replay.keys.size()) {
                    run.replay.keys.insert(run.replay.keys.end(), event.data.begin(),
                                           event.data.end());
                    run.arrived.emplace_back(Clock::now(), run.replay.keys.size());
                    changed.notify_one();
                }
                return;
            case LiveEvent::kEnded:
                run.state = event.state;
                run.run = event.run;
                run.ended = Clock::now();
                changed.notify_one();
                return;
            case LiveEvent::kWatchers:
                // Replaces that process's last count.
                run.elsewhere[event.process] = event.watchers;
                return;
            default:
                return;
            }
        }
    }
    // Not known here, or some of its keys missed: the database has them.
    LiveEvent begun;
    std::string keys;
    LiveFetch fetching;
    {
        std::lock_guard<std::mutex> lock(mutex);
        fetching = fetch;
    }
    // Called without the lock, as in Fetch.
    if (!fetching || !fetching(event.id, &begun, &keys))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = runs.find(event.id);
    if (found == runs.end()) {
        Adopt(begun, keys);
        return;
    }
    Run& run = *found->second;
    // Only the missing tail is added: with 600 held and 720 fetched, frames 600 to 719 are
    // appended.
    if (!run.local && keys.size() > run.replay.keys.size()) {
        run.replay.keys.insert(run.replay.keys.end(),
                               keys.begin() + static_cast<std::ptrdiff_t>(run.replay.keys.size()),
                               keys.end());
        run.arrived.emplace_back(Clock::now(), run.replay.keys.size());
        changed.notify_one();
    }
}
