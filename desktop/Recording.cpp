#include "desktop/Recording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/HighScore.h"
#include "desktop/SafeFile.h"
#include "game/MainFile.h"
#include "game/Platform.h"

Session session;

// The hooks the session wraps when recording.
static unsigned (*liveSeed)() = nullptr;
static void (*liveLoadHighScore)(int*) = nullptr;

static unsigned KeepSeed()
{
    session.replay.seed = liveSeed();
    return session.replay.seed;
}

static void KeepLoadedHighScore(int* value)
{
    liveLoadHighScore(value);
    session.replay.highScore = *value;
}

static unsigned ReplaySeed()
{
    return session.replay.seed;
}

static void ReplayHighScore(int* value)
{
    *value = session.replay.highScore;
}

static void SaveNothing(int) {}

void RecordSession()
{
    session.recording = 1;
    session.replay = Replay();
    if (platform.seed != KeepSeed) // wrapped once, however often a session starts
        liveSeed = platform.seed;
    if (platform.loadHighScore != KeepLoadedHighScore)
        liveLoadHighScore = platform.loadHighScore;
    platform.seed = KeepSeed;
    platform.loadHighScore = KeepLoadedHighScore;
    OnHighScoreWritten(KeepBestReplay);
}

void PlaySession(const Replay& replay, int mode)
{
    session.mode = mode;
    session.recording = 0;
    session.replay = replay;
    session.played = 0;
    platform.seed = ReplaySeed;
    platform.loadHighScore = ReplayHighScore;
    platform.saveHighScore = SaveNothing;
    OnHighScoreWritten(nullptr);
}

// The path from the folder the program started in: the game folder is
// entered before the file is written.
static std::string Absolute(const std::string& path)
{
    char folder[PATH_MAX];
    if (path[0] == '/' || !getcwd(folder, sizeof folder))
        return path;
    return std::string(folder) + "/" + path;
}

// Refused before play rather than after it: a folder in the way, or a folder
// the file cannot be made in.
static std::string RecordingFault(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return "it is a folder";
    if (access(FolderOf(path).c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return "";
}

int StartReplay(const Options& options)
{
    session = Session();
    if (options.replay == kNoReplay) {
        RecordSession(); // for best.rjr
        return -1;
    }
    const char* name = options.replayFile.c_str();
    if (options.replay == kRecordReplay) {
        const std::string fault = RecordingFault(Absolute(options.replayFile));
        if (!fault.empty()) {
            std::fprintf(stderr, "rockjaw: cannot record to \"%s\": %s\n", name, fault.c_str());
            return 1;
        }
        session.mode = kRecordReplay;
        session.file = Absolute(options.replayFile);
        RecordSession();
        return -1;
    }
    Replay replay;
    const std::string fault = ReadReplayFile(name, &replay);
    if (!fault.empty()) {
        std::fprintf(stderr, "rockjaw: cannot play \"%s\": %s\n", name, fault.c_str());
        return 1;
    }
    // Sound at many times its speed is noise: timed play stays silent unless
    // the user names an audio driver.
    if (options.replay == kTimeReplay)
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    PlaySession(replay, options.replay);
    return -1;
}

Uint8 KeysOfFrame(Uint8 held)
{
    if (session.recording)
        session.replay.keys.push_back(held);
    if (session.mode != kPlayReplay && session.mode != kTimeReplay)
        return held;
    if (session.played == 0)
        session.firstFrame = std::chrono::steady_clock::now();
    if (session.played < session.replay.keys.size())
        return session.replay.keys[session.played++];
    return 0;
}

bool ReplayOver()
{
    return (session.mode == kPlayReplay || session.mode == kTimeReplay) &&
           session.played >= session.replay.keys.size();
}

bool PacesFrames()
{
    return session.mode != kTimeReplay;
}

std::string TimedemoLine(size_t frames, double seconds, int score, int highScore)
{
    const double rate = seconds > 0 ? frames / seconds : 0;
    char line[160];
    std::snprintf(line, sizeof line,
                  "%zu frames in %.3f s (%.0f frames a second); score %d, high score %d", frames,
                  seconds, rate, score, highScore);
    return line;
}

static int WriteRecording()
{
    const std::string bytes = EncodeReplay(session.replay);
    if (WriteFileSafely(session.file.c_str(), bytes.data(), bytes.size()))
        return 0;
    std::fprintf(stderr, "rockjaw: cannot write the recording to \"%s\": %s\n",
                 session.file.c_str(), std::strerror(errno));
    return 1;
}

int EndReplay()
{
    if (session.mode == kRecordReplay)
        return WriteRecording();
    if (session.mode == kTimeReplay) {
        const std::chrono::duration<double> elapsed =
            session.played ? std::chrono::steady_clock::now() - session.firstFrame
                           : std::chrono::duration<double>(0);
        std::puts(TimedemoLine(session.played, elapsed.count(), points, HighScore).c_str());
    }
    return 0;
}

void KeepBestReplay()
{
    const std::string path = BestReplayPath();
    const std::string bytes = EncodeReplay(session.replay);
    if (WriteFileSafely(path.c_str(), bytes.data(), bytes.size()) ||
        session.bestWriteFailureReported)
        return;
    std::fprintf(stderr, "rockjaw: cannot keep the best run in \"%s\": %s\n", path.c_str(),
                 std::strerror(errno));
    session.bestWriteFailureReported = 1;
}
