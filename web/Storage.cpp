#include "web/Storage.h"

#include <emscripten.h>

#include <string>

#include "engine/Files.h"
#include "game/Platform.h"
#include "shared/SafeFile.h"
#include "shared/ScoreStore.h"

// Where web/storage.js mounts the page's IndexedDB; it sets Module.storageKept
// once the folder holds what the browser kept. The folder is the tab's own
// copy: the store itself is written by storage.js.
static const char* const kHighScorePath = "/save/GameEngine.dat";
static const char* const kBestRunPath = "/save/best.rjr";

static bool StorageKept()
{
    return EM_ASM_INT({ return Module.storageKept ? 1 : 0; });
}

static int ReadStoredScore(std::string* text)
{
    return ReadRegularFileStart(kHighScorePath, kScoreTextReadBytes, text).empty();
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

// The page asks, inside the store's transaction, whether what another tab
// stored keeps this value out.
extern "C" EMSCRIPTEN_KEEPALIVE int HoldsAtLeast(const char* text, int value)
{
    return TextHoldsAtLeast(text, value);
}

// The game-over screen offers its best every frame: the tab's copy is written
// once for each new value, and the store then, in one transaction, unless it
// holds more (another tab's).
static void SaveStored(int value)
{
    if (SaveBest(kPageStorage, value) == kBestWritten)
        EM_ASM({ Module.keepBest($0); }, value);
}

void KeepHighScoreInBrowser()
{
    if (!StorageKept())
        return;
    platform.loadHighScore = LoadStoredHighScore;
    platform.saveHighScore = SaveStored;
}
