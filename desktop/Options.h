#ifndef ROCKJAW_DESKTOP_OPTIONS_H
#define ROCKJAW_DESKTOP_OPTIONS_H

#include <string>

// What a session does with replays: nothing, records one, or plays one back
// (paced like play, or as fast as the machine goes and timed, or without
// drawing, to tell what it makes).
enum ReplayMode { kNoReplay, kRecordReplay, kPlayReplay, kTimeReplay, kVerifyReplay };

// What the command line asked for.
struct Options {
    int help = 0;
    int version = 0;
    int fullscreen = 0;     // start in fullscreen; the last of --fullscreen and --window wins
    int screenChosen = 0;   // --fullscreen or --window given: the settings file's choice waits
    int scale = 0;          // the window's size in multiples of the field; 0 fits it to the desktop
    int replay = kNoReplay; // --record, --play, --timedemo or --verify
    std::string replayFile; // their FILE
    std::string error;      // the line that names a bad argument; empty when all were understood
};

const int kMaxScale = 8;

Options ParseOptions(int argc, const char* const* argv);

// --help's text: usage, the keys and where the high score is kept.
std::string UsageText();

// Answers --help, --version and a bad argument on the standard streams and
// returns the exit status; -1 when the game is to be played.
int AnswerOptions(const Options& options);

#endif
