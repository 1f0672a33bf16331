#include "ScratchFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static std::string ScratchPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || folder[0] != '/')
        folder = "/tmp";
    return std::string(folder) + "/rockjaw-" + name + "-" + std::to_string(getpid());
}

std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}
