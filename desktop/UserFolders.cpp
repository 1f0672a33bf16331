/*
 * Finds a per-user base folder by taking an absolute XDG value first, then HOME, then the home
 * folder of the running user's account as the password database gives it.
 */
#include "desktop/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

static bool IsAbsolutePath(const char* path)
{
    return path && path[0] == '/';
}

std::string UserFolder(const char* xdgValue, const char* underHome, const char* home,
                       const char* accountHome)
{
    if (IsAbsolutePath(xdgValue))
        return xdgValue;
    if (IsAbsolutePath(home))
        return std::string(home) + "/" + underHome;
    if (IsAbsolutePath(accountHome))
        return std::string(accountHome) + "/" + underHome;
    // Relative or null values are passed over rather than used, so an empty string means no usable
    // base was found.
    return "";
}

const char* AccountHome()
{
    const passwd* account = getpwuid(getuid());
    return account ? account->pw_dir : nullptr;
}
