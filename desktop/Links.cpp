#include "desktop/Links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "shared/SafeFile.h"

// As many links in a row as the kernel follows before it says ELOOP.
static const int kMostLinks = 40;

std::string FollowLinks(const std::string& path)
{
    std::string followed = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat status;
        if (lstat(followed.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return followed;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(followed.c_str(), &target[0], target.size());
        if (length < 0)
            return "";
        target.resize(length);
        // A relative target is read from the link's own folder.
        if (target[0] != '/' && followed.find('/') != std::string::npos)
            target = FolderOf(followed) + target;
        followed = target;
    }
    errno = ELOOP;
    return "";
}
