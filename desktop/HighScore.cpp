#include "desktop/HighScore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "desktop/HighScorePath.h"
#include "desktop/SafeWrite.h"
#include "game/Platform.h"

const char* const kHighScoreFile = "GameEngine.dat";
const char* const kBestReplayFile = "best.rjr";

static void (*highScoreWritten)() = nullptr;

// A save lasts milliseconds; a copy holding the lock longer is stopped.
static const int kLockWaitMilliseconds = 200;

static int writeFailureReported = 0;

// The file as the save last judged it: while the same file stays unchanged,
// one stat tells the save that there is nothing to do.
struct SeenFile {
    int known = 0;
    int value = 0;
    struct stat status = {};
};
static SeenFile seen;

// Without opening it: a FIFO's open would wait for a writer, a device's
// content never ends.
static bool IsRegularFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

int ReadHighScore(const char* path, int* value)
{
    if (!IsRegularFile(path))
        return 0;
    std::ifstream in(path);
    // Read into a local: on a number out of range the stream stores the
    // nearest limit, and the high score must then stay as it was.
    int number = 0;
    if (!(in >> number))
        return 0;
    *value = number;
    return 1;
}

static int FormatScore(int value, char (&digits)[16])
{
    return std::snprintf(digits, sizeof digits, "%d", value);
}

int WriteHighScore(const char* path, int value)
{
    char digits[16];
    const int length = FormatScore(value, digits);
    return WriteFileSafely(path, digits, length);
}

// True when the file holds exactly what writing the value would store.
static bool HoldsExactly(const char* path, int value)
{
    if (!IsRegularFile(path))
        return false;
    char digits[16];
    const int length = FormatScore(value, digits);
    char content[sizeof digits + 1];
    std::ifstream in(path, std::ios::binary);
    in.read(content, sizeof content);
    return in.gcount() == length && std::memcmp(content, digits, length) == 0;
}

static bool SameStatus(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

static bool SeenUnchanged(const char* path, int value)
{
    struct stat status;
    return seen.known && seen.value == value && stat(path, &status) == 0 &&
           SameStatus(status, seen.status);
}

static void RememberSeen(const char* path, int value)
{
    seen.known = stat(path, &seen.status) == 0;
    seen.value = value;
}

// Copies of the game sharing a folder take turns at the file: each reads,
// writes and tidies it only while holding a lock on the folder. A copy that
// holds it too long (stopped, say) is not waited for: the lock is then
// `busy`, and the caller tries later. A folder that cannot be opened or locked
// (some network file systems) is neither held nor busy.
class FolderLock {
public:
    explicit FolderLock(const char* path)
        : fd(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        for (int wait = 0; fd >= 0 && wait < kLockWaitMilliseconds; ++wait) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                held = 1;
                return;
            }
            if (errno != EWOULDBLOCK)
                return;
            usleep(1000);
        }
        busy = fd >= 0;
    }
    ~FolderLock()
    {
        if (fd >= 0)
            close(fd); // lets the lock go
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int held = 0;
    int busy = 0;

private:
    int fd;
};

// "GameEngine.dat.XXXXXX", as a write leaves it when it dies before its rename.
static bool IsTemporaryOf(const std::string& name, const std::string& file)
{
    if (name.size() != file.size() + 1 + kTemporarySuffix ||
        name.compare(0, file.size(), file) != 0 || name[file.size()] != '.')
        return false;
    for (size_t i = file.size() + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Only under the folder's lock: every running copy writes under it, so what
// is found then is left by a copy that died.
static void RemoveStaleTemporaries(const char* path)
{
    const std::string folder = FolderOf(path);
    const std::string file = std::string(path).substr(folder == "." ? 0 : folder.size());
    DIR* entries = opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent* entry = readdir(entries))
        if (IsTemporaryOf(entry->d_name, file))
            unlinkat(dirfd(entries), entry->d_name, 0);
    closedir(entries);
}

void LoadHighScore(int* value)
{
    {
        FolderLock lock(HighScorePath());
        if (lock.held) {
            RemoveStaleTemporaries(HighScorePath());
            RemoveStaleTemporaries(BestReplayPath().c_str());
        }
    }
    ReadHighScore(HighScorePath(), value);
    seen.known = 0;
    writeFailureReported = 0;
}

static void ReportWriteFailure()
{
    if (!writeFailureReported)
        std::fprintf(stderr, "rockjaw: cannot save the high score to \"%s\": %s\n", HighScorePath(),
                     std::strerror(errno));
    writeFailureReported = 1;
}

// What the stream the game once wrote with could open: a missing file in a
// folder we may write to, or a file we may write.
static bool MayWrite(const char* path)
{
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

// The file never goes down: another copy may have written a higher score
// since this one read it.
static bool HoldsAtLeast(const char* path, int value)
{
    int stored = 0;
    return HoldsExactly(path, value) || (ReadHighScore(path, &stored) && stored > value);
}

void SaveHighScore(int value)
{
    if (SeenUnchanged(HighScorePath(), value))
        return;
    MakeHighScoreFolder();
    FolderLock lock(HighScorePath());
    if (lock.busy)
        return;
    if (HoldsAtLeast(HighScorePath(), value)) {
        RememberSeen(HighScorePath(), value);
        return;
    }
    if (MayWrite(HighScorePath()) && WriteHighScore(HighScorePath(), value)) {
        RememberSeen(HighScorePath(), value);
        if (highScoreWritten)
            highScoreWritten();
        return;
    }
    ReportWriteFailure();
}

std::string BestReplayPath()
{
    const std::string folder = FolderOf(HighScorePath());
    return (folder == "." ? "" : folder) + kBestReplayFile;
}

void OnHighScoreWritten(void (*written)())
{
    highScoreWritten = written;
}

void KeepHighScoreInFile()
{
    platform.loadHighScore = LoadHighScore;
    platform.saveHighScore = SaveHighScore;
}
