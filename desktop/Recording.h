#ifndef ROCKJAW_DESKTOP_RECORDING_H
#define ROCKJAW_DESKTOP_RECORDING_H

#include <chrono>
#include <string>

#include "desktop/Options.h"
#include "shared/Session.h"

// What the desktop adds to the shared session: the command line's replay
// mode, --record's file and --timedemo's clock.
struct Recording {
    int mode = kNoReplay;
    std::string file; // --record's file, as an absolute path
    Replay replay;    // --play's or --timedemo's, as read
    std::chrono::steady_clock::time_point firstFrame;
    int failed = 0; // a closed session's file could not be written
};
extern Recording recording;

// Before the game folder is entered: reads --play's or --timedemo's file,
// and tries the write --record's will need (a regular file, or a link to one,
// or a new name, replaced through a temporary file beside it). From here a
// hang-up (SIGHUP) ends the session as SIGTERM does. Returns -1 to go on, else
// the exit status after a line on standard error.
int PrepareReplay(const Options& options);

// Whether the session keeps its bests in the high-score file: a live one,
// recorded or not.
bool PlaysLive();

// Once GameStart has run: a live session records itself from the world
// start-up left; --play and --timedemo play their replay from its start.
void StartDesktopSession();

// Whether the frame loop keeps to 60 frames a second.
bool PacesFrames();

// The file --record writes a session of a long play to (shared/Session.h):
// FILE for the first, then FILE-2, FILE-3, … (run.rjr: run-2.rjr, …).
std::string RecordingFileOf(int part);

// A session closed on a long play: --record writes it to its file, and says
// where the play goes on.
void WriteClosedSession(const Session& closed);

// At the program's end: writes --record's file (through its links: the file
// they name changes), or prints --timedemo's line.
// Returns the exit status.
int EndReplay();

// --verify: plays the file's replay without drawing and prints what it makes
// ("N frames, G games, best game B, score S, high score H", then the time and
// rate). Returns the exit status.
int VerifyReplayFile(const std::string& file);

#endif
