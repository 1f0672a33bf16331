#ifndef ROCKJAW_PLATFORM_REPLAYSESSION_H
#define ROCKJAW_PLATFORM_REPLAYSESSION_H

#include <SDL.h>

#include <cstddef>
#include <string>

#include "shared/Replay.h"

// A session's keys, as every program around the game records and plays them
// back: a live session keeps start-up's seed and high score and every frame's
// byte; a session played back hands the game the replay's instead.
struct ReplaySession {
    int recording = 0; // keeps every frame's keys
    int playing = 0;   // the replay's seed, high score and keys in place of the live ones
    Replay replay;     // recorded so far, or being played back
    size_t played = 0; // frames of the replay played back so far
};
extern ReplaySession replaySession;

// Records from start-up on: wraps platform.seed and platform.loadHighScore,
// as the program has set them, to keep what they give. Call before GameStart.
void StartRecording();

// Plays the replay back from start-up on: its seed and high score, and no
// high score kept. Call before GameStart.
void StartPlayback(const Replay& replay);

// The keys HandleKeys sees this frame, given those the program gathered: the
// same, kept, when recording; the replay's when playing back (none once it
// is over).
Uint8 SessionKeys(Uint8 held);

// True once a replay played back has no frames left.
bool PlaybackOver();

// The line a replay played as fast as it can ends on:
// "N frames in T s (F frames a second); score S, high score H".
std::string TimedemoLine(size_t frames, double seconds, int score, int highScore);

#endif
