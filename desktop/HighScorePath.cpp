#include "desktop/HighScorePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "desktop/GameFolder.h"
#include "desktop/HighScore.h"

static std::string highScorePath = kHighScoreFile;

static bool IsAbsolutePath(const char* path)
{
    return path && path[0] == '/';
}

static std::string UserDataFolder(const char* xdgDataHome, const char* home,
                                  const char* accountHome)
{
    if (IsAbsolutePath(xdgDataHome))
        return xdgDataHome;
    if (IsAbsolutePath(home))
        return std::string(home) + "/.local/share";
    if (IsAbsolutePath(accountHome))
        return std::string(accountHome) + "/.local/share";
    return "";
}

std::string ChooseHighScorePath(int gameFolder, bool gameFolderWritable, const char* xdgDataHome,
                                const char* home, const char* accountHome)
{
    if (gameFolder == kOwnGameFolder && gameFolderWritable)
        return kHighScoreFile;
    const std::string data = UserDataFolder(xdgDataHome, home, accountHome);
    if (data.empty())
        return kHighScoreFile;
    return data + "/rockjaw/" + kHighScoreFile;
}

static const char* AccountHome()
{
    const passwd* account = getpwuid(getuid());
    return account ? account->pw_dir : nullptr;
}

void PlaceHighScore(int gameFolder)
{
    highScorePath =
        ChooseHighScorePath(gameFolder, access(".", W_OK) == 0, std::getenv("XDG_DATA_HOME"),
                            std::getenv("HOME"), AccountHome());
}

const char* HighScorePath()
{
    return highScorePath.c_str();
}

void MakeHighScoreFolder()
{
    const std::filesystem::path folder = std::filesystem::path(highScorePath).parent_path();
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
}
