#include "web/Storage.h"

#include <emscripten.h>

#include <string>

#include "engine/Files.h"
#include "game/Platform.h"
#include "shared/SafeFile.h"
#include "shared/ScoreStore.h"

// Where web/shell.js mounts the page's IndexedDB; it sets Module.storageKept
// once the folder holds what the browser kept.
static const char* const kHighScorePath = "/save/GameEngine.dat";
static const char* const kBestRunPath = "/save/best.rjr";
static const long long kLongestScoreText = 1 << 20;

static bool StorageKept()
{
    return EM_ASM_INT({ return Module.storageKept ? 1 : 0; });
}

static int ReadStoredScore(std::string* text)
{
    return ReadRegularFileStart(kHighScorePath, kLongestScoreText, text).empty();
}

static int WriteStoredScore(const std::string& text)
{
    return WriteFileSafely(kHighScorePath, text.data(), text.size());
}

static void WriteBestRun(const std::string& bytes)
{
    WriteFileSafely(kBestRunPath, bytes.data(), bytes.size());
}

static const ScoreStorage kPageStorage = {ReadStoredScore, WriteStoredScore, WriteBestRun};

void LoadStoredHighScore(int* value)
{
    if (StorageKept())
        LoadBest(kPageStorage, value);
}

// The game-over screen offers its best every frame: the store is written once
// for each new value, and not over a higher one (another tab's).
static void SaveStored(int value)
{
    if (SaveBest(kPageStorage, value) != kBestWritten)
        return;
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
    platform.loadHighScore = LoadStoredHighScore;
    platform.saveHighScore = SaveStored;
}
