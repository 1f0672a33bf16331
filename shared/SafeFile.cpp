/*
 * Replaces a file so that its path names either the whole old file or the whole new one. The bytes
 * go to a fresh temporary beside it, are synced, and are renamed over the path; the folder is
 * synced afterwards. SaidOnce reports a failure on standard error only the first time.
 */
#include "shared/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The folder keeps its slash: "a/b" gives "a/", and "b" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

void MakeFolderOf(const std::string& path)
{
    std::error_code ignored;
    // Any failure here goes unreported.
    std::filesystem::create_directories(FolderOf(path), ignored);
}

void SaidOnce::Say(const char* what, const std::string& path, const char* reason)
{
    if (!said)
        std::fprintf(stderr, "rockjaw: cannot %s \"%s\": %s\n", what, path.c_str(), reason);
    said = 1;
}

static bool WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also counts as failure, since the loop would otherwise never end.
        if (written <= 0)
            return false;
        bytes += written;
        length -= written;
    }
    return true;
}

// The rename is only durable once the folder itself is on disk.
static void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

int CreateTemporary(const char* path, std::string* temporary)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The generator is seeded once per process from the pid and the clock.
    static std::minstd_rand chance(
        static_cast<unsigned>(getpid()) ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = std::string(path) + ".";
        for (int i = 0; i < kTemporarySuffix; ++i)
            *temporary += kLetters[chance() % (sizeof kLetters - 1)];
        // O_EXCL never opens an existing file. Only EEXIST leads to another name; any other error
        // is returned at once, and -1 comes after 100 taken names.
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// An existing file keeps its mode and, where we may give it away (as root),
// its owner.
static void KeepModeAndOwner(int fd, const char* path)
{
    struct stat old;
    if (stat(path, &old) != 0 || !S_ISREG(old.st_mode))
        return;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        // Giving the file away fails unless the process is privileged; the file then keeps the
        // process's owner.
        [[maybe_unused]] const int given = fchown(fd, old.st_uid, old.st_gid);
    }
    fchmod(fd, old.st_mode & 07777);
}

int WriteFileSafely(const char* path, const char* bytes, size_t length)
{
    std::string temporary;
    const int fd = CreateTemporary(path, &temporary);
    if (fd < 0)
        return 0;
    KeepModeAndOwner(fd, path);
    // The bytes are synced before the rename, so the path never names a file whose content is not
    // yet on disk.
    const bool written = WriteAll(fd, bytes, length) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path) != 0) {
        // errno is kept across unlink so that the caller sees why the write failed.
        const int savedErrno = errno;
        unlink(temporary.c_str());
        errno = savedErrno;
        return 0;
    }
    SyncFolder(FolderOf(path));
    return 1;
}
