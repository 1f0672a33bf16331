#include "desktop/Recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/Links.h"
#include "engine/Files.h"
#include "game/MainFile.h"
#include "shared/SafeFile.h"
#include "shared/Study.h"
#include "shared/Verify.h"

Recording recording;

// The write at the end, tried now: a temporary file made beside the file and
// put in its place. An existing file is exchanged with it and back, so that
// its content never leaves; a new name is taken and given up again.
static bool PutInPlaceAndBack(const std::string& temporary, const std::string& path, bool exists)
{
    const char* from = temporary.c_str();
    const char* to = path.c_str();
    if (!exists) {
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0)
            return false;
        unlink(to);
        return true;
    }
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0)
        return false;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0)
        std::rename(from, to); // the file itself, under the temporary's name, back in its place
    return true;
}

static bool TryWritingTo(const std::string& path)
{
    std::string temporary;
    const int fd = CreateTemporary(path.c_str(), &temporary);
    if (fd < 0)
        return false;
    close(fd);
    struct stat status;
    const bool exists = lstat(path.c_str(), &status) == 0;
    // EINVAL: a file system without these two renames; the temporary file
    // made beside the file is then all that can be tried.
    const bool tried = PutInPlaceAndBack(temporary, path, exists) || errno == EINVAL;
    const int savedErrno = errno;
    unlink(temporary.c_str());
    errno = savedErrno;
    return tried;
}

// Refused before play rather than after it: anything but a regular file (or
// a link to one), a file or a folder that could not take the write at the end.
static std::string RecordingFault(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return "it is a folder";
        if (S_ISFIFO(status.st_mode))
            return "it is a FIFO";
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
            return "it is a device";
        if (!S_ISREG(status.st_mode))
            return "it is not a regular file";
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    const std::string target = FollowLinks(path);
    if (target.empty() || !TryWritingTo(target))
        return std::strerror(errno);
    return "";
}

// Closing the terminal ends the session as SIGTERM does, which SDL turns into
// a quit: the recording is written. A hang-up ignored (nohup) stays ignored.
static void EndAsTerminated(int)
{
    raise(SIGTERM);
}

static void EndSessionOnHangUp()
{
    struct sigaction old;
    if (sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        signal(SIGHUP, EndAsTerminated);
}

// A replay that cannot be read is said before anything starts, naming it.
static int ReadReplayOrSay(const std::string& file, const char* use, Replay* replay)
{
    const std::string fault = ReadReplayFile(file.c_str(), replay);
    if (fault.empty())
        return -1;
    std::fprintf(stderr, "rockjaw: cannot %s \"%s\": %s\n", use, file.c_str(), fault.c_str());
    return 1;
}

int PrepareReplay(const Options& options)
{
    recording = Recording();
    recording.mode = options.replay;
    EndSessionOnHangUp();
    if (options.replay == kNoReplay)
        return -1;
    const char* name = options.replayFile.c_str();
    if (options.replay == kRecordReplay) {
        // From the folder the program started in: the game folder is
        // entered before the file is written.
        recording.file = FullPath(name);
        const std::string fault = RecordingFault(recording.file);
        if (fault.empty())
            return -1;
        std::fprintf(stderr, "rockjaw: cannot record to \"%s\": %s\n", name, fault.c_str());
        return 1;
    }
    // Sound at many times its speed is noise: timed play stays silent unless
    // the user names an audio driver.
    if (options.replay == kTimeReplay)
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    return ReadReplayOrSay(options.replayFile, "play", &recording.replay);
}

bool PlaysLive()
{
    return recording.mode == kNoReplay || recording.mode == kRecordReplay;
}

void StartDesktopSession()
{
    if (PlaysLive())
        RecordStartedWorld();
    else
        WatchReplay(recording.replay);
    recording.firstFrame = std::chrono::steady_clock::now();
}

bool PacesFrames()
{
    return recording.mode != kTimeReplay;
}

static const char kReplayExtension[] = ".rjr";

std::string RecordingFileOf(int part)
{
    const std::string& file = recording.file;
    if (part == 1)
        return file;
    const size_t extension = sizeof kReplayExtension - 1;
    // A name ending in .rjr keeps it at the end, where a file chooser looks.
    const bool named = file.size() > extension + 1 && file[file.size() - extension - 1] != '/' &&
                       file.compare(file.size() - extension, extension, kReplayExtension) == 0;
    const std::string stem = named ? file.substr(0, file.size() - extension) : file;
    return stem + "-" + std::to_string(part) + (named ? kReplayExtension : "");
}

// Written through a link: the file it names changes, the link stays.
static int WriteRecording(const Session& recorded)
{
    const std::string bytes = EncodeReplay(recorded.replay);
    const std::string file = RecordingFileOf(recorded.part);
    const std::string target = FollowLinks(file);
    if (!target.empty() && WriteFileSafely(target.c_str(), bytes.data(), bytes.size()))
        return 0;
    std::fprintf(stderr, "rockjaw: cannot write the recording to \"%s\": %s\n", file.c_str(),
                 std::strerror(errno));
    return 1;
}

void WriteClosedSession(const Session& closed)
{
    if (recording.mode != kRecordReplay)
        return;
    recording.failed |= WriteRecording(closed);
    std::fprintf(stderr,
                 "rockjaw: a replay holds at most an hour: the recording goes on in \"%s\"\n",
                 RecordingFileOf(closed.part + 1).c_str());
}

static double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int EndReplay()
{
    if (recording.mode == kRecordReplay)
        return WriteRecording(session) | recording.failed;
    if (recording.mode == kTimeReplay) {
        const double seconds = session.played ? SecondsSince(recording.firstFrame) : 0;
        std::puts(TimedemoLine(session.played, seconds, points, HighScore).c_str());
    }
    return 0;
}

int VerifyReplayFile(const std::string& file)
{
    Replay replay;
    const int status = ReadReplayOrSay(file, "verify", &replay);
    if (status >= 0)
        return status;
    const auto start = std::chrono::steady_clock::now();
    RunTally tally;
    const std::string fault = PlayUndrawn(replay, kMostVerifySeconds, &tally);
    const double seconds = SecondsSince(start);
    if (!fault.empty()) {
        std::fprintf(stderr, "rockjaw: cannot verify \"%s\": %s\n", file.c_str(), fault.c_str());
        return 1;
    }
    std::printf("%s (%.3f s, %s)\n", TallyLine(tally).c_str(), seconds,
                FrameRate(tally.frames, seconds).c_str());
    return 0;
}
