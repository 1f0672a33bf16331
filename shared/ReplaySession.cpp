/*
 * Records or plays back a session by swapping the platform's seed and high-score hooks.
 * SessionKeys then keeps or replaces each frame's byte. StartRecording and StartPlayback each
 * reset replaySession and must run before GameStart.
 */
#include "shared/ReplaySession.h"

#include <cstdio>

#include "game/Platform.h"

ReplaySession replaySession;

// The program's own hooks, wrapped while recording.
static unsigned (*liveSeed)() = nullptr;
static void (*liveLoadHighScore)(int*) = nullptr;

static unsigned KeepSeed()
{
    replaySession.replay.seed = liveSeed();
    return replaySession.replay.seed;
}

static void KeepLoadedHighScore(int* value)
{
    liveLoadHighScore(value);
    replaySession.replay.highScore = *value;
}

static unsigned ReplaySeed()
{
    return replaySession.replay.seed;
}

static void ReplayHighScore(int* value)
{
    *value = replaySession.replay.highScore;
}

static void SaveNothing(int) {}

void StartRecording()
{
    replaySession = ReplaySession();
    replaySession.recording = 1;
    // Without these checks, a second session would wrap KeepSeed in itself, and it would then call
    // itself without end.
    if (platform.seed != KeepSeed) // wrapped once, however often a session starts
        liveSeed = platform.seed;
    if (platform.loadHighScore != KeepLoadedHighScore)
        liveLoadHighScore = platform.loadHighScore;
    platform.seed = KeepSeed;
    platform.loadHighScore = KeepLoadedHighScore;
}

void StartPlayback(const Replay& replay)
{
    replaySession = ReplaySession();
    replaySession.playing = 1;
    replaySession.replay = replay;
    platform.seed = ReplaySeed;
    platform.loadHighScore = ReplayHighScore;
    // While a replay plays back, no high score is written.
    platform.saveHighScore = SaveNothing;
}

Uint8 SessionKeys(Uint8 held)
{
    if (replaySession.recording)
        replaySession.replay.keys.push_back(held);
    if (!replaySession.playing)
        return held;
    // Past the replay's end no keys are held, and PlaybackOver becomes true.
    if (replaySession.played < replaySession.replay.keys.size())
        return replaySession.replay.keys[replaySession.played++];
    return 0;
}

bool PlaybackOver()
{
    return replaySession.playing && replaySession.played >= replaySession.replay.keys.size();
}

std::string TimedemoLine(size_t frames, double seconds, int score, int highScore)
{
    // Zero seconds gives a rate of 0 instead of dividing by zero.
    const double rate = seconds > 0 ? frames / seconds : 0;
    char line[160];
    // snprintf cuts off anything past 159 characters.
    std::snprintf(line, sizeof line,
                  "%zu frames in %.3f s (%.0f frames a second); score %d, high score %d", frames,
                  seconds, rate, score, highScore);
    return line;
}
