#include "desktop/Recording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/HighScore.h"
#include "game/MainFile.h"
#include "game/Platform.h"
#include "shared/SafeFile.h"

Session session;

void RecordSession()
{
    StartRecording();
    OnHighScoreWritten(KeepBestReplay);
}

void PlaySession(const Replay& replay, int mode)
{
    session.mode = mode;
    StartPlayback(replay);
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
    replaySession = ReplaySession();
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
    if (replaySession.playing && replaySession.played == 0)
        session.firstFrame = std::chrono::steady_clock::now();
    return SessionKeys(held);
}

bool PacesFrames()
{
    return session.mode != kTimeReplay;
}

static int WriteRecording()
{
    const std::string bytes = EncodeReplay(replaySession.replay);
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
            replaySession.played ? std::chrono::steady_clock::now() - session.firstFrame
                                 : std::chrono::duration<double>(0);
        std::puts(TimedemoLine(replaySession.played, elapsed.count(), points, HighScore).c_str());
    }
    return 0;
}

void KeepBestReplay()
{
    const std::string path = BestReplayPath();
    const std::string bytes = EncodeReplay(replaySession.replay);
    if (WriteFileSafely(path.c_str(), bytes.data(), bytes.size()) ||
        session.bestWriteFailureReported)
        return;
    std::fprintf(stderr, "rockjaw: cannot keep the best run in \"%s\": %s\n", path.c_str(),
                 std::strerror(errno));
    session.bestWriteFailureReported = 1;
}
