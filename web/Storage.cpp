#include "web/Storage.h"

#include <emscripten.h>

#include <fstream>
#include <string>

#include "game/Platform.h"
#include "shared/Replay.h"
#include "shared/ReplaySession.h"
#include "shared/SafeFile.h"

// Where web/shell.js mounts the page's IndexedDB; it sets Module.storageKept
// once the folder holds what the browser kept.
static const char* const kHighScorePath = "/save/GameEngine.dat";
static const char* const kBestRunPath = "/save/best.rjr";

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

// The session so far shows how the best was made.
static void WriteBestRun()
{
    const std::string bytes = EncodeReplay(replaySession.replay);
    WriteFileSafely(kBestRunPath, bytes.data(), bytes.size());
}

// The game-over screen offers its best every frame: the store is written once
// for each new value, and not over a higher one (another tab's).
static void SaveStored(int value)
{
    int stored = 0;
    if (ReadStored(&stored) && stored >= value)
        return;
    const std::string digits = std::to_string(value);
    if (!WriteFileSafely(kHighScorePath, digits.data(), digits.size()))
        return;
    if (replaySession.recording)
        WriteBestRun();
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
