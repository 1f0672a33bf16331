#ifndef ROCKJAW_DESKTOP_RECORDING_H
#define ROCKJAW_DESKTOP_RECORDING_H

#include <SDL.h>

#include <chrono>
#include <string>

#include "desktop/Options.h"
#include "shared/ReplaySession.h"

// What the desktop adds to the shared recording and playback (replaySession):
// the command line's mode, --record's file and --timedemo's clock.
struct Session {
    int mode = kNoReplay;
    std::string file; // --record's file, as an absolute path
    std::chrono::steady_clock::time_point firstFrame;
    int bestWriteFailureReported = 0;
};
extern Session session;

// Sets the session up for the command line's replay option before the game
// folder is entered: reads --play's and --timedemo's file, and tries the
// write --record's will need (a regular file, or a link to one, or a new name,
// replaced through a temporary file beside it). From here a hang-up (SIGHUP)
// ends the session as SIGTERM does. Returns -1 to go on, else the exit status
// after a line on standard error. Call after KeepHighScoreInFile, whose hooks
// it wraps.
int StartReplay(const Options& options);

// A live session records itself (StartRecording), and the replay so far is
// kept as best.rjr with every new high score.
void RecordSession();
// Playing back: the replay's seed and high score; no high-score file is read
// or written.
void PlaySession(const Replay& replay, int mode);

// The keys HandleKeys sees this frame, given those the desktop gathered:
// the same, kept, when recording; the replay's when playing back.
Uint8 KeysOfFrame(Uint8 held);

// Whether the frame loop keeps to 60 frames a second.
bool PacesFrames();

// At the program's end: writes --record's file (through its links: the file
// they name changes), or prints --timedemo's line.
// Returns the exit status.
int EndReplay();

// Writes the session so far beside the high-score file as best.rjr.
void KeepBestReplay();

#endif
