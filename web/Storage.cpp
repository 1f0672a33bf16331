#include "web/Storage.h"

#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "game/Platform.h"
#include "platform/Replay.h"
#include "platform/ReplaySession.h"

// Where web/shell.js mounts the page's IndexedDB; it sets Module.storageKept
// once the folder holds what the browser kept.
static const char* const kHighScorePath = "/save/GameEngine.dat";
static const char* const kTemporaryPath = "/save/GameEngine.dat.new";
static const char* const kBestRunPath = "/save/best.rjr";
static const char* const kBestRunTemporaryPath = "/save/best.rjr.new";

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

// Written whole to a temporary file, then renamed over the old one.
static bool WriteWhole(const char* path, const char* temporary, const std::string& bytes)
{
    std::FILE* file = std::fopen(temporary, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary, path) != 0) {
        std::remove(temporary);
        return false;
    }
    return true;
}

// The game-over screen offers its best every frame: the store is written once
// for each new value, and not over a higher one (another tab's).
static void SaveStored(int value)
{
    int stored = 0;
    if (ReadStored(&stored) && stored >= value)
        return;
    if (!WriteWhole(kHighScorePath, kTemporaryPath, std::to_string(value)))
        return;
    // The session so far shows how the best was made.
    if (replaySession.recording)
        WriteWhole(kBestRunPath, kBestRunTemporaryPath, EncodeReplay(replaySession.replay));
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
