#include "web/Storage.h"

#include <emscripten.h>

#include <cstdio>
#include <fstream>

#include "game/Platform.h"

// Where web/shell.js mounts the page's IndexedDB; it sets Module.storageKept
// once the folder holds what the browser kept.
static const char* const kHighScorePath = "/save/GameEngine.dat";
static const char* const kTemporaryPath = "/save/GameEngine.dat.new";

static bool StorageKept()
{
    return EM_ASM_INT({ return Module.storageKept ? 1 : 0; });
}

static bool ReadStored(int* value)
{
    std::ifstream in(kHighScorePath);
    int number = 0;
    if (!(in >> number))
        return false;
    *value = number;
    return true;
}

static void LoadStored(int* value)
{
    ReadStored(value);
}

// The game-over screen offers its best every frame: the store is written once
// for each new value, and not over a higher one (another tab's).
static void SaveStored(int value)
{
    int stored = 0;
    if (ReadStored(&stored) && stored >= value)
        return;
    std::FILE* file = std::fopen(kTemporaryPath, "w");
    if (!file)
        return;
    const bool written = std::fprintf(file, "%d", value) > 0;
    if (std::fclose(file) != 0 || !written || std::rename(kTemporaryPath, kHighScorePath) != 0) {
        std::remove(kTemporaryPath);
        return;
    }
    EM_ASM({
        FS.syncfs(
            false, function(fault) {
                if (fault)
                    Module.storageFault(fault);
            });
    });
}

void KeepHighScoreInBrowser()
{
    if (!StorageKept())
        return;
    platform.loadHighScore = LoadStored;
    platform.saveHighScore = SaveStored;
}
