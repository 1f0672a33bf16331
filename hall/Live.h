#ifndef ROCKJAW_HALL_LIVE_H
#define ROCKJAW_HALL_LIVE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/Replay.h"

// Runs played live: a player's page sends its run's keys as it plays them,
// and the hall passes them on to whoever watches, a few seconds late, so that
// no watcher can help the player. A race is a room of players who start one
// seed at one moment, each drawing the others as ghosts.
//
// The messages, binary ones little-endian:
//   player to hall: [u8 kind][u32 first frame][data]; kind 0 the replay's
//     header (kReplayHeaderSize bytes, its frame count unread), kind 1 the
//     keys of frames from the first on (an empty one says the player is still
//     there), kind 2 the player's ghost steps (kGhostStepBytes each); the text
//     "end" when the game is over.
//   hall to watcher: [u8 kind][u64 run][u32 first frame][data], kind 1 keys,
//     kind 2 ghost steps; and text lines of JSON: {"kind": "run", "id",
//     "name", "seed", "highScore", "rules", "room", "startedAt"} before a
//     run's first keys, {"kind": "end", "id", "state", "run"} after its last.

const uint8_t kLiveHeader = 0;
const uint8_t kLiveKeys = 1;
const uint8_t kLiveGhost = 2;
const size_t kLiveMessageHead = 5;      // kind and first frame, from a player
const size_t kLiveWatchHead = 13;       // kind, run and first frame, to a watcher
const size_t kGhostStepBytes = 6;       // x, y (16 bits each), cell, shown
const size_t kMostFramesAMessage = 120; // two seconds of play
const size_t kMostLiveMessage = kLiveMessageHead + kMostFramesAMessage * kGhostStepBytes;
// Watchers see a run this long after its player played it.
const std::chrono::milliseconds kBroadcastDelay(3000);
// Frames may arrive this much sooner than they can have been played (the
// clocks, the network's way).
const int64_t kLiveSlackMilliseconds = 2000;

enum LiveState { kLivePlaying, kLiveEnded, kLiveAbandoned };

// Where the hub sends one watcher's messages: false when the watcher is
// dropped (it does not read, or it went).
struct LiveMessage {
    bool binary = true;
    std::string bytes;
};
using LiveSink = std::function<bool(std::shared_ptr<const LiveMessage>)>;

// What is shown of a live run.
struct LiveShown {
    int64_t id = 0;
    std::string name;
    uint32_t seed = 0;
    size_t frames = 0;
    size_t watchers = 0;
    int64_t seconds = 0; // since it started
    std::string room;
    int state = kLivePlaying;
    int64_t run = 0; // ended: the run it became, 0 for none
};

// What passes between hall processes sharing a database about their live
// runs: each process publishes its own runs' changes and hears the others'.
struct LiveEvent {
    enum Kind { kBegun, kKeys, kEnded, kWatchers };
    int kind = kBegun;
    int64_t process = 0; // the process it comes from
    int64_t id = 0;
    uint32_t first = 0; // keys: the first frame's number
    std::string data;   // begun: the replay's header; keys: the keys
    std::string name, room;
    int64_t startedAt = 0;
    int state = kLivePlaying;
    int64_t run = 0;
    size_t watchers = 0; // watchers: the process's own of the run
};
using LivePublish = std::function<void(const LiveEvent&)>;
// A run played in another process, as the database holds it: its start
// (kBegun), its keys so far, its state and the run it became.
using LiveFetch = std::function<bool(int64_t id, LiveEvent* begun, std::string* keys)>;

// A race's room: one seed, one start, its players.
struct LiveRoom {
    std::string id;
    uint32_t seed = 0;
    int64_t startsAt = 0; // milliseconds since 1970
    std::vector<LiveShown> players;
};

class LiveHub {
public:
    using Clock = std::chrono::steady_clock;

    LiveHub();
    ~LiveHub();
    LiveHub(const LiveHub&) = delete;
    LiveHub& operator=(const LiveHub&) = delete;

    // A player's run begins with its header: its id, or 0 and *fault (the
    // header is not a replay's, or there is no room for another live run).
    int64_t Begin(const std::string& name, const std::string& header, const std::string& room,
                  const std::string& address, std::string* fault);
    // The run's next keys, arrived now: "" or why the run cannot go on (out
    // of turn, longer than the longest, or sooner than they can have been
    // played).
    std::string Keys(int64_t id, uint32_t first, const std::string& keys);
    // The player's ghost steps, passed at once to the room's other players.
    void Ghost(int64_t id, uint32_t first, const std::string& steps);
    // The run as a replay file's bytes, from its header and every key.
    std::string Replay(int64_t id);
    // The run is over: ended (and kept as run `run`, or 0), or abandoned.
    void End(int64_t id, LiveState state, int64_t run);

    // A watcher of the run from its first frame: false when there is no such
    // run. It is sent what watchers may see so far, then the rest as it
    // comes due.
    bool Watch(int64_t id, LiveSink sink);
    // A racer of the room (or a watcher of it): every player's ghost steps at
    // once, and each run's start and end. False when there is no such room.
    bool WatchRoom(const std::string& room, LiveSink sink);

    // A new room for a race starting `seconds` from now, on a seed of its own.
    LiveRoom NewRoom(int seconds);
    bool FindRoom(const std::string& id, LiveRoom* room);

    std::vector<LiveShown> Playing();
    bool Find(int64_t id, LiveShown* shown);

    // Shared with other hall processes: ids are numbered within the
    // process's number (unique among them), every change of the runs played
    // here is published, and a run played elsewhere that is not known here is
    // fetched from the database when watched. Before any run begins.
    void Share(int64_t process, LivePublish publish, LiveFetch fetch);
    bool Shared();
    // Another process's change; a run not known is fetched first.
    void Heard(const LiveEvent& event);
    // Fetches the run played elsewhere, so that it can be watched here: false
    // when the database knows no such run. It may block on the database.
    bool Fetch(int64_t id);

private:
    struct Run;
    struct Room;
    void Forward();
    void Deliver(Run& run, Clock::time_point now);
    LiveShown Show(const Run& run) const;
    void Adopt(const LiveEvent& begun, const std::string& keys);
    void Publish(LiveEvent event);
    void CountWatchers(Run& run);
    void SendTo(Run& run, const std::shared_ptr<const LiveMessage>& message);

    int64_t process = 0; // this process's number among those sharing runs
    LivePublish publish;
    LiveFetch fetch;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int64_t lastId = 0;
    std::map<int64_t, std::unique_ptr<Run>> runs;
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::thread forwarder;
};

#endif
