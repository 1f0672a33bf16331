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
#include <string>
#include <thread>

#include "desktop/HighScorePath.h"
#include "engine/Files.h"
#include "game/Platform.h"
#include "shared/SafeFile.h"
#include "shared/ScoreStore.h"

const char* const kHighScoreFile = "GameEngine.dat";
const char* const kBestReplayFile = "best.rjr";

// A best that could not be saved is tried again at most this often, so a
// held lock or a full disk costs the frame loop next to nothing.
static const std::chrono::milliseconds kRetryPeriod(250);
// How long the end of the game waits for a lock another copy holds.
static const std::chrono::milliseconds kExitWait(2000);
static const std::chrono::milliseconds kExitLook(10);

static SaidOnce writeFailure;
static SaidOnce bestRunFailure;

// The file as the save last judged it: while the same file stays unchanged,
// one stat tells the save that there is nothing to do.
struct SeenFile {
    int known = 0;
    int value = 0;
    struct stat status = {};
};
static SeenFile seen;

// The file's text, read only from a regular file: a FIFO's open would wait
// for a writer, a device's content never ends.
static int ReadScoreText(const char* path, std::string* text)
{
    return ReadRegularFileStart(path, kScoreTextReadBytes, text).empty();
}

int ReadHighScore(const char* path, int* value)
{
    std::string text;
    return ReadScoreText(path, &text) && ParseHighScore(text, value);
}

int WriteHighScore(const char* path, int value)
{
    const std::string digits = FormatHighScore(value);
    return WriteFileSafely(path, digits.data(), digits.size());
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
// writes and tidies it only while holding a lock on the folder. The lock is
// tried once, never waited for (the frame loop must not stall behind a copy
// that is stopped, or a backup tool): when another holds it, the lock is
// `busy` and the caller tries later. A folder that cannot be opened or locked
// (some network file systems) is neither held nor busy.
class FolderLock {
public:
    explicit FolderLock(const char* path)
        : fd(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd < 0)
            return;
        held = flock(fd, LOCK_EX | LOCK_NB) == 0;
        busy = !held && errno == EWOULDBLOCK;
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

// A best the game showed but the file does not hold yet.
struct PendingSave {
    int pending = 0;
    int value = 0;
    int busy = 0;  // the last attempt found the lock held
    int error = 0; // else the reason it failed
    std::chrono::steady_clock::time_point lastAttempt;
};
static PendingSave pendingSave;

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
    writeFailure = SaidOnce();
    bestRunFailure = SaidOnce();
    pendingSave = PendingSave();
}

static void ReportWriteFailure()
{
    writeFailure.Say("save the high score to", HighScorePath(), std::strerror(errno));
}

// What the stream the game once wrote with could open: a missing file in a
// folder we may write to, or a file we may write.
static bool MayWrite(const char* path)
{
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

static int ReadStoredScore(std::string* text)
{
    return ReadScoreText(HighScorePath(), text);
}

static int WriteStoredScore(const std::string& text)
{
    return MayWrite(HighScorePath()) && WriteFileSafely(HighScorePath(), text.data(), text.size());
}

// Under the same lock as the score.
static void WriteBestRun(const std::string& bytes)
{
    const std::string path = BestReplayPath();
    if (!WriteFileSafely(path.c_str(), bytes.data(), bytes.size()))
        bestRunFailure.Say("keep the best run in", path, std::strerror(errno));
}

static const ScoreStorage kFileStorage = {ReadStoredScore, WriteStoredScore, WriteBestRun};

enum StoreOutcome { kStored, kLockBusy, kStoreFailed };

// One attempt, without waiting: the file holds the value (or more) after it,
// or the lock was busy, or the write failed (errno says why).
static StoreOutcome StoreHighScore(int value)
{
    MakeFolderOf(HighScorePath());
    FolderLock lock(HighScorePath());
    if (lock.busy)
        return kLockBusy;
    const BestSave saved = SaveBest(kFileStorage, value);
    if (saved == kBestNotWritten)
        return kStoreFailed;
    if (saved != kBestNotKept)
        RememberSeen(HighScorePath(), value);
    return kStored;
}

static void AttemptSave(int value)
{
    pendingSave.value = value;
    pendingSave.lastAttempt = std::chrono::steady_clock::now();
    const StoreOutcome outcome = StoreHighScore(value);
    pendingSave.pending = outcome != kStored;
    pendingSave.busy = outcome == kLockBusy;
    pendingSave.error = errno;
    if (outcome == kStoreFailed)
        ReportWriteFailure();
}

static bool RetryDue()
{
    return std::chrono::steady_clock::now() - pendingSave.lastAttempt >= kRetryPeriod;
}

void SaveHighScore(int value)
{
    if (SeenUnchanged(HighScorePath(), value)) {
        pendingSave.pending = 0;
        return;
    }
    // A new value is tried at once; one that could not be saved again only
    // when a retry is due.
    if (pendingSave.pending && pendingSave.value == value && !RetryDue())
        return;
    AttemptSave(value);
}

void RetryHighScore()
{
    if (pendingSave.pending && RetryDue())
        AttemptSave(pendingSave.value);
}

void FinishHighScore()
{
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    if (pendingSave.pending)
        AttemptSave(pendingSave.value);
    while (pendingSave.pending && pendingSave.busy && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kExitLook);
        AttemptSave(pendingSave.value);
    }
    // A failed write was said already, when it happened.
    if (!pendingSave.pending || (!pendingSave.busy && writeFailure.said))
        return;
    const char* reason = pendingSave.busy ? "another copy of the game holds its folder"
                                          : std::strerror(pendingSave.error);
    std::fprintf(stderr, "rockjaw: the high score %d is not saved to \"%s\": %s\n",
                 pendingSave.value, HighScorePath(), reason);
    pendingSave.pending = 0;
}

std::string BestReplayPath()
{
    const std::string folder = FolderOf(HighScorePath());
    return (folder == "." ? "" : folder) + kBestReplayFile;
}

void KeepHighScoreInFile()
{
    platform.loadHighScore = LoadHighScore;
    platform.saveHighScore = SaveHighScore;
}
