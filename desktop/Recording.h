#ifndef ROCKJAW_DESKTOP_RECORDING_H
#define ROCKJAW_DESKTOP_RECORDING_H

#include <SDL.h>

#include <chrono>
#include <string>

#include "desktop/Options.h"
#include "desktop/Replay.h"

struct Session {
    int mode = kNoReplay;
    int recording = 0; // keeps every frame's keys: a live session, for best.rjr and --record
    std::string file;  // --record's file, as an absolute path
    Replay replay;     // recorded so far, or being played back
    size_t played = 0; // frames of the replay played back so far
    std::chrono::steady_clock::time_point firstFrame;
    int bestWriteFailureReported = 0;
};
extern Session session;

// Sets the session up for the command line's replay option before the game
// folder is entered: reads --play's and --timedemo's file, checks that
// --record's can be written. Returns -1 to go on, else the exit status after
// a line on standard error. Call after KeepHighScoreInFile, whose hooks it wraps.
int StartReplay(const Options& options);

// A live session records itself: the clock's seed and start-up's high score are kept, and the
// replay so far is kept as best.rjr with every new high score.
void RecordSession();
// Playing back: the replay's seed and high score; no high-score file is read
// or written.
void PlaySession(const Replay& replay, int mode);

// The keys HandleKeys sees this frame, given those the desktop gathered:
// the same, kept, when recording; the replay's when playing back.
Uint8 KeysOfFrame(Uint8 held);

// True once a replay played back has no frames left.
bool ReplayOver();

// Whether the frame loop keeps to 60 frames a second.
bool PacesFrames();

// At the program's end: writes --record's file, or prints --timedemo's line.
// Returns the exit status.
int EndReplay();

// --timedemo's line: "N frames in T s (F frames a second); score S, high score H".
std::string TimedemoLine(size_t frames, double seconds, int score, int highScore);

// Writes the session so far beside the high-score file as best.rjr.
void KeepBestReplay();

#endif
