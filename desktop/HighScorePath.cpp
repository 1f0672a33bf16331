/*
 * Chooses, once at start-up, the file the high score lives in, and keeps it in a static string
 * that HighScorePath hands out from then on. Until PlaceHighScore runs, the path is the bare file
 * name in the working directory.
 */
#include "desktop/HighScorePath.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "desktop/GameFolder.h"
#include "desktop/HighScore.h"
#include "desktop/UserFolders.h"

static std::string highScorePath = kHighScoreFile;

std::string ChooseHighScorePath(int gameFolder, bool gameFolderWritable, const char* xdgDataHome,
                                const char* home, const char* accountHome)
{
    if (gameFolder == kOwnGameFolder && gameFolderWritable)
        return kHighScoreFile;
    const std::string data = UserFolder(xdgDataHome, ".local/share", home, accountHome);
    // An empty result means no usable data folder was found, so the game folder's file is kept.
    if (data.empty())
        return kHighScoreFile;
    return data + "/rockjaw/" + kHighScoreFile;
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
