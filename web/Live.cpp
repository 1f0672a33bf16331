// The page's side of live runs: what web/live.js and web/hall.js call, and
// what the frame loop asks (web/Live.h). Nothing here reaches the network.

#include "web/Live.h"

#include <emscripten.h>

#include <string>
#include <vector>

#include "game/MainFile.h"
#include "shared/GameKeys.h"
#include "shared/Ghost.h"
#include "shared/Session.h"
#include "shared/Study.h"
#include "shared/Switches.h"
#include "web/Replays.h"

// A live run watched that reached its edge plays on once this many frames
// wait, half a second: the keys come a quarter of a second at a time.
static const size_t kLiveCushion = 30;
// Other racers drawn at most.
static const int kMostGhosts = 16;

struct Live {
    int askForStart = 0;     // the player's Enter goes to the page
    int enterHeld = 0;       // the Enter swallowed is still held: asked once
    int startsGame = 0;      // the session's first frame gets Enter
    int followsOwnGhost = 0; // where the player is, each frame, kept
    std::vector<Uint8> ownSteps;
    std::vector<GhostStep> ghosts;
    int watching = 0;           // the replay played back is a live run watched
    int ended = 0;              // it will grow no more
    int starving = 0;           // it waits at its edge
    std::vector<Uint8> arrived; // keys the page hands over
};
static Live live;

Uint8 LiveKeys(Uint8 held)
{
    const Uint8 enter = 1 << kReturnBit;
    if (live.startsGame) {
        live.startsGame = 0;
        return held | enter;
    }
    const bool asks =
        live.askForStart && session.recording && !session.playing && GameOver != kPlayingScreen;
    if (!asks || !(held & enter)) {
        live.enterHeld = 0;
        return held;
    }
    if (!live.enterHeld)
        EM_ASM({ Module.startAsked(); });
    live.enterHeld = 1;
    return held & ~enter;
}

void FollowOwnGhost()
{
    if (!live.followsOwnGhost || !session.recording || session.playing)
        return;
    const GhostStep step = {
        static_cast<Sint16>(Bug[0].sprite.x), static_cast<Sint16>(Bug[0].sprite.y),
        static_cast<Uint8>(Bug[0].sprite.frame), static_cast<Uint8>(GameOver == kPlayingScreen)};
    for (const Sint16 value : {step.x, step.y}) {
        live.ownSteps.push_back(static_cast<Uint8>(value & 0xFF));
        live.ownSteps.push_back(static_cast<Uint8>(value >> 8 & 0xFF));
    }
    live.ownSteps.push_back(step.column);
    live.ownSteps.push_back(step.shown);
}

void DrawLiveGhosts(GameEngine* engine)
{
    for (const GhostStep& ghost : live.ghosts)
        if (ghost.shown)
            DrawGhost(engine, ghost);
}

bool WatchesLiveRun()
{
    return live.watching && session.playing && !live.ended;
}

bool LiveWaitsForKeys()
{
    if (!WatchesLiveRun())
        return live.starving = 0;
    const size_t ahead = session.replay.keys.size() - session.played;
    if (ahead == 0)
        live.starving = 1;
    else if (ahead >= kLiveCushion)
        live.starving = 0;
    return live.starving;
}

extern "C" {

// While on, the player's Enter on the title or game-over screen asks the
// page for a game (Module.startAsked) instead of starting one.
EMSCRIPTEN_KEEPALIVE void LiveAskForStart(int on)
{
    live.askForStart = on;
}

// A game for the hall: a fresh session on the seed that starts its game on
// its first frame.
EMSCRIPTEN_KEEPALIVE void LiveStartGame(unsigned seed, int followOwnGhost)
{
    EndRace();
    ResetStudy();
    live.watching = 0;
    StartFreshSession(seed);
    live.startsGame = 1;
    live.followsOwnGhost = followOwnGhost;
    live.ownSteps.clear();
    live.ghosts.clear();
}

// The live session's replay header, its keys and its player's steps so far,
// for the page to send.
EMSCRIPTEN_KEEPALIVE const Uint8* LiveHeader()
{
    static std::string header;
    header = EncodeReplay(
                 {session.replay.rulesVersion, session.replay.seed, session.replay.highScore, {}})
                 .substr(0, kReplayHeaderSize);
    return reinterpret_cast<const Uint8*>(header.data());
}

EMSCRIPTEN_KEEPALIVE int LiveHeaderSize()
{
    return static_cast<int>(kReplayHeaderSize);
}

EMSCRIPTEN_KEEPALIVE const Uint8* LiveKeysPlayed()
{
    return session.replay.keys.data();
}

EMSCRIPTEN_KEEPALIVE int LiveFramesPlayed()
{
    return session.recording && !session.playing ? static_cast<int>(session.replay.keys.size())
                                                 : -1;
}

EMSCRIPTEN_KEEPALIVE const Uint8* LiveOwnSteps()
{
    return live.ownSteps.data();
}

EMSCRIPTEN_KEEPALIVE int LiveOwnStepBytes()
{
    return static_cast<int>(live.ownSteps.size());
}

// Another racer, where the page last heard it was.
EMSCRIPTEN_KEEPALIVE void LiveSetGhost(int slot, int x, int y, int column, int shown)
{
    if (slot < 0 || slot >= kMostGhosts)
        return;
    if (static_cast<size_t>(slot) >= live.ghosts.size())
        live.ghosts.resize(slot + 1);
    live.ghosts[slot] = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint8>(column),
                         static_cast<Uint8>(shown)};
}

// A live run watched: played back from its start as its keys come.
EMSCRIPTEN_KEEPALIVE void LiveWatchBegin(unsigned seed, int highScore, unsigned rules)
{
    EndRace();
    SetPaused(0);
    WatchReplay({rules, seed, highScore, {}});
    live.watching = 1;
    live.ended = 0;
    live.starving = 1;
    WakeFrames();
}

// Room for the next keys the page was sent, which it writes there and then
// hands over with LiveWatchKeys.
EMSCRIPTEN_KEEPALIVE Uint8* LiveWatchRoom(int count)
{
    live.arrived.resize(static_cast<size_t>(count));
    return live.arrived.data();
}

EMSCRIPTEN_KEEPALIVE void LiveWatchKeys()
{
    if (!live.watching || !session.playing)
        return;
    session.replay.keys.insert(session.replay.keys.end(), live.arrived.begin(), live.arrived.end());
}

// The watcher back to a few frames behind the edge, where the live run is.
EMSCRIPTEN_KEEPALIVE void LiveGoToEdge()
{
    if (!WatchesLiveRun())
        return;
    const size_t edge = session.replay.keys.size();
    SeekStudy(edge > kLiveCushion ? edge - kLiveCushion : 0);
}

// The run watched grows no more: it plays to its end, and ends there.
EMSCRIPTEN_KEEPALIVE void LiveWatchEnd()
{
    live.ended = 1;
}

// Its frames come, and how many wait beyond the one shown.
EMSCRIPTEN_KEEPALIVE int LiveFramesAhead()
{
    return WatchesLiveRun() ? static_cast<int>(session.replay.keys.size() - session.played) : 0;
}

} // extern "C"
