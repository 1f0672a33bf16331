/*
 * Keeps one in-memory file per name, emptied and rewritten on each call.
 */
#include "ScratchFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

static void Fail(const char* what)
{
    std::perror(what);
    std::abort();
}

std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size)
{
    static std::map<std::string, int> files;
    // A new entry reads 0, no file yet; the descriptor then stays open for later calls.
    int& fd = files[name];
    if (fd == 0 && (fd = memfd_create(name, MFD_CLOEXEC)) < 0)
        Fail("memfd_create");
    if (ftruncate(fd, 0) != 0)
        Fail("ftruncate");
    for (size_t done = 0; done < size;) {
        // A short write is continued from its offset until all bytes are in.
        const ssize_t written = pwrite(fd, data + done, size - done, done);
        if (written <= 0)
            Fail("pwrite");
        done += written;
    }
    return "/proc/self/fd/" + std::to_string(fd);
}
