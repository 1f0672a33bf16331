// Runs played live through a real hall: a player's stream watched from its
// start and late, a few seconds behind, then proved and kept as live; a
// player who leaves, abandoned; what cannot be live refused; a race's two
// players seeing each other's ghosts; a flood of sockets stalling nothing.
#include <atomic>
#include <fstream>
#include <thread>

#include "HallTest.h"
#include "hall/Live.h"

using nlohmann::json;

namespace {

using HallLive = HallTest;

// The longest, in seconds, that any single socket read in these tests waits.
const double kAwaitSeconds = 30;
// The frames a player's page sends at once, about four times a second.
const size_t kBatchFrames = 15;

// Four bytes, least significant first. For example, 0x01020304 becomes bytes 04 03 02 01.
std::string U32(uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>(value >> shift & 0xFF);
    return bytes;
}

// The inverse of U32. It reads the four bytes from the last to the first, shifting each in, so
// bytes 04 03 02 01 give back 0x01020304.
uint32_t ReadU32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The run a message to watchers is about: 64 bits after its kind.
int64_t RunOf(const std::string& message)
{
    // Bytes 1–4 hold the low half and bytes 5–8 the high half. Run 5 is therefore 05 followed by
    // seven zero bytes after the kind byte.
    return static_cast<int64_t>(ReadU32(message, 1)) | static_cast<int64_t>(ReadU32(message, 5))
                                                           << 32;
}

// A kind byte, a 32-bit little-endian value and then the payload. For key messages the value is
// the index of the first frame carried.
std::string Message(uint8_t kind, uint32_t first, const std::string& data)
{
    return std::string(1, static_cast<char>(kind)) + U32(first) + data;
}

// The next text line of JSON, skipping binary messages (kept in *binaries).
json NextLine(LiveClient& socket, std::vector<std::string>* binaries = nullptr)
{
    // Reads until the first text message. On a failed read or a timeout it returns a null json, so
    // the callers' comparisons against "kind" or "id" simply fail.
    std::string message;
    bool binary = false;
    while (socket.Read(&message, &binary, kAwaitSeconds)) {
        // Parsing without exceptions turns malformed text into a discarded value instead of
        // throwing.
        if (!binary)
            return json::parse(message, nullptr, false);
        if (binaries)
            binaries->push_back(message);
    }
    return json();
}

// A player's page: its socket, the run's id once begun, the keys it sent
// and when each frame went.
struct Player {
    // The socket is only set up here. Nothing is sent until Begin opens it.
    Player(int port, const std::string& query) : socket(port, "/api/live/play?" + query) {}

    // Opens, sends the header of a run on the seed, and reads its id.
    bool Begin(uint32_t seed)
    {
        // 101 means the WebSocket handshake succeeded.
        if (socket.Open() != 101)
            return false;
        Replay header;
        header.seed = seed;
        // Only the header part of an encoded replay is sent, that is, one that carries just the
        // seed, cut to kReplayHeaderSize bytes, with a frame value of 0.
        socket.SendBinary(
            Message(kLiveHeader, 0, EncodeReplay(header).substr(0, kReplayHeaderSize)));
        const json live = NextLine(socket);
        // A reply without an id reads as 0, which makes Begin return false.
        id = live.value("id", int64_t(0));
        return live["kind"] == "live" && id > 0;
    }

    // Plays `keys` in real time from where it stands, a batch at a time.
    void Play(const std::string& keys, size_t upTo)
    {
        // `start` is set only at the first Play. A second call keeps pacing against the same clock
        // and continues from where the first stopped.
        if (sent.empty())
            start = std::chrono::steady_clock::now();
        while (sent.size() < upTo) {
            // Frame n is due at n/60 seconds, and a batch goes out when its last frame is due.
            // Frames 0–14 are sent at start+250 ms, frames 15–29 at start+500 ms, and a shorter
            // last batch takes only what remains below `upTo`.
            const size_t first = sent.size(), count = std::min(kBatchFrames, upTo - first);
            std::this_thread::sleep_until(start +
                                          std::chrono::milliseconds((first + count) * 1000 / 60));
            socket.SendBinary(
                Message(kLiveKeys, static_cast<uint32_t>(first), keys.substr(first, count)));
            // `sent` lets Play(keys, n/2) followed by Play(keys, n) resume at frame n/2 instead of
            // resending from 0.
            sent += keys.substr(first, count);
        }
    }

    // Opened by Begin. A destroyed Player takes its socket with it.
    LiveClient socket;
    // Stays 0 until Begin reads the live reply.
    int64_t id = 0;
    // The keys already sent, in order. Its length is the index of the next frame to send.
    std::string sent;
    // Time of the first frame. All pacing and the delay test measure from it.
    std::chrono::steady_clock::time_point start;
};

// What a watcher was sent: its keys, in order, and the end's line.
struct Watched {
    // Keys from every binary message, appended in the order the messages came.
    std::string keys;
    // Null until the "end" line arrives, which also ends WatchToTheEnd.
    json end;
    std::vector<std::chrono::steady_clock::time_point> arrivals; // when each frame came
};

// Reads until the "end" line arrives or a read fails, skipping other text lines. Binary messages
// carry the run at bytes 1–8, the first frame's index at byte 9, and keys from kLiveWatchHead.
Watched WatchToTheEnd(LiveClient& watcher)
{
    Watched watched;
    std::string message;
    bool binary = false;
    while (watched.end.is_null() && watcher.Read(&message, &binary, kAwaitSeconds)) {
        if (!binary) {
            const json line = json::parse(message, nullptr, false);
            if (line["kind"] == "end")
                watched.end = line;
            continue;
        }
        // The index must equal the number of keys already held, so a gap or a repeated frame fails
        // here.
        EXPECT_EQ(ReadU32(message, 9), watched.keys.size()) << "keys in turn";
        watched.keys += message.substr(kLiveWatchHead);
        // resize fills only the new entries, so every frame of one message shares that message's
        // arrival time and earlier entries keep theirs.
        watched.arrivals.resize(watched.keys.size(), std::chrono::steady_clock::now());
    }
    return watched;
}

// An empty string from DecodeReplay means success. The keys come back as a byte string for direct
// comparison.
std::string KeysOf(const std::string& replayBytes)
{
    Replay replay;
    EXPECT_EQ(DecodeReplay(replayBytes, &replay), "");
    return std::string(replay.keys.begin(), replay.keys.end());
}

} // namespace

// One watcher opens before any frame and one after half the run. Both must receive every key from
// the first, then an "ended" line naming the kept run, which is flagged live and downloads as
// exactly the seed and keys played.
TEST_P(HallLive, APlayedRunIsWatchedBehindThePlayerAndKeptAsLive)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the same in one process whatever the database";
    // 240 frames, which is four seconds at 60 frames a second.
    const size_t kFrames = 4 * 60;
    const std::string keys = KeysOf(ChallengeRun(77, kFrames, 3));
    Player player(hall.port, "name=liv");
    ASSERT_TRUE(player.Begin(77));
    LiveClient early(hall.port, "/api/live/" + std::to_string(player.id) + "/watch");
    ASSERT_EQ(early.Open(), 101);
    // A watcher's first line names the player.
    EXPECT_EQ(NextLine(early)["name"], "liv");
    // While the run is live, /api/live lists it with its id and seed.
    const Reply listed = GetJson(*client, "/api/live");
    ASSERT_EQ(listed.json["runs"].size(), 1u) << listed.body;
    EXPECT_EQ(listed.json["runs"][0]["id"], player.id);
    EXPECT_EQ(listed.json["runs"][0]["seed"], 77);

    player.Play(keys, kFrames / 2);
    LiveClient late(hall.port, "/api/live/" + std::to_string(player.id) + "/watch");
    ASSERT_EQ(late.Open(), 101);
    player.Play(keys, kFrames);
    // The text "end" asks the hall to prove and keep the run. Its reply of kind "kept" carries the
    // HTTP-like status and, under "answer", the stored run's id.
    ASSERT_TRUE(player.socket.SendText("end"));
    const json kept = NextLine(player.socket);
    ASSERT_EQ(kept["kind"], "kept") << kept.dump();
    ASSERT_EQ(kept["status"], 201) << kept.dump();
    const int64_t run = kept["answer"]["id"];

    // The watchers are read only after the player has ended, so everything sent to them must still
    // reach them in order.
    for (LiveClient* watcher : {&early, &late}) {
        const Watched watched = WatchToTheEnd(*watcher);
        EXPECT_EQ(watched.keys, keys) << "every frame from the first, in turn";
        EXPECT_EQ(watched.end["state"], "ended");
        EXPECT_EQ(watched.end["run"], run);
    }
    const Reply shown = GetJson(*client, "/api/runs/" + std::to_string(run));
    EXPECT_EQ(shown.json["live"], true) << shown.body;
    const Reply state = GetJson(*client, "/api/live/" + std::to_string(player.id));
    EXPECT_EQ(state.json["state"], "ended");
    EXPECT_EQ(state.json["run"], run);
    // The downloaded replay must equal an encoding of seed 77 with exactly the keys played.
    EXPECT_EQ(client->Get("/api/runs/" + std::to_string(run) + ".rjr").body, [&] {
        Replay replay;
        replay.seed = 77;
        replay.keys.assign(keys.begin(), keys.end());
        return EncodeReplay(replay);
    }()) << "the run kept is the keys played";
}

TEST_P(HallLive, WatchersSeeARunNoSoonerThanTheBroadcastDelay)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the same in one process whatever the database";
    // 120 frames, which is two seconds of play.
    const std::string keys = KeysOf(ChallengeRun(78, 120, 4));
    Player player(hall.port, "name=lag");
    ASSERT_TRUE(player.Begin(78));
    LiveClient watcher(hall.port, "/api/live/" + std::to_string(player.id) + "/watch");
    ASSERT_EQ(watcher.Open(), 101);
    player.Play(keys, keys.size());
    // Each frame's nominal play time is frame/60 s from `start`, the clock Play paces by. Frame
    // 15, for example, is set at start+250 ms, although its batch went out at 500 ms.
    std::vector<std::chrono::steady_clock::time_point> sentAt;
    for (size_t frame = 0; frame < keys.size(); ++frame)
        sentAt.push_back(player.start + std::chrono::milliseconds(frame * 1000 / 60));
    player.socket.SendText("end");
    const Watched watched = WatchToTheEnd(watcher);
    ASSERT_EQ(watched.keys.size(), keys.size());
    // Late is no fault; early would let a watcher help the player.
    const auto kSlack = std::chrono::milliseconds(500);
    // Only the first frame of each batch is checked: frames 0, 15, 30 and so on. Each must arrive
    // at least kBroadcastDelay minus 500 ms after its nominal time. The bound is one-sided, so any
    // lateness passes.
    for (size_t frame = 0; frame < keys.size(); frame += kBatchFrames)
        EXPECT_GE(watched.arrivals[frame] - sentAt[frame], kBroadcastDelay - kSlack) << frame;
}

TEST_P(HallLive, APlayerWhoLeavesAbandonsTheRun)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the same in one process whatever the database";
    const std::string keys = KeysOf(ChallengeRun(79, 60, 5));
    // Held by unique_ptr so that reset can drop the player's socket in the middle of the run
    // without sending "end".
    auto player = std::make_unique<Player>(hall.port, "name=gone");
    ASSERT_TRUE(player->Begin(79));
    const int64_t id = player->id;
    LiveClient watcher(hall.port, "/api/live/" + std::to_string(id) + "/watch");
    ASSERT_EQ(watcher.Open(), 101);
    player->Play(keys, keys.size());
    player.reset(); // the page closed
    const Watched watched = WatchToTheEnd(watcher);
    // The keys already sent are still delivered, the run ends "abandoned", nothing reaches the
    // table, and /api/live no longer lists it.
    EXPECT_EQ(watched.end["state"], "abandoned") << watched.end.dump();
    EXPECT_EQ(watched.keys, keys);
    EXPECT_EQ(GetJson(*client, "/api/live/" + std::to_string(id)).json["state"], "abandoned");
    EXPECT_TRUE(NamesIn(GetJson(*client, "/api/tables/all").json).empty());
    EXPECT_TRUE(GetJson(*client, "/api/live").json["runs"].empty());
}

TEST_P(HallLive, RefusesWhatCannotBeLive)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the same in one process whatever the database";
    // Sockets refused at their handshake, each with its status.
    const struct {
        std::string target;
        Headers headers;
        int status;
    } handshakes[] = {
        {"/api/live/play?name=", {}, 400},
        {"/api/live/play?name=a%E2%80%AEb", {}, 400},
        {"/api/live/play?name=ok", {{"Origin", "https://elsewhere.example"}}, 403},
        {"/api/live/nothing/watch", {}, 101}, // told there is none, below
    };
    for (const auto& attempt : handshakes) {
        // Only the handshake status is compared. Each socket is dropped at the end of its
        // iteration.
        LiveClient socket(hall.port, attempt.target, attempt.headers);
        EXPECT_EQ(socket.Open(), attempt.status) << attempt.target;
    }
    // A plain GET without an upgrade is refused with 400.
    EXPECT_EQ(client->Get("/api/live/play?name=ok").status, 400) << "no WebSocket asked";
    // An id with no live run still upgrades and is then told so by a line of kind "error".
    LiveClient none(hall.port, "/api/live/999/watch");
    ASSERT_EQ(none.Open(), 101);
    EXPECT_EQ(NextLine(none)["kind"], "error");

    // Streams ended with a line saying why.
    const std::string keys = KeysOf(ChallengeRun(80, 600, 6));
    // Begin sends no frames, so two full messages sent at once get ahead of real time. The "frames
    // in one message" case relies on 200 exceeding kMostFramesAMessage, and the out-of-turn case
    // sends index 5 when 0 is due.
    const std::string batch = keys.substr(0, kMostFramesAMessage);
    const struct {
        const char* what;
        std::vector<std::string> messages;
        std::string says;
    } streams[] = {
        {"four seconds of frames at once",
         {Message(kLiveKeys, 0, batch), Message(kLiveKeys, kMostFramesAMessage, batch)},
         "sooner than it can"},
        {"more frames than a message holds",
         {Message(kLiveKeys, 0, keys.substr(0, 200))},
         "frames in one message"},
        {"frames out of turn", {Message(kLiveKeys, 5, keys.substr(0, 1))}, "out of turn"},
        {"a message of no kind", {Message(9, 0, "x")}, "no kind"},
    };
    for (const auto& attempt : streams) {
        // Each case needs its own player, because an error ends that stream.
        Player player(hall.port, "name=bad");
        ASSERT_TRUE(player.Begin(80)) << attempt.what;
        for (const std::string& message : attempt.messages)
            player.socket.SendBinary(message);
        const json line = NextLine(player.socket);
        ASSERT_TRUE(line.is_object()) << attempt.what << ": no line before the close";
        EXPECT_EQ(line["kind"], "error") << attempt.what;
        // A line without "error" reads as an empty string, so the find fails and the case is
        // reported.
        EXPECT_NE(line.value("error", "").find(attempt.says), std::string::npos)
            << attempt.what << ": " << line.dump();
    }
    // A message larger than a batch, and a stream that stalls, are closed.
    Player large(hall.port, "name=big");
    ASSERT_TRUE(large.Begin(81));
    // kMostLiveMessage payload bytes plus Message's 5 bytes of kind and index make the message
    // exceed the limit. It is closed with no line, so Read returns false and `closed` is set.
    large.socket.SendBinary(Message(kLiveKeys, 0, std::string(kMostLiveMessage, '\0')));
    std::string message;
    bool binary = false;
    EXPECT_FALSE(large.socket.Read(&message, &binary, kAwaitSeconds));
    EXPECT_TRUE(large.socket.closed);
    Player stalled(hall.port, "name=still");
    ASSERT_TRUE(stalled.Begin(82));
    // Begin and then silence. The hall must close the socket before the 30-second read gives up.
    EXPECT_FALSE(stalled.socket.Read(&message, &binary, kAwaitSeconds));
    EXPECT_TRUE(stalled.socket.closed) << "a stream quiet past its limit ends";
}

// Two racers join a room, and each room follower must see a ghost step from the racer it is not
// checking for. Both runs must then be kept and listed as ended with run numbers.
TEST_P(HallLive, TwoRacersSeeEachOthersGhostsAndBothAreRanked)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the same in one process whatever the database";
    // Creating the room returns its name, the seed both racers must use, and `startsAt` in
    // milliseconds since the system clock's epoch.
    const HttpReply raw = client->Send("POST", "/api/live/rooms?seconds=5");
    ASSERT_EQ(raw.status, 201) << raw.body;
    const json made = json::parse(raw.body);
    const std::string room = made["room"];
    const uint32_t seed = made["seed"];
    const int64_t startsAt = made["startsAt"];
    // Each racer follows the room from before the start.
    std::vector<std::unique_ptr<LiveClient>> follows;
    // Both follows are open before the start, so neither can miss the first ghost steps.
    for (int racer = 0; racer < 2; ++racer) {
        follows.push_back(
            std::make_unique<LiveClient>(hall.port, "/api/live/rooms/" + room + "/watch"));
        ASSERT_EQ(follows.back()->Open(), 101);
    }
    // The wait runs on the system clock, which `startsAt` is measured against, so the racers begin
    // only once the room has started.
    std::this_thread::sleep_until(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(startsAt)));
    std::vector<std::unique_ptr<Player>> racers;
    // Both racers join with the room's name and begin on its seed.
    for (const char* name : {"ra", "rb"}) {
        racers.push_back(
            std::make_unique<Player>(hall.port, std::string("name=") + name + "&room=" + room));
        ASSERT_TRUE(racers.back()->Begin(seed)) << name;
    }
    // Each sends a ghost step of its own; each follower hears the other's.
    for (size_t racer = 0; racer < racers.size(); ++racer)
        racers[racer]->socket.SendBinary(
            Message(kLiveGhost, 0, std::string(kGhostStepBytes, static_cast<char>(racer + 1))));
    // Racer 0's payload is filled with 1s and racer 1's with 2s. The follower at index `racer`
    // scans for a ghost of the other run and expects byte 2 - racer: 2 for racer 0, 1 for racer 1.
    for (size_t racer = 0; racer < racers.size(); ++racer) {
        const int64_t other = racers[1 - racer]->id;
        std::vector<std::string> ghosts;
        std::string message;
        bool binary = false;
        while (follows[racer]->Read(&message, &binary, kAwaitSeconds)) {
            // Byte 0 is the kind, and RunOf reads the run from bytes 1–8.
            if (binary && message[0] == kLiveGhost && RunOf(message) == other) {
                ghosts.push_back(message);
                break;
            }
        }
        ASSERT_EQ(ghosts.size(), 1u) << "racer " << racer << " never saw the other's ghost";
        EXPECT_EQ(ghosts[0].substr(kLiveWatchHead),
                  std::string(kGhostStepBytes, static_cast<char>(2 - racer)));
    }
    for (size_t racer = 0; racer < racers.size(); ++racer) {
        // Each racer plays its own 90 frames on the room's seed, and each must be kept with 201.
        const std::string own = KeysOf(ChallengeRun(seed, 90, 8 + static_cast<int>(racer)));
        racers[racer]->Play(own, own.size());
        racers[racer]->socket.SendText("end");
        EXPECT_EQ(NextLine(racers[racer]->socket)["status"], 201) << "racer " << racer;
    }
    const Reply results = GetJson(*client, "/api/live/rooms/" + room);
    // The room's results list both players, each ended with a numeric run.
    ASSERT_EQ(results.json["players"].size(), 2u) << results.body;
    for (const auto& player : results.json["players"]) {
        EXPECT_EQ(player["state"], "ended") << results.body;
        EXPECT_TRUE(player["run"].is_number()) << results.body;
    }
}

TEST_P(HallLive, AFloodOfSocketsStallsNothing)
{
    if (GetParam() != kSqlite)
        GTEST_SKIP() << "the same in one process whatever the database";
    std::vector<std::unique_ptr<LiveClient>> flood;
    // 100 play sockets, each sending text where a run header belongs. A socket whose handshake is
    // refused is simply left unopened.
    for (int i = 0; i < 100; ++i) {
        flood.push_back(std::make_unique<LiveClient>(hall.port, "/api/live/play?name=f"));
        if (flood.back()->Open() == 101)
            flood.back()->SendText("not a run");
    }
    // These three plain requests must still get 200 while the flood is open.
    EXPECT_EQ(client->Get("/healthz").status, 200);
    EXPECT_EQ(client->Get("/").status, 200);
    EXPECT_EQ(client->Get("/api/live").status, 200);
}

TEST_P(HallLive, ARunPlayedIntoOneHallIsWatchedFromAnother)
{
    if (GetParam() != kPostgres)
        GTEST_SKIP() << "hall processes share their live runs through PostgreSQL";
    // A second hall on the same PostgreSQL has to learn of the run started on the first.
    HallProcess other;
    StartHall(&other);
    const std::string keys = KeysOf(ChallengeRun(83, 150, 9));
    Player player(hall.port, "name=far");
    ASSERT_TRUE(player.Begin(83));
    LiveClient early(other.port, "/api/live/" + std::to_string(player.id) + "/watch");
    // The other hall hears of the run as it begins.
    const auto heard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A fresh client is made for each poll of the other hall, bounded at 10 seconds.
    while (GetJson(*other.Client(), "/api/live").json["runs"].empty())
        ASSERT_LT(std::chrono::steady_clock::now(), heard) << "the other hall never heard of it";
    // The early watcher opens only once the other hall lists the run.
    ASSERT_EQ(early.Open(), 101);
    player.Play(keys, keys.size() / 2);
    // A third, started since, fetches it from the database.
    HallProcess third;
    StartHall(&third);
    // Opened after half of the frames were played, so the first half must reach it from the
    // database.
    LiveClient late(third.port, "/api/live/" + std::to_string(player.id) + "/watch");
    ASSERT_EQ(late.Open(), 101);
    player.Play(keys, keys.size());
    player.socket.SendText("end");
    const json kept = NextLine(player.socket);
    ASSERT_EQ(kept["status"], 201) << kept.dump();
    // Both watchers, on the other halls, get every key and the same kept id as the player.
    for (LiveClient* watcher : {&early, &late}) {
        const Watched watched = WatchToTheEnd(*watcher);
        EXPECT_EQ(watched.keys, keys);
        EXPECT_EQ(watched.end["state"], "ended") << watched.end.dump();
        EXPECT_EQ(watched.end["run"], kept["answer"]["id"]);
    }
}

// Most tests here skip under one of the two parameters.
INSTANTIATE_TEST_SUITE_P(Sqlite, HallLive, ::testing::Values(kSqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, HallLive, ::testing::Values(kPostgres));
