#include "desktop/GameFolder.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

// The font sheet is the first file start-up loads; a folder holding it is a
// game folder.
static const char* const kFontSheet = "Text.tex";
// Relative to the program's folder, so an installed tree works wherever it
// is put: PREFIX/games/rockjaw finds PREFIX/share/games/rockjaw.
static const char* const kInstalledDataFolder = "../share/games/rockjaw/";

static bool HoldsGameFiles(const std::string& folder)
{
    return access((folder + kFontSheet).c_str(), F_OK) == 0;
}

// The program's own folder with a trailing slash, or "" when it is unknown.
static std::string ProgramFolder()
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return "";
    std::string folder(program, length);
    return folder.erase(folder.rfind('/') + 1);
}

static void Enter(const std::string& folder)
{
    if (chdir(folder.c_str()) != 0)
        std::perror("rockjaw: cannot enter the game folder");
}

int EnterGameFolder()
{
    if (HoldsGameFiles(""))
        return kOwnGameFolder;
    const std::string program = ProgramFolder();
    if (program.empty())
        return kOwnGameFolder;
    if (HoldsGameFiles(program)) {
        Enter(program);
        return kOwnGameFolder;
    }
    // Entered even when the font sheet is missing there, so that the start-up
    // error names the folder a broken install lacks it in.
    const std::string installed = program + kInstalledDataFolder;
    if (access(installed.c_str(), F_OK) != 0)
        return kOwnGameFolder;
    Enter(installed);
    return kInstalledGameFolder;
}
