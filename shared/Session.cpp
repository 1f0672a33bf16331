/*
 * Keeps the one global session: a recorded live session or a replay played back, each on a fresh
 * world, with every frame's keys passing through it and its games and best score tallied.
 * RecordStartedWorld copies worldStart, which StartWorld fills, so a recording must begin after
 * its world starts.
 */
#include "shared/Session.h"

#include <cmath>
#include <cstdio>

#include "game/MainFile.h"
#include "shared/Counted.h"
#include "shared/GameKeys.h"

Session session;

void RecordStartedWorld()
{
    // This also resets played, the tally and part; StartNextSession puts part back afterwards.
    session = Session();
    session.recording = 1;
    session.replay.seed = worldStart.seed;
    session.replay.highScore = worldStart.highScore;
}

void StartLiveSession(unsigned seed, int highScore)
{
    StartWorld(seed, highScore);
    RecordStartedWorld();
}

bool SessionClosesNow(Uint8 held)
{
    if (!session.recording || session.replay.keys.size() < kSessionCloseFrames)
        return false;
    // On the game-over screen it closes only in a frame with the Return bit held.
    return GameOver == kTitleScreen || (GameOver == kGameOverScreen && (held >> kReturnBit & 1));
}

void StartNextSession()
{
    // Read before StartLiveSession resets part to 1, so part 2 becomes 3.
    const int part = session.part + 1;
    StartLiveSession(session.replay.seed, HighScore);
    session.part = part;
}

void StartPlayback(const Replay& replay)
{
    StartWorld(replay.seed, replay.highScore);
    session = Session();
    session.playing = 1;
    session.replay = replay;
}

bool SessionKeepsBest()
{
    return !session.playing && !session.practice;
}

Uint8 SessionKeys(Uint8 held)
{
    if (session.recording && session.replay.keys.size() < kLongestReplay)
        session.replay.keys.push_back(held);
    if (!session.playing)
        return held;
    // Once the replay's keys run out, each frame gets 0, no keys held.
    if (session.played < session.replay.keys.size())
        return session.replay.keys[session.played++];
    return 0;
}

bool GameStartedSince(int screenBefore)
{
    return screenBefore != kPlayingScreen && GameOver == kPlayingScreen;
}

void TallyFrame(int screenBefore)
{
    if (GameStartedSince(screenBefore))
        ++session.games;
    if (points > session.bestScore)
        session.bestScore = points;
}

bool PlaybackOver()
{
    return session.playing && session.played >= session.replay.keys.size();
}

std::string FrameRate(size_t frames, double seconds)
{
    // No time gives 0 a second instead of dividing by zero; 600 frames in 10 s gives 60.
    return Counted(std::llround(seconds > 0 ? frames / seconds : 0), "frame") + " a second";
}

std::string TimedemoLine(size_t frames, double seconds, int score, int highScore)
{
    char time[32];
    std::snprintf(time, sizeof time, " in %.3f s (", seconds);
    return Counted(frames, "frame") + time + FrameRate(frames, seconds) + "); score " +
           std::to_string(score) + ", high score " + std::to_string(highScore);
}
